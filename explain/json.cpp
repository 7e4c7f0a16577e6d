// ferrow-explain: the JSON form: one document per instance, the same
// contract for every rule and for errors (ferrow-explain.schema.json).
// Every key has one type wherever it appears; keys that do not apply to a
// document are left out, never null.
#include <algorithm>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "explain.h"
#include "repair.h"

namespace ferrow::explain {

namespace {

// A JSON string whose value is `text`, which is printable ASCII already
// (escaped() or a message built from it): only quotes and backslashes need
// escaping, and any other byte is made printable as escaped() does.
std::string string_of(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += escaped(std::string_view(&c, 1));
        }
    }
    return out + '"';
}

std::string number_of(std::int64_t v) { return std::to_string(v); }

// Cells count from 0 inside the program and from 1 in the document, so row 0, col 4 is written as
// row 1, col 5.
std::string cell_of(cell c) {
    return "{\"row\": " + number_of(c.row + 1) + ", \"col\": " + number_of(c.col + 1) + "}";
}

const char* role_name(role r) {
    // Indexed by the enumerator's value, so the names must stay in the order of the role
    // enumerators; a role added without a name here would read past the end.
    static constexpr const char* names[] = {"makes-inner", "meets", "covers-twice", "end", "both-ends", "forces",
                                            "joins"};
    return names[static_cast<int>(r)];
}

std::string record_of(const explanation& e, std::size_t i, role r) {
    const record rec = e.records.at(i);
    // A null result gives an empty "text", which keeps the key present for every record; a text
    // marked as cut gets three dots after it.
    const quoted* q = text_of(e, i);
    const std::string text = q ? escaped(q->text) + (q->cut ? "..." : "") : "";
    // Only the record number is shifted to count from 1; line and column are printed as the log
    // returns them. The direction goes through escaped() because the letter may be something other
    // than D, U, R or L.
    return "{\"number\": " + number_of(static_cast<std::int64_t>(i) + 1) + ", \"line\": " + number_of(e.records.line(i)) +
           ", \"column\": " + number_of(e.records.column(i)) + ", \"text\": " + string_of(text) + ", \"x\": " + number_of(rec.x) + ", \"y\": " + number_of(rec.y) + ", \"len\": " + number_of(rec.len) +
           ", \"dir\": " + string_of(escaped(std::string_view(&rec.dir, 1))) + ", \"role\": \"" + role_name(r) + "\"}";
}

template <class Item>
void list_of(std::ostream& out, std::size_t count, Item item) {
    // Written as it goes: a witness's list can be as long as the input.
    out << '[';
    // The separator goes before every item but the first, so a count of 0 gives "[]".
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            out << ", ";
        out << item(i);
    }
    out << ']';
}

// A chain's steps, all of one shape: a cell and the record that put it
// there; the seed first (an inner cell of its record), then each forced end.
void chain_of(std::ostream& out, const explanation& e, const chain& c, const char* what) {
    // The seed is written unconditionally, so each forced step can start with a comma and a chain
    // without steps is still a valid list of one. `what` is not escaped and must be a plain word.
    out << "{\"role\": \"" << what << "\", \"steps\": [{\"cell\": " << cell_of(c.seed)
        << ", \"record\": " << record_of(e, c.inner_of, role::makes_inner) << "}";
    for (const chain::step& s : c.steps)
        out << ", {\"cell\": " << cell_of(s.forced) << ", \"record\": " << record_of(e, s.record, role::forces) << "}";
    out << "]}";
}

std::string group_of(const group_counts& g) {
    return "{\"cell\": " + cell_of(g.first) + ", \"cells\": " + number_of(g.cells) +
           ", \"entries\": " + number_of(g.entries) + "}";
}

// The members after the verdict, one set per witness.
struct members {
    std::ostream& out;
    const explanation& e;

    void operator()(const all_hold& yes) const {
        // The text starts with a comma because it continues an object already holding the verdict.
        // The other overloads start the same way, and write_all_json relies on it when it cuts two
        // characters. There is no call to head() here: a Yes has no rule to name.
        std::string text = ", \"summary\": {\"records\": " + number_of(static_cast<std::int64_t>(e.records.size())) +
                          ", \"end_cells\": " + std::to_string(yes.end_cells) +
                          ", \"forced_ends\": " + std::to_string(yes.forced_ends) +
                          ", \"groups\": " + std::to_string(yes.groups) + "}";
        if (yes.fullest)
            text += ", \"fullest\": " + group_of(*yes.fullest);
        out << text;
    }

    void operator()(const clash& c) const {
        // A record that meets itself is listed once, as "covers-twice"; otherwise the record that
        // took the cell comes before the one that met it.
        const std::string records =
            c.earlier == c.later
                ? record_of(e, c.later, role::covers_twice)
                : record_of(e, c.earlier, role::makes_inner) + ", " + record_of(e, c.later, role::meets);
        out << head(c.at) << ", \"records\": [" << records << "]";
    }

    void operator()(const crowd& c) const {
        const std::vector<ended> ends = ends_of(c);
        // The count is taken from c.ends, which has one entry per segment end, and not from the
        // list below, where a record with both ends on the cell is one item. Six ends made by five
        // records, one of them with both, give "ends": 6 and five records.
        out << head(c.at) << ", \"ends\": " << number_of(static_cast<std::int64_t>(c.ends.size())) << ", \"records\": ";
        list_of(out, ends.size(), [&](std::size_t i) {
            return record_of(e, ends[i].record, ends[i].both ? role::both_ends : role::end);
        });
    }

    void operator()(const blocked_end& b) const {
        out << head(b.at);
        // Both shapes carry the same keys: a cell held as an inner cell gives one record and one
        // chain, a cell forced before gives an empty record list and two chains, the forcing one
        // first.
        if (const auto* inner = std::get_if<blocked_end::inner_of>(&b.holder)) {
            out << ", \"records\": [" << record_of(e, inner->record, role::makes_inner) << "], \"chains\": [";
            chain_of(out, e, b.forcing, "forcing");
            out << "]";
            return;
        }
        out << ", \"records\": [], \"chains\": [";
        chain_of(out, e, b.forcing, "forcing");
        out << ", ";
        chain_of(out, e, std::get<chain>(b.holder), "holder");
        out << "]";
    }

    void operator()(const imbalance& b) const {
        // The counts under "group" are those of the entire group, while the two lists may cover
        // only a connected part of it, such as 3 cells with 4 records; "whole_group" tells which.
        out << head(b.group.first) << ", \"group\": " << group_of(b.group)
            << ", \"whole_group\": " << (b.whole_group ? "true" : "false") << ", \"cells\": ";
        list_of(out, b.cells.size(), [&](std::size_t i) { return cell_of(b.cells[i]); });
        out << ", \"records\": ";
        list_of(out, b.records.size(), [&](std::size_t i) { return record_of(e, b.records[i], role::joins); });
    }

    std::string head(cell at) const {
        // The rule is read from e.why, not from the witness being visited, so the two must be the
        // same answer. It must not be all_hold either, since rule_of then returns an empty
        // optional and this dereferences it.
        const rule_name r = name_of(*rule_of(e.why));
        return ", \"rule\": {\"number\": " + number_of(r.number) + ", \"name\": \"" + r.name +
               "\"}, \"cell\": " + cell_of(at);
    }
};

std::string start_of(const std::string& file, int status) {
    // Leaves the object open: each caller adds its own members and the closing brace.
    return "{\"version\": " + number_of(json_version) + ", \"file\": " + string_of(escaped(file)) +
           ", \"status\": " + number_of(status);
}

}  // namespace

void write_json(std::ostream& out, const explanation& e) {
    out << start_of(e.file, e.result.status) << ", \"verdict\": \"" << (e.result.verdict ? "Yes" : "No") << "\"";
    std::visit(members{out, e}, e.why);
    out << ", \"notes\": ";
    list_of(out, e.notes.size(), [&](std::size_t i) {
        const note& n = e.notes[i];
        // In the order of the note kinds' enumerators, whose value is the index.
        static constexpr const char* kinds[] = {"stays", "other-case", "digit", "more-input"};
        return "{\"kind\": \"" + std::string(kinds[static_cast<int>(n.what)]) + "\", \"line\": " +
               number_of(n.at.line) + ", \"column\": " + number_of(n.at.column) +
               ", \"record\": " + number_of(static_cast<std::int64_t>(n.record) + 1) +
               ", \"message\": " + string_of(hint_of(e, n)) + "}";
    });
    out << "}\n";
}

void write_json_error(std::ostream& out, const std::string& file, const outcome& o) {
    out << start_of(file, o.status) << ", \"error\": {";
    out << "\"kind\": \"" << (o.status == exit_input ? "format" : "system") << "\", \"message\": " << string_of(o.message);
    // The position and the expected and found texts appear only when a fault can be drawn from the
    // outcome; otherwise the error has just its kind and message.
    if (const std::optional<fault> f = fault_of(o)) {
        out << ", \"line\": " << f->line
            << ", \"column\": " << f->column;
        // 0 stands for no record, and the key is then left out. Other values are printed
        // unchanged, unlike the record indices elsewhere, which get 1 added.
        if (f->record > 0)
            out << ", \"record\": " << f->record;
        out << ", \"item\": " << string_of(f->item) << ", \"expected\": " << string_of(f->expected)
            << ", \"found\": " << string_of(f->found);
    }
    out << "}}\n";
}

}  // namespace ferrow::explain

namespace ferrow::explain {

void write_all_json(std::ostream& out, explanation& e, repair& r, std::size_t limit) {
    out << start_of(e.file, exit_verdict) << ", \"verdict\": \"" << (r.problems.empty() ? "Yes" : "No") << "\"";
    out << ", \"problems\": [";
    std::vector<std::size_t> culprits;
    for (std::size_t i = 0; i < r.problems.size(); ++i) {
        problem& p = r.problems[i];
        // head() looks up the rule in e.why, so each problem's witness is put there while it is
        // written and swapped back afterwards, leaving both objects as they were. Swapping also
        // avoids copying a witness that may be very large.
        std::swap(e.why, p.why);
        std::ostringstream witness;
        std::visit(members{witness, e}, e.why);
        // The members go to a string first because they start with ", ", which would be invalid
        // right after the opening brace; substr(2) drops it.
        out << (i > 0 ? ", " : "") << "{" << witness.view().substr(2) << ", \"culprit\": " << number_of(static_cast<std::int64_t>(p.culprit) + 1) << "}";
        std::swap(e.why, p.why);
        culprits.push_back(p.culprit);
    }
    // Sorted by record index for this list alone; the problems above keep their own order, and a
    // record that is the culprit of two problems would appear twice.
    std::sort(culprits.begin(), culprits.end());
    out << "], \"culprits\": ";
    list_of(out, culprits.size(), [&](std::size_t i) { return number_of(static_cast<std::int64_t>(culprits[i]) + 1); });
    out << ", \"passes\": " << (r.passes ? "true" : "false") << ", \"limit\": " << number_of(static_cast<std::int64_t>(limit))
        << "}\n";
}

}  // namespace ferrow::explain
