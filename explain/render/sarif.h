// ferrow-explain: the SARIF form: one SARIF 2.1.0 log for one instance or
// many, one result a problem, for code-scanning services to annotate.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "explanation.h"
#include "ferrow.h"
#include "problems.h"

namespace ferrow::explain {

// What one instance adds to the log's one run: its results, and the
// notifications of a failure that has no place in the text. `path` is the
// instance's file as given, "-" for standard input.
struct sarif_part {
    std::string results;        // result objects, comma-separated
    std::string notifications;  // notification objects, comma-separated
};

// A No as one result at its deciding record, with the witness's other
// records as related locations; each note as a result of its own. A Yes
// adds only its notes.
void sarif_verdict(sarif_part& part, const std::string& path, const explanation& e);

// Every problem of --all, one result each at its culprit. Lends each
// problem's witness to e in turn.
void sarif_every(sarif_part& part, const std::string& path, explanation& e, repair& r);

// A run that gives no verdict: a format error as a result at its place,
// with the slips found looking back from it as related locations; a
// failure to read or to find memory as a notification.
void sarif_error(sarif_part& part, const std::string& path, const outcome& o, std::span<const slip> slips = {});

// Adds the results and notifications of `more` after those of `part`.
void sarif_join(sarif_part& part, const sarif_part& more);

// The log: the tool and its rules, described once, then every result and
// notification of `part`. Time and memory linear in the part.
void write_sarif(std::ostream& out, const sarif_part& part, std::string_view version);

// The URI of the file at `path`, "-" for standard input: a relative path
// stays relative, an absolute one becomes a file: URI; every byte but
// letters, digits, "-", ".", "_", "~" and "/" is percent-encoded, so that
// any path, UTF-8 or not, gives a valid URI that decodes back to it.
std::string uri_of(std::string_view path);

}  // namespace ferrow::explain
