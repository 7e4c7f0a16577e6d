// ferrow-explain: the description the pictures draw from: the witness as
// records and cells, the title, and where each record stands in the input.
#include "scene.h"

#include <algorithm>
#include <sstream>
#include <variant>

#include "escape.h"
#include "mentions.h"
#include "render.h"
#include "segment.h"
#include "words.h"

namespace ferrow::explain {

namespace {

// The witness's records and cells, and the seeds of its chains, from what
// it mentions; its chains are kept as lists that refer to a, which must
// outlive s.
void add_witness(scene& s, const answer& a) {
    const std::vector<mention_list> lists = mentions_of(a);
    std::size_t chain_cells = 0;
    for (const mention_list& l : lists)
        chain_cells += l.is_chain() ? l.size() : 0;
    s.witness_cells.reserve(chain_cells);
    for (const mention_list& l : lists) {
        const bool steps = l.is_chain();
        if (steps) {
            s.seeds.push_back(l[0].at);
            s.chains.push_back(l);
        }
        l.each([&](const mention& m) {
            s.witness_size += s.witness[m.record] ? 0u : 1u;
            s.witness[m.record] = true;
            if (steps)
                s.witness_cells.push_back(m.at);
        });
        const std::span<const cell> cells = l.cells();
        s.witness_cells.resize(s.witness_cells.size() + cells.size());
        std::copy(cells.begin(), cells.end(), s.witness_cells.end() - static_cast<std::ptrdiff_t>(cells.size()));
    }
}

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
    write_text(text, e, &s.named);
    s.text = text.str();
    s.title = title_of(e);
    s.deciding = deciding_cell(e.why);
    if (s.deciding) {
        s.focus = *s.deciding;
        s.deciding_record = deciding_record(e.why);
        s.witness.resize(e.records.size());
        add_witness(s, e.why);
    } else if (const all_hold& yes = std::get<all_hold>(e.why); yes.fullest) {
        s.focus = yes.fullest->first;
        s.fullest = yes.fullest;
        s.fullest_cells = {yes.fullest_cells.data(), yes.fullest_cells.size()};
    }
    return s;
}

scene make_all_scene(explanation& e, repair& r, std::size_t limit, std::string file) {
    scene s;
    s.file = std::move(file);
    s.records = &e.records;
    s.rows = e.rows;
    s.cols = e.cols;
    s.verdict = r.problems.empty();
    s.title = all_title(r.problems.size());
    std::ostringstream text;
    write_all_text(text, e, r, limit, &s.named);
    s.text = text.str();
    s.witness.resize(e.records.size());
    for (problem& p : r.problems) {
        // The witness's lists refer to where it stays: in p, not in e.
        add_witness(s, p.why);
        std::swap(e.why, p.why);
        problem_view v{"", p.culprit, *deciding_cell(e.why)};
        v.title = title_of(e, &v.title_cell);
        v.r0 = v.r1 = v.deciding.row;
        v.c0 = v.c1 = v.deciding.col;
        for_each_named(e.why, [&](std::size_t i) {
            const segment g = locate(e.records.at(i));
            v.r0 = std::min({v.r0, g.row, g.far_row});
            v.r1 = std::max({v.r1, g.row, g.far_row});
            v.c0 = std::min({v.c0, g.col, g.far_col});
            v.c1 = std::max({v.c1, g.col, g.far_col});
        });
        s.problems.push_back(std::move(v));
        std::swap(e.why, p.why);
    }
    if (!s.problems.empty()) {
        s.deciding = s.problems.front().deciding;
        s.focus = *s.deciding;
    }
    return s;
}

std::string place_of(const scene& s, std::size_t i) {
    return place_words(s.file, {s.records->line(i), s.records->column(i)});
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
    // The witness's extent, with the deciding cell; for Yes, the fullest
    // group's.
    std::int64_t r_lo = s.focus.row, r_hi = s.focus.row, c_lo = s.focus.col, c_hi = s.focus.col;
    for (const std::span<const cell> cells : {std::span<const cell>(s.witness_cells.data(), s.witness_cells.size()), s.fullest_cells})
        for (const cell c : cells) {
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
