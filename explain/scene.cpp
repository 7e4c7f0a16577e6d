// ferrow-explain: the description the pictures draw from: the witness as
// records and cells, the title, and where each record stands in the input.
#include "scene.h"

#include <algorithm>
#include <sstream>

#include "reading.h"

namespace ferrow::explain {

namespace {

// Cells count from 0 and messages from 1: the cell {0, 4} reads "row 1, column 5".
std::string where(cell c) { return "row " + std::to_string(c.row + 1) + ", column " + std::to_string(c.col + 1); }

}  // namespace

scene make_scene(const explanation& e, std::string file) {
    scene s;
    s.file = std::move(file);
    // A pointer, not a copy: place_of and items_of read through it, so the explanation must live
    // as long as the scene.
    s.records = &e.records;
    s.rows = e.rows;
    s.cols = e.cols;
    s.verdict = e.result.verdict;
    s.forced = e.forced_cells;
    std::ostringstream text;
    write_text(text, e);
    s.text = text.str();
    if (!e.decided) {
        // No deciding rule means Yes. The early return leaves `deciding` unset, which window_of
        // tests, and the witness without its flag per record.
        s.title = "Yes: the three rules hold for " +
                  count_of(static_cast<std::int64_t>(e.records.size()), "record", "records");
        if (e.fullest)
            s.focus = e.fullest->first;
        return s;
    }
    s.deciding = e.at;
    s.focus = e.at;
    s.witness.resize(e.records.size());
    // Counts a record only the first time it is added, so the count must be updated before the
    // flag is set: records 4, 7, 4 give a witness size of 2.
    const auto add = [&](std::size_t i) {
        s.witness_size += s.witness[i] ? 0u : 1u;
        s.witness[i] = true;
    };
    for (const std::size_t i : e.named)
        add(i);
    switch (*e.decided) {
    case rule::placement:
        s.title = "No: rule 1, placement: " + where(e.at) + " is an inner cell of two segments";
        break;
    case rule::ends:
        // Counts the entries of `named`, repeats included, whereas witness_size counts each record
        // once.
        s.title = "No: rule 2, ends: " + where(e.at) + " carries " + std::to_string(e.named.size()) +
                  " segment ends, more than 5";
        break;
    case rule::forced:
        s.title = "No: rule 2, forced ends: " + where(e.at) + " is forced, but it is occupied already";
        // Each chain gives its seed and one cell per step: chains of 3 and 2 steps make 4 + 3 = 7
        // cells.
        s.witness_cells.reserve(e.forcing.steps.size() + 1 + (e.holder_chain ? e.holder_chain->steps.size() + 1 : 0));
        // The chain to the forced cell comes first, then the holder's if there is one; the null
        // pointer stands for its absence.
        for (const chain* c : {&e.forcing, e.holder_chain ? &*e.holder_chain : nullptr}) {
            if (c == nullptr)
                continue;
            s.seeds.push_back(c->seed);
            add(c->inner_of);
            s.witness_cells.push_back(c->seed);
            // Cells are appended in step order, so each chain's cells stay together, seed first.
            for (const chain::step& st : c->steps) {
                add(st.record);
                s.witness_cells.push_back(st.forced);
            }
        }
        if (e.holder_inner_of)
            add(*e.holder_inner_of);
        break;
    case rule::balance:
        s.title = "No: rule 3, balance: the group from " + where(e.at) + " holds " +
                  count_of(e.group.cells, "cell", "cells") + " and " +
                  count_of(e.group.entries, "link entry", "link entries");
        for (const std::size_t i : e.witness_records)
            add(i);
        s.witness_cells = e.witness_cells;
        break;
    }
    return s;
}

std::string place_of(const scene& s, std::size_t i) { return s.file + ':' + std::to_string(s.records->line(i)); }

std::string items_of(const scene& s, std::size_t i) {
    const record r = s.records->at(i);
    // A plain char may be signed, and bytes from 0x80 up would then compare as negative. Bytes
    // 0x21 to 0x7e are shown as they are, others go through quote.
    const auto byte = static_cast<unsigned char>(r.dir);
    return std::to_string(r.x) + ' ' + std::to_string(r.y) + ' ' + std::to_string(r.len) + ' ' +
           (byte > 0x20 && byte < 0x7f ? std::string(1, r.dir) : quote(std::string_view(&r.dir, 1), false));
}

// A grid that fits in `most` both ways is shown whole; if either side is too long, both are worked
// out by `side`.
window window_of(const scene& s, std::int64_t most) {
    window w{0, 0, std::min(s.rows, most), std::min(s.cols, most)};
    if (s.rows <= most && s.cols <= most)
        return w;
    // The witness's extent, with the deciding cell.
    std::int64_t r_lo = s.focus.row, r_hi = s.focus.row, c_lo = s.focus.col, c_hi = s.focus.col;
    // The extent starts as the focus cell alone, so it is never empty, even for a Yes without
    // witness cells.
    for (const cell c : s.witness_cells) {
        r_lo = std::min<std::int64_t>(r_lo, c.row);
        r_hi = std::max<std::int64_t>(r_hi, c.row);
        c_lo = std::min<std::int64_t>(c_lo, c.col);
        c_hi = std::max<std::int64_t>(c_hi, c.col);
    }
    // Each side: around the extent with two cells of room when it fits, at
    // least 16 cells (for Yes, which has no witness, `most`); else `most`
    // cells centred on the deciding cell.
    const std::int64_t least = s.deciding ? 16 : most;
    const auto side = [&](std::int64_t lo, std::int64_t hi, std::int64_t at, std::int64_t grid, std::int64_t& first,
                          std::int64_t& count) {
        const std::int64_t span = hi - lo + 1;
        if (span + 4 <= most) {
            // For lo 10, hi 13, least 16 and a large enough grid and `most`, the span is 4, the
            // count 16 and the first 10 - 6 = 4, showing 4 to 19.
            count = std::min(grid, std::max(span + 4, least));
            first = lo - (count - span) / 2;
        } else {
            count = std::min(grid, most);
            first = at - count / 2;
        }
        // Slides the window back into the grid without shrinking it: with a grid of 100 and a
        // count of 16, a first of 91 becomes 84. Both branches cap the count at the grid, so the
        // upper bound is not negative, as clamp requires.
        first = std::clamp<std::int64_t>(first, 0, grid - count);
    };
    side(r_lo, r_hi, s.focus.row, s.rows, w.row, w.rows);
    side(c_lo, c_hi, s.focus.col, s.cols, w.col, w.cols);
    return w;
}

}  // namespace ferrow::explain
