// ferrow-explain: the forms an explanation is written in: the text, the JSON,
// the picture, the short line for many files, and both forms of --all.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "explanation.h"
#include "ferrow.h"
#include "problems.h"

namespace ferrow::explain {

// The version of the JSON documents' form; it changes when a key's meaning
// or type does.
inline constexpr int json_version = 2;

// Where the text names a record: its bytes [at, at + size) are the words
// "record R" of record `record` (from 0), or, with `place`, its place
// "FILE:LINE:COLUMN"; or, with `names_cell`, the words "row R, column C" of
// cell `at_cell` (and `record` means nothing).
struct record_span {
    std::size_t at, size, record;
    bool place = false;
    bool names_cell = false;
    cell at_cell{};
};

// The three forms. The JSON names the exit status the instance gives:
// exit_verdict, or another for No when a No fails the run. The text tells
// `named`, when given, where it names each record, in the order written.
void write_text(std::ostream& out, const explanation& e, std::vector<record_span>* named = nullptr);
void write_json(std::ostream& out, const explanation& e, int status = exit_verdict);
void write_svg(std::ostream& out, const explanation& e);

// One line about an instance among many: "FILE: Yes", or "FILE:LINE:COLUMN:
// No, rule N (name): ..." at the deciding record; or its error.
void write_brief(std::ostream& out, const explanation& e);
void write_brief_error(std::ostream& out, const explanation& e);

// The text of input that breaks the format, in the form of a compiler's
// error: "FILE:LINE:COLUMN: error: MESSAGE", the line quoted with a caret
// under the column, then a note at the place of each slip found looking
// back, its line quoted too. Other failures: "FILE: error: MESSAGE".
void write_error(std::ostream& out, const explanation& e);

// The JSON document of a run that gives no verdict: a format error, with
// the slips found looking back from it, or a failure to read or to find
// memory.
void write_json_error(std::ostream& out, const std::string& file, const outcome& o, std::span<const slip> slips = {});

// The two forms of every problem: the verdict line, a short line per
// problem at its culprit, and how many records were taken out; or one JSON
// document. The text tells `named`, when given, where it names each
// record, place and cell, as write_text does.
void write_all_text(std::ostream& out, const explanation& e, const repair& r, std::size_t limit,
                    std::vector<record_span>* named = nullptr);
// The JSON lends each problem's witness to e in turn.
void write_all_json(std::ostream& out, explanation& e, repair& r, std::size_t limit, int status = exit_verdict);

// The records the text shows, which cuts long lists.
std::vector<std::size_t> records_shown(const explanation& e);

}  // namespace ferrow::explain
