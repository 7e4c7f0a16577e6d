// ferrow-explain: the picture: a window of at most 64 x 64 cells around the
// deciding cell, drawn in local coordinates and labelled with the rows and
// columns of the input. Marks on a cell keep off its corners, so that the
// deciding cell's colour shows there.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "explain.h"
#include "reading.h"

namespace ferrow::explain {

namespace {

constexpr std::int64_t most = 64;    // cells a side
constexpr int size = 20;             // pixels a cell
constexpr int margin = 100;          // for the labels
const char* const deciding_colour = "#e7298a";
const char* const witness_colour = "#d62728";
const char* const inner_colour = "#c6dbef";
const char* const forced_colour = "#ff7f0e";

// The first row or column of a window of `span` cells around `at` on a side
// of `side` cells.
std::int64_t first_of(std::int64_t at, std::int64_t span, std::int64_t side) {
    return std::clamp<std::int64_t>(at - span / 2, 0, std::max<std::int64_t>(side - span, 0));
}

// The records and cells a witness names, drawn in its colour.
struct marks {
    std::set<std::size_t> records;
    std::vector<cell> cells;

    void operator()(const all_hold&) {}
    void operator()(const clash& c) { records.insert({c.earlier, c.later}); }
    void operator()(const crowd& c) { records.insert(c.ends.begin(), c.ends.end()); }
    void operator()(const blocked_end& b) {
        add(b.forcing);
        if (const auto* held = std::get_if<chain>(&b.holder))
            add(*held);
        else
            records.insert(std::get<blocked_end::inner_of>(b.holder).record);
    }
    void operator()(const imbalance& b) {
        records.insert(b.records.begin(), b.records.end());
        cells.assign(b.cells.begin(), b.cells.end());
    }
    void add(const chain& c) {
        records.insert(c.inner_of);
        cells.push_back(c.seed);
        for (const chain::step& s : c.steps) {
            records.insert(s.record);
            cells.push_back(s.forced);
        }
    }
};

marks marks_of(const answer& a) {
    marks m;
    std::visit(m, a);
    return m;
}

}  // namespace

void write_svg(std::ostream& out, const explanation& e) {
    const std::int64_t rows = std::min(e.rows, most), cols = std::min(e.cols, most);
    const std::optional<cell> at = deciding_cell(e.why);
    cell focus = at.value_or(cell{0, 0});
    if (const auto* yes = std::get_if<all_hold>(&e.why); yes && yes->fullest && (e.rows > most || e.cols > most))
        focus = yes->fullest->first;
    const std::int64_t r0 = first_of(focus.row, rows, e.rows), c0 = first_of(focus.col, cols, e.cols);
    const auto inside = [&](std::int64_t r, std::int64_t c) { return r >= r0 && r < r0 + rows && c >= c0 && c < c0 + cols; };
    const auto x_of = [&](std::int64_t c) { return margin + (c - c0) * size; };
    const auto y_of = [&](std::int64_t r) { return margin + (r - r0) * size; };

    const marks witness = marks_of(e.why);
    const std::vector<cell>& marked = witness.cells;

    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << 2 * margin + cols * size << "\" height=\""
        << 2 * margin + rows * size << "\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // The steps t in [lo, hi] at which a segment is inside the window (lo > hi
    // when it never is), and the step of its far end.
    struct span_of {
        std::int64_t lo, hi, steps;
    };
    const auto visible = [&](const segment& s) {
        const std::int64_t steps = s.moves() ? (s.far_row - s.row) * s.dr + (s.far_col - s.col) * s.dc : 0;
        span_of v{0, steps, steps};
        const auto keep = [&](std::int64_t start, std::int32_t step, std::int64_t first, std::int64_t count) {
            if (step == 0) {
                if (start < first || start >= first + count)
                    v.hi = -1;
                return;
            }
            const std::int64_t a = (first - start) * step, b = (first + count - 1 - start) * step;
            v.lo = std::max(v.lo, std::min(a, b));
            v.hi = std::min(v.hi, std::max(a, b));
        };
        keep(s.row, s.dr, r0, rows);
        keep(s.col, s.dc, c0, cols);
        return v;
    };
    const auto fill = [&](std::int64_t r, std::int64_t c, const char* colour, const char* id) {
        out << "<rect " << id << "x=\"" << x_of(c) << "\" y=\"" << y_of(r) << "\" width=\"" << size << "\" height=\""
            << size << "\" fill=\"" << colour << "\"/>\n";
    };
    // Inner cells, shaded, then the deciding cell in its own colour. A
    // segment that stays on its start cell has that one inner cell.
    for (std::size_t i = 0; i < e.records.size(); ++i) {
        const segment s = locate(e.records.at(i));
        if (s.inner == 0)
            continue;
        if (!s.moves()) {
            if (inside(s.row, s.col))
                fill(s.row, s.col, inner_colour, "");
            continue;
        }
        const span_of v = visible(s);
        for (std::int64_t t = std::max<std::int64_t>(v.lo, 1); t <= std::min(v.hi, s.inner); ++t)
            fill(s.row + t * s.dr, s.col + t * s.dc, inner_colour, "");
    }
    if (at && inside(at->row, at->col))
        fill(at->row, at->col, deciding_colour, "id=\"deciding\" ");
    // The grid, and the rows and columns of the input on the margins.
    for (std::int64_t r = 0; r <= rows; ++r)
        out << "<line x1=\"" << margin << "\" y1=\"" << margin + r * size << "\" x2=\"" << margin + cols * size
            << "\" y2=\"" << margin + r * size << "\" stroke=\"#bbbbbb\" stroke-width=\"1\"/>\n";
    for (std::int64_t c = 0; c <= cols; ++c)
        out << "<line x1=\"" << margin + c * size << "\" y1=\"" << margin << "\" x2=\"" << margin + c * size
            << "\" y2=\"" << margin + rows * size << "\" stroke=\"#bbbbbb\" stroke-width=\"1\"/>\n";
    for (std::int64_t r = 0; r < rows; ++r)
        out << "<text x=\"" << margin - 4 << "\" y=\"" << y_of(r0 + r) + size - 6
            << "\" font-family=\"sans-serif\" font-size=\"10\" text-anchor=\"end\">" << r0 + r + 1 << "</text>\n";
    for (std::int64_t c = 0; c < cols; ++c)
        out << "<text transform=\"translate(" << x_of(c0 + c) + size - 6 << ' ' << margin - 4
            << ") rotate(-90)\" font-family=\"sans-serif\" font-size=\"10\">" << c0 + c + 1 << "</text>\n";
    // The witness's cells, outlined; forced ends, ringed.
    for (const cell c : marked)
        if (inside(c.row, c.col))
            out << "<rect x=\"" << x_of(c.col) + 4 << "\" y=\"" << y_of(c.row) + 4 << "\" width=\"" << size - 8
                << "\" height=\"" << size - 8 << "\" fill=\"none\" stroke=\"" << witness_colour
                << "\" stroke-width=\"1.5\"/>\n";
    for (const cell c : e.forced_cells)
        if (inside(c.row, c.col))
            out << "<circle cx=\"" << x_of(c.col) + size / 2 << "\" cy=\"" << y_of(c.row) + size / 2
                << "\" r=\"5\" fill=\"none\" stroke=\"" << forced_colour << "\" stroke-width=\"2\"/>\n";
    // Segments, cut at the window's edge, each labelled with its record.
    for (std::size_t i = 0; i < e.records.size(); ++i) {
        const segment s = locate(e.records.at(i));
        const span_of v = visible(s);
        const std::int64_t lo = v.lo, hi = v.hi, steps = v.steps;
        if (lo > hi)
            continue;
        const bool in_witness = witness.records.count(i) > 0;
        const char* colour = in_witness ? witness_colour : "#444444";
        const auto cx = [&](std::int64_t t) { return x_of(s.col + t * s.dc) + size / 2; };
        const auto cy = [&](std::int64_t t) { return y_of(s.row + t * s.dr) + size / 2; };
        out << "<g stroke=\"" << colour << "\" fill=\"" << colour << "\">";
        if (s.moves())
            out << "<line x1=\"" << cx(lo) << "\" y1=\"" << cy(lo) << "\" x2=\"" << cx(hi) << "\" y2=\"" << cy(hi)
                << "\" stroke-width=\"" << (in_witness ? 3 : 2) << "\"/>";
        for (const std::int64_t t : {std::int64_t{0}, steps})
            if (t >= lo && t <= hi)
                out << "<circle cx=\"" << cx(t) << "\" cy=\"" << cy(t) << "\" r=\"3\"/>";
        out << "<text x=\"" << cx(lo) + 4 << "\" y=\"" << cy(lo) - 4
            << "\" font-family=\"sans-serif\" font-size=\"9\" stroke=\"none\">" << i + 1
            << "</text></g>\n";
    }
    out << "</svg>\n";
}

}  // namespace ferrow::explain
