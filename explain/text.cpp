// ferrow-explain: the text form, for a person: the verdict line, the rule
// that decided and its witness in words, then the notes. Long lists and
// chains are cut to their first and last few entries.
#include <ostream>
#include <string>
#include <variant>

#include "explain.h"
#include "reading.h"

namespace ferrow::explain {

namespace {

// Lists longer than this show their first and last `shown / 2` entries.
constexpr std::size_t shown = 10;

// Cells count rows and columns from 0, the text from 1: the cell {0, 0} reads "row 1, column 1".
std::string where(cell c) { return "row " + std::to_string(c.row + 1) + ", column " + std::to_string(c.col + 1); }

// The view spans exactly one byte, so a zero byte reaches quote too, where a C string would end
// before it. It points at the parameter, so the result has to own its text.
std::string letter(char dir) { return quote(std::string_view(&dir, 1), false); }

// "record R (line L: x y len dir)", counted from 1 as in the input.
std::string named(const explanation& e, std::size_t i) {
    const record r = e.records.at(i);
    const char dir[2] = {r.dir, 0};
    const auto byte = static_cast<unsigned char>(r.dir);
    // A visible ASCII letter is written bare, as it stands in the input. A space, a control byte
    // or a byte from 0x7f up goes through letter() instead, as it would be unreadable or would
    // break the line.
    return "record " + std::to_string(i + 1) + " (line " + std::to_string(e.records.line(i)) + ": " +
           std::to_string(r.x) + ' ' + std::to_string(r.y) + ' ' + std::to_string(r.len) + ' ' +
           (byte > 0x20 && byte < 0x7f ? std::string(dir) : letter(r.dir)) + ")";
}

// Writes the entries [0, count) by `line`, cutting the middle of a long list.
template <class Line>
void cut_list(std::ostream& out, std::size_t count, Line line) {
    for (std::size_t i = 0; i < count; ++i) {
        // Only a list longer than `shown` ever gets here with a cut, so at least one entry is left
        // out and the two ends never overlap.
        if (count > shown && i == shown / 2) {
            out << "    ... " << count - shown << " more ...\n";
            // One less than the first entry of the tail, as the loop's ++i still runs after the
            // continue. With 23 entries, 0 to 4 are written, then "13 more", i becomes 17 and the
            // list goes on with 18 to 22.
            i = count - shown / 2 - 1;
            continue;
        }
        line(i);
    }
}

// Tells a chain from its seed on, each step naming the record that forces the next cell. The seed
// line is never cut, and it stands alone when there are no steps.
void write_chain(std::ostream& out, const explanation& e, const chain& c) {
    out << "    " << where(c.seed) << " is an inner cell of " << named(e, c.inner_of) << " and carries segment ends\n";
    cut_list(out, c.steps.size(), [&](std::size_t i) {
        out << "    " << named(e, c.steps[i].record) << " forces " << where(c.steps[i].forced) << '\n';
    });
}

// One paragraph per witness, each after the verdict line.
struct paragraph {
    // Both are borrowed: a paragraph is built for a single visit and must not outlive the call
    // that made it.
    std::ostream& out;
    const explanation& e;

    void operator()(const all_hold& yes) const {
        out << "The three rules hold for " << count_of(static_cast<std::int64_t>(e.records.size()), "record", "records")
            << ".\n"
            << "  cells that carry segment ends: " << yes.end_cells << '\n'
            << "  forced ends: " << yes.forced_ends << '\n'
            << "  groups of linked cells: " << yes.groups << " (every other cell is a group of its own)\n";
        // Empty when the run counted no group, and then the line is left out.
        if (yes.fullest)
            out << "  the fullest group: " << count_of(yes.fullest->cells, "cell", "cells") << " and "
                << count_of(yes.fullest->entries, "link entry", "link entries") << ", from "
                << where(yes.fullest->first) << '\n';
    }

    void operator()(const clash& c) const {
        out << "Rule 1, placement: " << where(c.at) << " is an inner cell of two segments.\n";
        // A single record can clash with itself, and then it is named once rather than as two
        // records that meet.
        if (c.earlier == c.later)
            out << "  " << named(e, c.later) << " stays on its start cell and covers it twice\n";
        else
            out << "  " << named(e, c.earlier) << " makes it an inner cell\n"
                << "  " << named(e, c.later) << " meets it: the first record to meet an inner cell already taken\n";
    }

    void operator()(const crowd& c) const {
        out << "Rule 2, ends: " << where(c.at) << " carries " << c.ends.size()
            << " segment ends, more than 5; the first such cell by rows.\n";
        cut_list(out, c.ends.size(), [&](std::size_t i) { out << "  " << named(e, c.ends[i]) << '\n'; });
    }

    void operator()(const blocked_end& b) const {
        out << "Rule 2, forced ends: " << where(b.at) << " is forced, but it is occupied already.\n"
            << "  How it is forced:\n";
        write_chain(out, e, b.forcing);
        if (const auto* inner = std::get_if<blocked_end::inner_of>(&b.holder)) {
            out << "  Why it is occupied: it is an inner cell of " << named(e, inner->record) << '\n';
        } else {
            // Whatever is not inner_of is taken for a chain: std::get would throw on a further
            // kind of holder, which would need its own branch here.
            out << "  Why it is occupied: it was forced before:\n";
            write_chain(out, e, std::get<chain>(b.holder));
        }
    }

    void operator()(const imbalance& b) const {
        const auto cells = count_of(static_cast<std::int64_t>(b.cells.size()), "cell", "cells");
        const auto records = count_of(static_cast<std::int64_t>(b.records.size()), "record", "records");
        // A record adds an entry at both of its ends, so half the entries is the number of
        // records. A group of 3 cells and 8 entries has 4 records, one more than it has cells.
        out << "Rule 3, balance: the group from " << where(b.group.first) << " holds "
            << count_of(b.group.cells, "cell", "cells") << " and "
            << count_of(b.group.entries, "link entry", "link entries") << ": fewer cells than half the entries.\n";
        // The whole group is given when the search closed fewer than two loops. Otherwise the part
        // is a tree with two loops added: 4 cells are joined by 3 tree records and 2 loop records,
        // 5 in all.
        if (b.whole_group)
            out << "  The whole group: " << cells << " and " << records << '\n';
        else
            out << "  A part of it with one record more than cells: " << cells << " joined by " << records << '\n';
        // The two lists are cut separately, while the counts above give their full sizes.
        cut_list(out, b.cells.size(), [&](std::size_t i) { out << "    " << where(b.cells[i]) << '\n'; });
        cut_list(out, b.records.size(), [&](std::size_t i) { out << "    " << named(e, b.records[i]) << '\n'; });
    }
};

}  // namespace

// Needs an outcome that reached a verdict, as explain() fills in e.why only then. The visit picks
// the paragraph by the witness's type, so a new kind of witness does not compile until it has an
// overload there.
void write_text(std::ostream& out, const explanation& e) {
    out << (e.result.verdict ? "Yes" : "No") << '\n';
    std::visit(paragraph{out, e}, e.why);
    cut_list(out, e.notes.size(), [&](std::size_t i) {
        const std::size_t r = e.notes[i];
        out << "note: record " << r + 1 << " (line " << e.records.line(r) << ") has the letter "
            << letter(e.records.at(r).dir) << ", none of D, U, R and L: it stays on its start cell\n";
    });
}

namespace {

// "record 4", "records 1 and 2", "records 1, 2, 3, 4, 5 and 7 more".
std::string list_of_records(const std::vector<std::size_t>& records) {
    constexpr std::size_t most = 5;
    std::string out = records.size() == 1 ? "record " : "records ";
    const std::size_t shown_here = std::min(records.size(), most);
    for (std::size_t i = 0; i < shown_here; ++i) {
        // "and" joins the last name only when the list is complete. With 5 records it comes before
        // the fifth; with 6 the first five are parted by commas and "and 1 more" follows.
        if (i > 0)
            out += i + 1 == shown_here && records.size() <= most ? " and " : ", ";
        out += std::to_string(records[i] + 1);
    }
    if (records.size() > most)
        out += " and " + std::to_string(records.size() - most) + " more";
    return out;
}

}  // namespace

void write_brief(std::ostream& out, const explanation& e) {
    const std::optional<std::size_t> at = deciding_record(e.why);
    // No deciding record means that no rule objected, so this test alone settles Yes or No here.
    if (!at) {
        out << e.file << ": Yes\n";
        return;
    }
    // rule_of and, below, deciding_cell are dereferenced without a test: each must have a value
    // for every witness that has a deciding record.
    const rule_name r = name_of(*rule_of(e.why));
    out << e.file << ':' << e.records.line(*at) << ':' << e.records.column(*at) << ": No, rule " << r.number << " ("
        << r.name << "): " << where(*deciding_cell(e.why)) << "; " << list_of_records(records_named(e.why)) << '\n';
}

void write_brief_error(std::ostream& out, const std::string& file, const outcome& o) {
    if (const std::optional<fault> f = fault_of(o)) {
        // The message without its "line L, column C: ", which the place says.
        const std::size_t rest = o.message.find(": ") + 2;
        out << file << ':' << f->line << ':' << f->column << ": error: " << o.message.substr(rest) << '\n';
    } else {
        // Without a place to point at, the message is written whole.
        out << file << ": error: " << o.message << '\n';
    }
}

}  // namespace ferrow::explain
