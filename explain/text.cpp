// ferrow-explain: the text form, for a person: the verdict line, the rule
// that decided and its witness in words, then the notes. Long lists and
// chains are cut to their first and last few entries.
#include <ostream>
#include <string>

#include "explain.h"
#include "reading.h"

namespace ferrow::explain {

namespace {

// Lists longer than this show their first and last `shown / 2` entries.
constexpr std::size_t shown = 10;

std::string where(cell c) { return "row " + std::to_string(c.row + 1) + ", column " + std::to_string(c.col + 1); }

std::string letter(char dir) { return quote(std::string_view(&dir, 1), false); }

// "record R (line L: x y len dir)", counted from 1 as in the input.
std::string named(const explanation& e, std::size_t i) {
    const record r = e.records.at(i);
    const char dir[2] = {r.dir, 0};
    const auto byte = static_cast<unsigned char>(r.dir);
    return "record " + std::to_string(i + 1) + " (line " + std::to_string(e.records.line(i)) + ": " +
           std::to_string(r.x) + ' ' + std::to_string(r.y) + ' ' + std::to_string(r.len) + ' ' +
           (byte > 0x20 && byte < 0x7f ? std::string(dir) : letter(r.dir)) + ")";
}

// Writes the entries [0, count) by `line`, cutting the middle of a long list.
template <class Line>
void cut_list(std::ostream& out, std::size_t count, Line line) {
    for (std::size_t i = 0; i < count; ++i) {
        if (count > shown && i == shown / 2) {
            out << "    ... " << count - shown << " more ...\n";
            i = count - shown / 2 - 1;
            continue;
        }
        line(i);
    }
}

void write_chain(std::ostream& out, const explanation& e, const chain& c) {
    out << "    " << where(c.seed) << " is an inner cell of " << named(e, c.inner_of) << " and carries segment ends\n";
    cut_list(out, c.steps.size(), [&](std::size_t i) {
        out << "    " << named(e, c.steps[i].record) << " forces " << where(c.steps[i].forced) << '\n';
    });
}

}  // namespace

void write_text(std::ostream& out, const explanation& e) {
    out << (e.result.verdict ? "Yes" : "No") << '\n';
    if (!e.decided) {
        out << "The three rules hold for " << count_of(static_cast<std::int64_t>(e.records.size()), "record", "records")
            << ".\n"
            << "  cells that carry segment ends: " << e.end_cells << '\n'
            << "  forced ends: " << e.forced_ends << '\n'
            << "  groups of linked cells: " << e.groups << " (every other cell is a group of its own)\n";
        if (e.fullest)
            out << "  the fullest group: " << count_of(e.fullest->cells, "cell", "cells") << " and "
                << count_of(e.fullest->entries, "link entry", "link entries") << ", from " << where(e.fullest->first)
                << '\n';
    } else if (*e.decided == rule::placement) {
        out << "Rule 1, placement: " << where(e.at) << " is an inner cell of two segments.\n";
        if (e.named[0] == e.named[1]) {
            out << "  " << named(e, e.named[1]) << " stays on its start cell and covers it twice\n";
        } else {
            out << "  " << named(e, e.named[0]) << " makes it an inner cell\n"
                << "  " << named(e, e.named[1]) << " meets it: the first record to meet an inner cell already taken\n";
        }
    } else if (*e.decided == rule::ends) {
        out << "Rule 2, ends: " << where(e.at) << " carries " << e.named.size()
            << " segment ends, more than 5; the first such cell by rows.\n";
        cut_list(out, e.named.size(), [&](std::size_t i) { out << "  " << named(e, e.named[i]) << '\n'; });
    } else if (*e.decided == rule::forced) {
        out << "Rule 2, forced ends: " << where(e.at) << " is forced, but it is occupied already.\n"
            << "  How it is forced:\n";
        write_chain(out, e, e.forcing);
        if (e.holder_inner_of) {
            out << "  Why it is occupied: it is an inner cell of " << named(e, *e.holder_inner_of) << '\n';
        } else {
            out << "  Why it is occupied: it was forced before:\n";
            write_chain(out, e, *e.holder_chain);
        }
    } else {
        out << "Rule 3, balance: the group from " << where(e.at) << " holds " << count_of(e.group.cells, "cell", "cells")
            << " and " << count_of(e.group.entries, "link entry", "link entries")
            << ": fewer cells than half the entries.\n";
        if (e.whole_group)
            out << "  The whole group: " << count_of(static_cast<std::int64_t>(e.witness_cells.size()), "cell", "cells")
                << " and " << count_of(static_cast<std::int64_t>(e.witness_records.size()), "record", "records") << '\n';
        else
            out << "  A part of it with one record more than cells: "
                << count_of(static_cast<std::int64_t>(e.witness_cells.size()), "cell", "cells") << " joined by "
                << count_of(static_cast<std::int64_t>(e.witness_records.size()), "record", "records") << '\n';
        cut_list(out, e.witness_cells.size(), [&](std::size_t i) { out << "    " << where(e.witness_cells[i]) << '\n'; });
        cut_list(out, e.witness_records.size(),
                 [&](std::size_t i) { out << "    " << named(e, e.witness_records[i]) << '\n'; });
    }
    cut_list(out, e.notes.size(), [&](std::size_t i) {
        const std::size_t r = e.notes[i];
        out << "note: record " << r + 1 << " (line " << e.records.line(r) << ") has the letter "
            << letter(e.records.at(r).dir) << ", none of D, U, R and L: it stays on its start cell\n";
    });
}

}  // namespace ferrow::explain
