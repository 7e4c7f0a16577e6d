// ferrow-explain: the SARIF form (see sarif.h).
#include "sarif.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "escape.h"
#include "mentions.h"
#include "words.h"

namespace ferrow::explain {

namespace {

// The log's rules, in the order of tool.driver.rules: the checker's four,
// then the format, then the notes. A result names its rule by id and index.
constexpr std::size_t format_rule = 4, note_rule = 5, rule_count = 6;

// A rule's id, stable and opaque as SARIF asks, in the conventional form
// of a tool's short name and a number: the hundreds give the rule's number,
// 900 and 901 the format and the notes.
std::string rule_id(std::size_t index) {
    static constexpr const char* ids[] = {"FERROW100", "FERROW200", "FERROW201", "FERROW300", "FERROW900",
                                          "FERROW901"};
    return ids[index];
}

// A rule's name, as SARIF would have it, one Pascal-case word: its name as
// the forms give it ("forced ends": "ForcedEnds").
std::string rule_name_of(std::string_view words) {
    std::string name;
    bool start = true;
    for (const char c : words) {
        if (c == ' ') {
            start = true;
            continue;
        }
        name += start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        start = false;
    }
    return name;
}

// A JSON string of text: its characters when it is UTF-8 (a message may
// quote a character of the input, such as "é"), else each byte as the
// character of that number, as the JSON form writes its messages.
std::string quoted_json(std::string_view text) { return '"' + json_string(text) + '"'; }

// A message object: the text as a sentence, ending with a full stop unless
// it asks.
std::string message(std::string text) {
    if (text.empty() || (text.back() != '.' && text.back() != '?'))
        text += '.';
    return "{\"text\": " + quoted_json(text) + "}";
}

// Appends `item` to the comma-separated list `list`.
void add(std::string& list, std::string_view item) {
    if (!list.empty())
        list += ",\n      ";
    list += item;
}

// A physical location in the file at `path`: its line and column, when
// known (a record kept without its place and not placed since has line 0).
std::string physical(std::string_view path, spot at) {
    std::string text = "{\"artifactLocation\": {\"uri\": " + quoted_json(uri_of(path));
    if (path == "-")
        text += ", \"description\": {\"text\": \"standard input\"}";
    text += "}";
    if (at.line > 0)
        text += ", \"region\": {\"startLine\": " + std::to_string(at.line) +
                ", \"startColumn\": " + std::to_string(std::max<std::int64_t>(at.column, 1)) + "}";
    return text + "}";
}

std::string result(std::size_t rule_index, const char* level, const std::string& text, std::string_view path,
                   spot at, const std::string& related = {}) {
    std::string r = "{\"ruleId\": \"" + rule_id(rule_index) + "\", \"ruleIndex\": " + std::to_string(rule_index) +
                    ", \"level\": \"" + level + "\", \"message\": " + message(text) +
                    ", \"locations\": [{\"physicalLocation\": " + physical(path, at) + "}]";
    if (!related.empty())
        r += ", \"relatedLocations\": [" + related + "]";
    return r + "}";
}

// The witness's records other than `at_record`, each where it stands and
// what it does there: one walk over the witness's mentions, linear in its
// size.
std::string related_of(std::string_view path, const explanation& e, std::size_t at_record) {
    std::string related;
    std::size_t id = 0, near = 0;
    for (const mention_list& l : mentions_of(e.why))
        l.each([&](const mention& m) {
            if (m.record == at_record)
                return;
            add(related, "{\"id\": " + std::to_string(++id) +
                             ", \"physicalLocation\": " + physical(path, e.records.where(m.record, near)) +
                             ", \"message\": " +
                             message(record_words(m.record) + " " + role_words(m, l.is_chain(), e.records)) + "}");
        });
    return related;
}

// The result of the problem e.why, at record `at_record`.
std::string problem_result(std::string_view path, const explanation& e, std::size_t at_record) {
    return result(static_cast<std::size_t>(*rule_of(e.why)), "error", headline_of(e), path,
                  e.records.where(at_record), related_of(path, e, at_record));
}

// Where the rules are told in full: the manual page.
constexpr const char* manual = "man:ferrow-explain(1)";

std::string rule_object(std::size_t index) {
    std::string name, asks, full;
    if (index == format_rule) {
        name = "format";
        full = asks = format_asks();
    } else if (index == note_rule) {
        name = "note";
        full = asks = note_is();
    } else {
        const rule r = static_cast<rule>(index);
        name = name_of(r).name;
        asks = rule_asks(r);
        full = rule_words(r) + ": " + asks;
    }
    return "{\"id\": \"" + rule_id(index) + "\", \"name\": \"" + rule_name_of(name) +
           "\", \"shortDescription\": " + message(asks) + ", \"fullDescription\": " + message(full) +
           ", \"helpUri\": \"" + manual + "\", \"defaultConfiguration\": {\"level\": \"" +
           (index == note_rule ? "note" : "error") + "\"}}";
}

}  // namespace

std::string uri_of(std::string_view path) {
    if (path == "-")
        return "stdin";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = path.starts_with('/') ? "file://" : "";
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            uri += c;
        } else {
            uri += '%';
            uri += hex[b >> 4];
            uri += hex[b & 15];
        }
    }
    return uri;
}

void sarif_verdict(sarif_part& part, const std::string& path, const explanation& e) {
    if (const std::optional<std::size_t> r = deciding_record(e.why))
        add(part.results, problem_result(path, e, *r));
    for (const note& n : e.notes) {
        // A note on a record names it first, as the text's note does.
        if (n.what == note::kind::more_input)
            add(part.results, result(note_rule, "note", hint_of(e, n), path, n.at));
        else
            add(part.results, result(note_rule, "note", record_words(n.record) + " " + hint_of(e, n), path,
                                     e.records.where(n.record)));
    }
    // A slip found looking back from record 1 on a verdict, as the text's
    // note after the others.
    for (const slip& s : e.slips)
        add(part.results, result(note_rule, "note", slip_words(s), path, s.at));
}

void sarif_every(sarif_part& part, const std::string& path, explanation& e, repair& r) {
    for (problem& p : r.problems) {
        std::swap(e.why, p.why);
        add(part.results, problem_result(path, e, p.culprit));
        std::swap(e.why, p.why);
    }
}

void sarif_error(sarif_part& part, const std::string& path, const outcome& o, std::span<const slip> slips) {
    if (const std::optional<format_error>& f = o.error) {
        std::string related;
        std::size_t id = 0;
        for (const slip& s : slips)
            add(related, "{\"id\": " + std::to_string(++id) + ", \"physicalLocation\": " + physical(path, s.at) +
                             ", \"message\": " + message(slip_words(s)) + "}");
        add(part.results,
            result(format_rule, "error", message_without_place(*f), path, {f->line, f->column}, related));
        return;
    }
    // No place in the text to annotate: the run's notifications carry it,
    // which a code-scanning service shows as the tool's own trouble.
    add(part.notifications, "{\"level\": \"error\", \"message\": " + message(o.message) +
                                ", \"locations\": [{\"physicalLocation\": " + physical(path, {0, 0}) + "}]}");
}

void sarif_join(sarif_part& part, const sarif_part& more) {
    if (!more.results.empty())
        add(part.results, more.results);
    if (!more.notifications.empty())
        add(part.notifications, more.notifications);
}

void write_sarif(std::ostream& out, const sarif_part& part, std::string_view version) {
    out << "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n  \"version\": \"2.1.0\",\n"
           "  \"runs\": [{\n    \"tool\": {\"driver\": {\"name\": \"ferrow-explain\", \"version\": "
        << quoted_json(version) << ", \"informationUri\": \"" << manual << "\", \"rules\": [\n      ";
    for (std::size_t i = 0; i < rule_count; ++i)
        out << (i > 0 ? ",\n      " : "") << rule_object(i);
    out << "]}},\n    \"invocations\": [{\"executionSuccessful\": " << (part.notifications.empty() ? "true" : "false")
        << ", \"toolExecutionNotifications\": [" << part.notifications << "]}],\n    \"results\": [\n      "
        << part.results << "]\n  }]\n}\n";
}

}  // namespace ferrow::explain
