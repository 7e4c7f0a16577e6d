// ferrow-explain: the description the pictures draw from: the witness as
// records and cells, the title, and where each record stands in the input.
#include "scene.h"

#include <algorithm>
#include <sstream>
#include <variant>

#include "escape.h"
#include "reading.h"
#include "render.h"

namespace ferrow::explain {

namespace {

std::string where(cell c) { return "row " + std::to_string(c.row + 1) + ", column " + std::to_string(c.col + 1); }

// The title, the witness's records and cells and the seeds, one witness
// type at a time.
struct scene_of {
    scene& s;

    void add(std::size_t i) {
        s.witness_size += s.witness[i] ? 0u : 1u;
        s.witness[i] = true;
    }

    void add(const chain& c) {
        s.seeds.push_back(c.seed);
        add(c.inner_of);
        s.witness_cells.push_back(c.seed);
        for (const chain::step& st : c.steps) {
            add(st.record);
            s.witness_cells.push_back(st.forced);
        }
    }

    void operator()(const all_hold& yes) {
        s.title = "Yes: the three rules hold for " +
                  count_of(static_cast<std::int64_t>(s.records->size()), "record", "records");
        if (yes.fullest)
            s.focus = yes.fullest->first;
    }

    void operator()(const clash& c) {
        s.title = "No: rule 1, placement: " + where(c.at) + " is an inner cell of two segments";
        add(c.earlier);
        add(c.later);
    }

    void operator()(const crowd& c) {
        s.title = "No: rule 2, ends: " + where(c.at) + " carries " + std::to_string(c.ends) +
                  " segment ends, more than 5";
        for (const std::size_t i : c.last)
            add(i);
    }

    void operator()(const blocked_end& b) {
        s.title = "No: rule 2, forced ends: " + where(b.at) + " is forced, but it is occupied already";
        const chain* held = std::get_if<chain>(&b.holder);
        s.witness_cells.reserve(b.forcing.steps.size() + 1 + (held ? held->steps.size() + 1 : 0));
        add(b.forcing);
        if (held)
            add(*held);
        else
            add(std::get<blocked_end::inner_of>(b.holder).record);
    }

    void operator()(const imbalance& b) {
        s.title = "No: rule 3, balance: the group from " + where(b.group.first) + " holds " +
                  count_of(b.group.cells, "cell", "cells") + " and " +
                  count_of(b.group.entries, "link entry", "link entries");
        for (const std::size_t i : b.records)
            add(i);
        s.witness_cells.resize(b.cells.size());
        std::copy(b.cells.begin(), b.cells.end(), s.witness_cells.begin());
    }
};

}  // namespace

scene make_scene(const explanation& e, std::string file) {
    scene s;
    s.file = std::move(file);
    s.records = &e.records;
    s.rows = e.rows;
    s.cols = e.cols;
    s.verdict = e.result.verdict;
    s.forced = {e.forced_cells.data(), e.forced_cells.size()};
    std::ostringstream text;
    write_text(text, e);
    s.text = text.str();
    s.deciding = deciding_cell(e.why);
    if (s.deciding) {
        s.focus = *s.deciding;
        s.witness.resize(e.records.size());
    }
    std::visit(scene_of{s}, e.why);
    return s;
}

std::string place_of(const scene& s, std::size_t i) {
    return s.file + ':' + std::to_string(s.records->line(i)) + ':' + std::to_string(s.records->column(i));
}

std::string items_of(const scene& s, std::size_t i) {
    const record r = s.records->at(i);
    const auto byte = static_cast<unsigned char>(r.dir);
    return std::to_string(r.x) + ' ' + std::to_string(r.y) + ' ' + std::to_string(r.len) + ' ' +
           (byte > 0x20 && byte < 0x7f ? std::string(1, r.dir) : quote(std::string_view(&r.dir, 1), false));
}

window window_of(const scene& s, std::int64_t most) {
    window w{0, 0, std::min(s.rows, most), std::min(s.cols, most)};
    if (s.rows <= most && s.cols <= most)
        return w;
    // The witness's extent, with the deciding cell.
    std::int64_t r_lo = s.focus.row, r_hi = s.focus.row, c_lo = s.focus.col, c_hi = s.focus.col;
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
            count = std::min(grid, std::max(span + 4, least));
            first = lo - (count - span) / 2;
        } else {
            count = std::min(grid, most);
            first = at - count / 2;
        }
        first = std::clamp<std::int64_t>(first, 0, grid - count);
    };
    side(r_lo, r_hi, s.focus.row, s.rows, w.row, w.rows);
    side(c_lo, c_hi, s.focus.col, s.cols, w.col, w.cols);
    return w;
}

}  // namespace ferrow::explain
