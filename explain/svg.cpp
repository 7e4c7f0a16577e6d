// ferrow-explain: the picture: a window of at most 64 x 64 cells chosen to
// hold the witness, drawn in local coordinates and labelled with the rows
// and columns of the input, under a title and above a legend of every mark
// it uses. Records on the same cells run side by side in lanes; segments cut
// by the window's edge end in an arrow, and the witness's name where they
// lead; labels are placed where they collide with nothing, or dropped.
// Marks on a cell keep off its corners, so that the deciding cell's colour
// shows there.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scene.h"
#include "segment.h"

namespace ferrow::explain {

namespace {

constexpr std::int64_t most = 64;  // cells a side
constexpr double pad = 12;         // around everything
constexpr double zone = 14;        // between the grid and its numbers, for the edge arrows
constexpr double lane_gap = 5;     // between records side by side

// The Okabe-Ito colours, and greys; all text is black or dark grey on white.
const char* const deciding_colour = "#cc79a7";  // reddish purple
const char* const witness_colour = "#d55e00";   // vermillion
const char* const outline_colour = "#0072b2";   // blue
const char* const forced_colour = "#e69f00";    // orange
const char* const inner_colour = "#bbe1f6";     // sky blue, lightened
const char* const plain_colour = "#555555";
const char* const grid_colour = "#c8c8c8";
const char* const text_colour = "#000000";
const char* const font = "font-family=\"DejaVu Sans, Verdana, sans-serif\"";

// Text widths, estimated from the font size: wide enough for digits and
// most letters of a sans-serif face.
double width_of(const std::string& text, double font_size) { return 0.62 * font_size * static_cast<double>(text.size()); }

// Whether text is well-formed UTF-8, as XML needs it.
bool utf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (more == 9 || i + more >= text.size() + (more == 0 ? 1 : 0))
            return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += more + 1;
    }
    return true;
}

// Text for XML: markup escaped, control characters (and every byte beyond
// ASCII, unless the whole is UTF-8) shown as '?'.
std::string escaped(const std::string& text) {
    const bool keep = utf8(text);
    std::string out;
    for (const char c : text) {
        if (!keep && static_cast<unsigned char>(c) >= 0x80) {
            out += '?';
            continue;
        }
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (static_cast<unsigned char>(c) < 0x20) out += '?';
        else out += c;
    }
    return out;
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s;
}

struct box {
    double x0, y0, x1, y1;
    bool meets(const box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};

// Boxes kept in square buckets of `side` pixels, so that asking whether a
// new box is free looks only at its neighbours. Time: the buckets a box
// covers, times the boxes in each.
class box_index {
public:
    explicit box_index(double side) : side_(side) {}
    bool free(const box& b) const {
        bool clear = true;
        each(b, [&](std::uint64_t key) {
            const auto found = buckets_.find(key);
            if (found != buckets_.end())
                for (const std::uint32_t i : found->second)
                    clear = clear && !all_[i].meets(b);
        });
        return clear;
    }
    void add(const box& b) {
        const auto i = static_cast<std::uint32_t>(all_.size());
        all_.push_back(b);
        each(b, [&](std::uint64_t key) { buckets_[key].push_back(i); });
    }

private:
    template <class F>
    void each(const box& b, F f) const {
        const auto lo_x = static_cast<std::int64_t>(std::floor(b.x0 / side_)), hi_x = static_cast<std::int64_t>(std::floor(b.x1 / side_));
        const auto lo_y = static_cast<std::int64_t>(std::floor(b.y0 / side_)), hi_y = static_cast<std::int64_t>(std::floor(b.y1 / side_));
        for (std::int64_t y = lo_y; y <= hi_y; ++y)
            for (std::int64_t x = lo_x; x <= hi_x; ++x)
                f(static_cast<std::uint64_t>(y + (1 << 20)) << 32 | static_cast<std::uint32_t>(x + (1 << 20)));
    }
    double side_;
    std::vector<box> all_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> buckets_;
};

// A record with some of its cells in the window: the steps t in [lo, hi]
// along it, of `steps` to its far end, and its lane among records on the
// same cells.
struct shown {
    std::size_t record;
    segment at;
    std::int64_t lo, hi, steps;
    bool witness;
    double offset = 0;
};

// A name at the window's edge: where something beyond it lies.
struct note {
    int side;       // 0 top, 1 right, 2 bottom, 3 left
    double along;   // pixels along that edge, from the grid's corner
    std::string text;
    double x = 0, y = 0;  // placed, relative to the band of its side
};

// Pixels a cell's side: larger in smaller windows, where there is room for
// cells that a person reads at 100 %.
double cell_size(const window& w) { return w.rows <= 8 && w.cols <= 8 ? 40 : w.rows <= 16 && w.cols <= 16 ? 32 : 24; }

// A cell's place in words, rows and columns counted from 1.
std::string where(std::int64_t r, std::int64_t c) { return "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1); }

// The steps t in `t` of a walk from `start` by `step` a step that lie in
// [first, first + count): empty (hi < lo) when none do.
std::pair<std::int64_t, std::int64_t> within(std::pair<std::int64_t, std::int64_t> t, std::int64_t start, std::int32_t step,
                                             std::int64_t first, std::int64_t count) {
    if (step == 0)
        return start < first || start >= first + count ? std::pair<std::int64_t, std::int64_t>{t.first, -1} : t;
    const std::int64_t a = (first - start) * step, b = (first + count - 1 - start) * step;
    return {std::max(t.first, std::min(a, b)), std::min(t.second, std::max(a, b))};
}

// The records with some of their cells in w, in input order, each with the
// steps at which it is in w; all in lane 0. Time: linear in the records.
std::vector<shown> in_window(const scene& s, const window& w) {
    std::vector<shown> items;
    for (std::size_t i = 0; i < s.records->size(); ++i) {
        const segment g = locate(s.records->at(i));
        const std::int64_t steps = g.moves() ? (g.far_row - g.row) * g.dr + (g.far_col - g.col) * g.dc : 0;
        const auto [lo, hi] = within(within({0, steps}, g.row, g.dr, w.row, w.rows), g.col, g.dc, w.col, w.cols);
        if (lo <= hi)
            items.push_back({i, g, lo, hi, steps, !s.witness.empty() && s.witness[i]});
    }
    return items;
}

// Which way a segment runs: 0 across, 1 down or up, 2 nowhere (it stays).
int axis(const segment& g) { return g.dc != 0 ? 0 : g.dr != 0 ? 1 : 2; }

// The row (across, staying) or column (down or up) a record lies on.
std::int64_t line_of(const shown& v) { return axis(v.at) == 1 ? v.at.col : v.at.row; }

// The first and last place along that line of what shows of a record.
std::pair<std::int64_t, std::int64_t> extent(const shown& v) {
    const std::int64_t a = axis(v.at) == 1 ? v.at.row + v.lo * v.at.dr : v.at.col + v.lo * v.at.dc;
    const std::int64_t b = axis(v.at) == 1 ? v.at.row + v.hi * v.at.dr : v.at.col + v.hi * v.at.dc;
    return {std::min(a, b), std::max(a, b)};
}

// Lanes: records along the same row or column that share a step, or stay on
// the same cell, go side by side, each in the first lane free there; lane k
// lies k / 2 gaps to one side or the other, within the cell. Returns the
// records, in the same order, with their offsets. Time: O(n log n) for the
// sort, plus the lanes tried per record.
std::vector<shown> in_lanes(std::vector<shown> items, double size) {
    std::vector<std::size_t> order(items.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const shown &x = items[a], &y = items[b];
        return std::tuple{axis(x.at), line_of(x), extent(x).first, x.record} <
               std::tuple{axis(y.at), line_of(y), extent(y).first, y.record};
    });
    std::vector<std::int64_t> ends;  // the last step's end in each lane of the current line
    for (std::size_t k = 0; k < order.size(); ++k) {
        shown& v = items[order[k]];
        if (k == 0 || axis(items[order[k - 1]].at) != axis(v.at) || line_of(items[order[k - 1]]) != line_of(v))
            ends.clear();
        const auto [a, b] = extent(v);
        std::size_t lane = 0;
        // A stay shares its cell with every stay there; a moving record
        // shares a step only when its cells overlap by more than an end.
        while (lane < ends.size() && (axis(v.at) == 2 ? ends[lane] >= a : ends[lane] > a))
            ++lane;
        if (lane == ends.size())
            ends.push_back(b);
        else
            ends[lane] = b;
        const double k_off = static_cast<double>((lane + 1) / 2) * (lane % 2 == 1 ? 1 : -1);
        v.offset = std::clamp(k_off * lane_gap, -size / 2 + 3, size / 2 - 3);
    }
    return items;
}

// Which side of w a cell outside it lies beyond: 0 top, 1 right, 2 bottom,
// 3 left; beside a corner, right and left come first.
int side_of(const window& w, std::int64_t r, std::int64_t c) { return c >= w.col + w.cols ? 1 : c < w.col ? 3 : r < w.row ? 0 : 2; }

// Pixels along that side, from the grid's corner to the middle of the edge
// cell nearest to (r, c).
double along(const window& w, double size, int side, std::int64_t r, std::int64_t c) {
    const std::int64_t cr = std::clamp(r, w.row, w.row + w.rows - 1), cc = std::clamp(c, w.col, w.col + w.cols - 1);
    return side % 2 == 0 ? static_cast<double>(cc - w.col) * size + size / 2 : static_cast<double>(cr - w.row) * size + size / 2;
}

// Whether the window's edge cuts a record, at either end.
bool cut(const shown& v) { return v.lo != 0 || v.hi != v.steps; }

// Names at the edges, not yet placed: where each cut witness record starts
// or leads, beside its lane, and every seed outside w. Time: linear in the
// records shown and the seeds.
std::vector<note> edge_notes(const scene& s, const window& w, const std::vector<shown>& items, double size) {
    std::vector<note> notes;
    for (const shown& v : items) {
        if (!v.witness)
            continue;
        for (const bool far : {false, true}) {
            if (far ? v.hi == v.steps : v.lo == 0)
                continue;
            const std::int64_t t = far ? v.steps : 0;
            const std::int64_t r = v.at.row + t * v.at.dr, c = v.at.col + t * v.at.dc;
            const int side = side_of(w, r, c);
            notes.push_back({side, along(w, size, side, r, c) + v.offset,
                             "record " + std::to_string(v.record + 1) + (far ? " leads to " : " starts at ") + where(r, c)});
        }
    }
    for (const cell c : s.seeds)
        if (!w.holds(c.row, c.col)) {
            const int side = side_of(w, c.row, c.col);
            notes.push_back({side, along(w, size, side, c.row, c.col), "seed at " + where(c.row, c.col)});
        }
    return notes;
}

// The notes placed, in order along each side, and how deep each side's band
// of them is: 0 top, 1 right, 2 bottom, 3 left.
struct placed_notes {
    std::vector<note> notes;
    std::array<double, 4> band{};
};

// Each side's notes in rows (top and bottom) or one column (left and
// right), in order along the edge, each moved on until it meets none.
// Time: O(n log n) for the sort, plus the rows tried per note.
placed_notes place_notes(std::vector<note> notes) {
    placed_notes p;
    std::sort(notes.begin(), notes.end(),
              [](const note& a, const note& b) { return std::pair{a.side, a.along} < std::pair{b.side, b.along}; });
    std::vector<double> row_end;
    double next = -1e300;
    for (std::size_t k = 0; k < notes.size(); ++k) {
        note& n = notes[k];
        if (k == 0 || notes[k - 1].side != n.side) {
            row_end.clear();
            next = -1e300;
        }
        const double width = width_of(n.text, 12) + 8;
        double& band = p.band[static_cast<std::size_t>(n.side)];
        if (n.side % 2 == 1) {
            n.y = std::max(n.along - 8, next);
            next = n.y + 17;
            band = std::max(band, width + 8);
        } else {
            const double x = n.along - 4;
            std::size_t row = 0;
            while (row < row_end.size() && row_end[row] > x)
                ++row;
            if (row == row_end.size())
                row_end.push_back(0);
            row_end[row] = x + width;
            n.x = x;
            n.y = static_cast<double>(row) * 17;
            band = std::max(band, static_cast<double>(row_end.size()) * 17 + 4);
        }
    }
    p.notes = std::move(notes);
    return p;
}

// The marks a legend can show, in its order, and what each means.
enum mark { m_segment, m_witness, m_stay, m_inner, m_deciding, m_outline, m_forced, m_lanes, m_cut, m_label, m_count };
const char* const legend_text[m_count] = {
    "a record: its segment, a dot on each end cell",
    "a record of the witness",
    "a record that stays on its start cell",
    "an inner cell of a segment",
    "the deciding cell",
    "a cell of the witness",
    "a forced end",
    "records on the same cells, side by side",
    "goes on beyond the window (named at the edge)",
    "a record's number, counted from 1 in input order",
};

// Whether the deciding cell is in w.
bool deciding_in(const scene& s, const window& w) { return s.deciding && w.holds(s.deciding->row, s.deciding->col); }

// The legend's entries: only the marks the picture draws, in the legend's
// order. Time: linear in the records shown and the witness's cells.
std::vector<mark> legend_of(const scene& s, const window& w, const std::vector<shown>& items, bool notes) {
    const auto in_w = [&](cell c) { return w.holds(c.row, c.col); };
    bool used[m_count] = {};
    used[m_segment] = std::any_of(items.begin(), items.end(), [](const shown& v) { return !v.witness; });
    used[m_witness] = std::any_of(items.begin(), items.end(), [](const shown& v) { return v.witness; });
    used[m_stay] = std::any_of(items.begin(), items.end(), [](const shown& v) { return !v.at.moves(); });
    used[m_deciding] = deciding_in(s, w);
    used[m_outline] = std::any_of(s.witness_cells.begin(), s.witness_cells.end(), in_w);
    used[m_forced] = std::any_of(s.forced.begin(), s.forced.end(), in_w);
    used[m_lanes] = std::any_of(items.begin(), items.end(), [](const shown& v) { return v.offset != 0; });
    used[m_cut] = notes || std::any_of(items.begin(), items.end(), cut);
    used[m_inner] = std::any_of(items.begin(), items.end(), [](const shown& v) { return v.at.inner > 0; });
    used[m_label] = !items.empty();
    std::vector<mark> legend;
    for (int m = 0; m < m_count; ++m)
        if (used[m])
            legend.push_back(static_cast<mark>(m));
    return legend;
}

constexpr double entry_w = 330, entry_h = 24;  // a legend entry's box

// Where everything goes. From the top: title, top notes, column numbers,
// arrows' zone, grid, arrows' zone, bottom notes, legend; from the left:
// notes, row numbers, arrows' zone, grid, arrows' zone, notes.
struct layout {
    window w;
    double size = 0;                // a cell's side
    std::array<double, 4> band{};   // the notes' bands: top, right, bottom, left
    std::string subtitle;           // the file and the window's rows and columns
    double numbers = 0;             // the margin for the rows' and columns' numbers
    double gx = 0, gy = 0;          // the grid's top left corner
    double grid_w = 0, grid_h = 0;
    double width = 0, height = 0;   // the whole picture
    double legend_y = 0;            // the legend's top
    std::size_t per_row = 1;        // legend entries a row

    double x_of(std::int64_t c) const { return gx + static_cast<double>(c - w.col) * size; }
    double y_of(std::int64_t r) const { return gy + static_cast<double>(r - w.row) * size; }
};

// The layout of a picture of w with notes' bands `band` and `entries`
// entries in its legend. The grid's corner is on whole pixels, so that its
// lines are sharp.
layout layout_of(const scene& s, const window& w, double size, const std::array<double, 4>& band, std::size_t entries) {
    layout l;
    l.w = w;
    l.size = size;
    l.band = band;
    l.subtitle = s.file + ": rows " + std::to_string(w.row + 1) + " to " + std::to_string(w.row + w.rows) + " and columns " +
                 std::to_string(w.col + 1) + " to " + std::to_string(w.col + w.cols) + " of the grid of " + std::to_string(s.rows) +
                 " x " + std::to_string(s.cols);
    l.numbers = width_of(std::to_string(std::max(w.row + w.rows, w.col + w.cols)), 11) + 6;
    l.gx = std::round(pad + band[3] + l.numbers + zone);
    l.gy = std::round(pad + 44 + band[0] + l.numbers + zone);
    l.grid_w = static_cast<double>(w.cols) * size;
    l.grid_h = static_cast<double>(w.rows) * size;
    const double content_w = band[3] + l.numbers + zone + l.grid_w + zone + band[1];
    l.width = std::max({content_w, width_of(s.title, 15) * 1.08, width_of(l.subtitle, 12), entry_w * 2}) + 2 * pad;
    l.per_row = std::max<std::size_t>(1, static_cast<std::size_t>((l.width - 2 * pad) / entry_w));
    l.legend_y = l.gy + l.grid_h + zone + band[2] + 16;
    l.height = l.legend_y + static_cast<double>((entries + l.per_row - 1) / l.per_row) * entry_h + pad;
    return l;
}

// A point in pixels.
struct point {
    double x, y;
};

// Where a record is at step t: its cell's middle, moved across into its
// lane.
point at_step(const shown& v, std::int64_t t, const layout& l) {
    return {l.x_of(v.at.col + t * v.at.dc) + l.size / 2 + (v.at.dr != 0 ? v.offset : 0),
            l.y_of(v.at.row + t * v.at.dr) + l.size / 2 + (v.at.dr == 0 ? v.offset : 0)};
}

// The ends of a moving record's line: the middles of its first and last
// cells shown, a cut end run on beyond the edge to where its arrow starts.
std::pair<point, point> line_ends(const shown& v, const layout& l) {
    const point a = at_step(v, v.lo, l), b = at_step(v, v.hi, l);
    const double reach = l.size / 2 + 2;
    return {v.lo > 0 ? point{a.x - v.at.dc * reach, a.y - v.at.dr * reach} : a,
            v.hi < v.steps ? point{b.x + v.at.dc * reach, b.y + v.at.dr * reach} : b};
}

// Whether a record's end dot at step t shows: it moves, and t is in the
// window.
bool dot_at(const shown& v, std::int64_t t) { return v.at.moves() && t >= v.lo && t <= v.hi; }

// The box of the arrow at (x, y) pointing (dx, dy).
box arrow_box(double x, double y, int dx, int dy) { return {x + dx * 6 - 6, y + dy * 6 - 6, x + dx * 6 + 6, y + dy * 6 + 6}; }

// A forced end's ring: its middle and radius.
struct ring {
    double cx, cy, r;
};
ring ring_at(cell c, const layout& l) { return {l.x_of(c.col) + l.size / 2, l.y_of(c.row) + l.size / 2, l.size / 2 - 5}; }

// The records with the witness's first, or last, each part in input order.
std::vector<shown> ordered(std::vector<shown> items, bool witness_first) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const shown& a, const shown& b) { return witness_first ? a.witness > b.witness : a.witness < b.witness; });
    return items;
}

// What labels must not cover: the deciding cell, and every segment, arrow,
// end dot, diamond and forced ring that is drawn. Time: linear in the marks.
box_index marks_of(const scene& s, const std::vector<shown>& items, const layout& l) {
    box_index taken(l.size);
    if (deciding_in(s, l.w)) {
        const double x = l.x_of(s.deciding->col), y = l.y_of(s.deciding->row);
        taken.add({x, y, x + l.size, y + l.size});
    }
    for (const shown& v : items) {
        const point a = at_step(v, v.lo, l), b = at_step(v, v.hi, l);
        if (v.at.moves()) {
            taken.add({std::min(a.x, b.x) - 2, std::min(a.y, b.y) - 2, std::max(a.x, b.x) + 2, std::max(a.y, b.y) + 2});
            const auto [from, to] = line_ends(v, l);
            if (v.lo > 0)
                taken.add(arrow_box(from.x, from.y, -v.at.dc, -v.at.dr));
            if (v.hi < v.steps)
                taken.add(arrow_box(to.x, to.y, v.at.dc, v.at.dr));
        } else {
            taken.add({a.x - 6, a.y - 6, a.x + 6, a.y + 6});
        }
        for (const std::int64_t t : {std::int64_t{0}, v.steps})
            if (dot_at(v, t)) {
                const point p = at_step(v, t, l);
                taken.add({p.x - 4, p.y - 4, p.x + 4, p.y + 4});
            }
    }
    for (const cell c : s.forced)
        if (l.w.holds(c.row, c.col)) {
            const ring g = ring_at(c, l);
            taken.add({g.cx - g.r - 1, g.cy - g.r - 1, g.cx + g.r + 1, g.cy + g.r + 1});
        }
    return taken;
}

// A record's label: its number in a box, and a leader from the point of the
// segment it names to the box's nearest side when the box stands apart.
struct label {
    std::string text;
    box at;
    double w, h;  // the box's width and height, as placed
    bool witness;
    bool leader;
    point from, to;  // the leader's ends
};

// A place a label could go, and the point of the segment it would name.
struct place {
    box at;
    point names;
};

// The places for a label of lw x lh pixels, best first: beside the cells
// nearest the middle of what shows, above then below a record across or
// staying, left then right of one down or up; for the witness also further
// out, where a leader will join the label to its segment. At most 384.
std::vector<place> places_for(const shown& v, const layout& l, double lw, double lh) {
    std::vector<place> places;
    const std::int64_t mid = v.lo + (v.hi - v.lo) / 2;
    for (double d = 5; d < (v.witness ? 50 : 6); d += lh + 1)
        for (std::int64_t k = 0; k < 48 && places.size() < 384; ++k) {
            const std::int64_t t = mid + (k % 2 == 0 ? k / 2 : -(k + 1) / 2);
            if (t < v.lo || t > v.hi)
                continue;
            const point p = at_step(v, t, l);
            if (v.at.dr == 0) {
                const double dx = v.at.moves() ? -lw / 2 : 7;
                places.push_back({{p.x + dx, p.y - d - lh, p.x + dx + lw, p.y - d}, p});
                places.push_back({{p.x + dx, p.y + d, p.x + dx + lw, p.y + d + lh}, p});
            } else {
                places.push_back({{p.x - d - lw, p.y - lh / 2, p.x - d, p.y + lh / 2}, p});
                places.push_back({{p.x + d, p.y - lh / 2, p.x + d + lw, p.y + lh / 2}, p});
            }
        }
    return places;
}

// Labels, the witness's first: each at the first of its places inside the
// grid and the arrows' zone around it that meets no mark, label or leader
// in `taken`, or dropped. Time: the places tried times the boxes near each.
std::vector<label> place_labels(const std::vector<shown>& items, box_index taken, const layout& l) {
    std::vector<label> labels;
    const box inside{l.gx - zone, l.gy - zone, l.gx + l.grid_w + zone, l.gy + l.grid_h + zone};
    for (const shown& v : ordered(items, true)) {
        std::string text = std::to_string(v.record + 1);
        const double lw = width_of(text, 11) + 6, lh = 14;
        for (const place& p : places_for(v, l, lw, lh)) {
            const box& b = p.at;
            if (b.x0 < inside.x0 || b.y0 < inside.y0 || b.x1 > inside.x1 || b.y1 > inside.y1 || !taken.free(b))
                continue;
            taken.add(b);
            const point to{std::clamp(p.names.x, b.x0, b.x1), std::clamp(p.names.y, b.y0, b.y1)};
            // A label beside its segment needs no leader.
            const bool leader = std::abs(to.x - p.names.x) + std::abs(to.y - p.names.y) > 8;
            if (leader)
                taken.add({std::min(p.names.x, to.x) - 1, std::min(p.names.y, to.y) - 1, std::max(p.names.x, to.x) + 1,
                           std::max(p.names.y, to.y) + 1});
            labels.push_back({std::move(text), b, lw, lh, v.witness, leader, p.names, to});
            break;
        }
    }
    return labels;
}

// The svg element, sized to the layout, with its title and a white ground;
// then the picture's title and subtitle.
void draw_title(std::ostream& out, const scene& s, const layout& l) {
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(l.width) << "\" height=\"" << num(l.height)
        << "\" viewBox=\"0 0 " << num(l.width) << ' ' << num(l.height) << "\">\n"
        << "<title>" << escaped(s.title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << num(pad) << "\" y=\"" << num(pad + 16) << "\" " << font << " font-size=\"15\" font-weight=\"bold\" fill=\""
        << text_colour << "\">" << escaped(s.title) << "</text>\n"
        << "<text x=\"" << num(pad) << "\" y=\"" << num(pad + 36) << "\" " << font << " font-size=\"12\" fill=\"#333333\">"
        << escaped(l.subtitle) << "</text>\n";
}

// One cell filled with a colour.
void draw_cell(std::ostream& out, std::int64_t r, std::int64_t c, const char* colour, const char* extra, const layout& l) {
    out << "<rect " << extra << "x=\"" << num(l.x_of(c)) << "\" y=\"" << num(l.y_of(r)) << "\" width=\"" << num(l.size)
        << "\" height=\"" << num(l.size) << "\" fill=\"" << colour << "\"/>\n";
}

// Inner cells shaded, record by record; a segment that stays on its start
// cell has that one inner cell. Then the deciding cell in its own colour,
// over them.
void draw_cells(std::ostream& out, const scene& s, const std::vector<shown>& items, const layout& l) {
    for (const shown& v : items) {
        if (v.at.inner == 0)
            continue;
        if (!v.at.moves()) {
            draw_cell(out, v.at.row, v.at.col, inner_colour, "", l);
            continue;
        }
        for (std::int64_t t = std::max<std::int64_t>(v.lo, 1); t <= std::min(v.hi, v.at.inner); ++t)
            draw_cell(out, v.at.row + t * v.at.dr, v.at.col + t * v.at.dc, inner_colour, "", l);
    }
    if (deciding_in(s, l.w))
        draw_cell(out, s.deciding->row, s.deciding->col, deciding_colour, "id=\"deciding\" ", l);
}

// The grid's lines, and the rows and columns of the input on its margins.
void draw_grid(std::ostream& out, const layout& l) {
    const window& w = l.w;
    out << "<g stroke=\"" << grid_colour << "\" stroke-width=\"1\">";
    for (std::int64_t r = 0; r <= w.rows; ++r)
        out << "<line x1=\"" << num(l.gx) << "\" y1=\"" << num(l.y_of(w.row + r)) << "\" x2=\"" << num(l.gx + l.grid_w) << "\" y2=\""
            << num(l.y_of(w.row + r)) << "\"/>";
    for (std::int64_t c = 0; c <= w.cols; ++c)
        out << "<line x1=\"" << num(l.x_of(w.col + c)) << "\" y1=\"" << num(l.gy) << "\" x2=\"" << num(l.x_of(w.col + c))
            << "\" y2=\"" << num(l.gy + l.grid_h) << "\"/>";
    out << "</g>\n<g " << font << " font-size=\"11\" fill=\"#333333\">";
    for (std::int64_t r = w.row; r < w.row + w.rows; ++r)
        out << "<text x=\"" << num(l.gx - zone) << "\" y=\"" << num(l.y_of(r) + l.size / 2 + 4) << "\" text-anchor=\"end\">" << r + 1
            << "</text>";
    for (std::int64_t c = w.col; c < w.col + w.cols; ++c)
        out << "<text transform=\"translate(" << num(l.x_of(c) + l.size / 2 + 4) << ' ' << num(l.gy - zone - 3) << ") rotate(-90)\">"
            << c + 1 << "</text>";
    out << "</g>\n";
}

// The witness's cells in the window, outlined.
void draw_outlines(std::ostream& out, const scene& s, const layout& l) {
    for (const cell c : s.witness_cells)
        if (l.w.holds(c.row, c.col))
            out << "<rect x=\"" << num(l.x_of(c.col) + 3) << "\" y=\"" << num(l.y_of(c.row) + 3) << "\" width=\"" << num(l.size - 6)
                << "\" height=\"" << num(l.size - 6) << "\" fill=\"none\" stroke=\"" << outline_colour << "\" stroke-width=\"2\"/>\n";
}

// The arrow at (x, y) pointing (dx, dy): a triangle just beyond the edge.
void draw_arrow(std::ostream& out, double x, double y, int dx, int dy) {
    const double bx = x + dx * 2, by = y + dy * 2;
    out << "<path stroke=\"none\" d=\"M" << num(x + dx * 10) << ' ' << num(y + dy * 10) << " L" << num(bx + dy * 5) << ' '
        << num(by + dx * 5) << " L" << num(bx - dy * 5) << ' ' << num(by - dx * 5) << "Z\"/>";
}

// A diamond of radius 6 about (x, y).
void draw_diamond(std::ostream& out, double x, double y) {
    out << "M" << num(x) << ' ' << num(y - 6) << " L" << num(x + 6) << ' ' << num(y) << " L" << num(x) << ' ' << num(y + 6) << " L"
        << num(x - 6) << ' ' << num(y) << "Z";
}

// Each record: its line, with an arrow at each cut end, or for a record that
// stays a diamond on its cell; and a dot on each end cell shown. The others
// first, the witness over them.
void draw_records(std::ostream& out, const scene& s, const std::vector<shown>& items, const layout& l) {
    for (const shown& v : ordered(items, false)) {
        const char* colour = v.witness ? witness_colour : plain_colour;
        // A viewer that shows titles names the record, its place and items.
        out << "<g stroke=\"" << colour << "\" fill=\"" << colour << "\"><title>record " << v.record + 1 << ", "
            << escaped(place_of(s, v.record)) << ": " << escaped(items_of(s, v.record)) << "</title>";
        if (v.at.moves()) {
            const auto [from, to] = line_ends(v, l);
            out << "<line x1=\"" << num(from.x) << "\" y1=\"" << num(from.y) << "\" x2=\"" << num(to.x) << "\" y2=\"" << num(to.y)
                << "\" stroke-width=\"" << (v.witness ? 3 : 2) << "\"/>";
            if (v.lo > 0)
                draw_arrow(out, from.x, from.y, -v.at.dc, -v.at.dr);
            if (v.hi < v.steps)
                draw_arrow(out, to.x, to.y, v.at.dc, v.at.dr);
        } else {
            const point p = at_step(v, v.lo, l);
            out << "<path stroke=\"none\" d=\"";
            draw_diamond(out, p.x, p.y);
            out << "\"/>";
        }
        for (const std::int64_t t : {std::int64_t{0}, v.steps})
            if (dot_at(v, t)) {
                const point p = at_step(v, t, l);
                out << "<circle cx=\"" << num(p.x) << "\" cy=\"" << num(p.y) << "\" r=\"3.5\"/>";
            }
        out << "</g>\n";
    }
}

// Forced ends in the window, ringed over the end dots.
void draw_forced(std::ostream& out, const scene& s, const layout& l) {
    for (const cell c : s.forced)
        if (l.w.holds(c.row, c.col)) {
            const ring g = ring_at(c, l);
            out << "<circle cx=\"" << num(g.cx) << "\" cy=\"" << num(g.cy) << "\" r=\"" << num(g.r) << "\" fill=\"none\" stroke=\""
                << forced_colour << "\" stroke-width=\"2.5\"/>\n";
        }
}

// The labels placed: each its leader, if any, then its box and number.
void draw_labels(std::ostream& out, const std::vector<label>& labels) {
    for (const label& a : labels) {
        const char* colour = a.witness ? witness_colour : plain_colour;
        out << "<g class=\"label\">";
        if (a.leader)
            out << "<line x1=\"" << num(a.from.x) << "\" y1=\"" << num(a.from.y) << "\" x2=\"" << num(a.to.x) << "\" y2=\""
                << num(a.to.y) << "\" stroke=\"" << colour << "\" stroke-width=\"1.5\" stroke-dasharray=\"2 2\"/>";
        out << "<rect class=\"label\" x=\"" << num(a.at.x0) << "\" y=\"" << num(a.at.y0) << "\" width=\"" << num(a.w) << "\" height=\""
            << num(a.h) << "\" rx=\"2\" fill=\"white\" stroke=\"" << colour << "\" stroke-width=\"1\"/><text x=\""
            << num(a.at.x0 + a.w / 2) << "\" y=\"" << num(a.at.y1 - 3.5) << "\" " << font
            << " font-size=\"11\" text-anchor=\"middle\" fill=\"" << text_colour << "\">" << a.text << "</text></g>\n";
    }
}

// The notes, in the bands outside the numbers: above and below the grid
// from its left edge, right of it from its top, and left of it, ending
// there.
void draw_notes(std::ostream& out, const std::vector<note>& notes, const layout& l) {
    for (const note& n : notes) {
        double x = 0, y = 0;
        const char* anchor = "start";
        if (n.side == 0) {
            x = l.gx + n.x;
            y = pad + 44 + l.band[0] - 4 - n.y;
        } else if (n.side == 2) {
            x = l.gx + n.x;
            y = l.gy + l.grid_h + zone + 13 + n.y;
        } else if (n.side == 1) {
            x = l.gx + l.grid_w + zone + 8;
            y = l.gy + n.y + 13;
        } else {
            x = l.gx - zone - l.numbers - 8;
            y = l.gy + n.y + 13;
            anchor = "end";
        }
        out << "<text x=\"" << num(x) << "\" y=\"" << num(y) << "\" " << font << " font-size=\"12\" text-anchor=\"" << anchor
            << "\" fill=\"" << text_colour << "\">" << escaped(n.text) << "</text>\n";
    }
}

// A sample of mark m about (cx, cy), as the legend shows it.
void draw_sample(std::ostream& out, mark m, double cx, double cy) {
    switch (m) {
    case m_segment:
    case m_witness: {
        const char* colour = m == m_witness ? witness_colour : plain_colour;
        out << "<line x1=\"" << num(cx - 12) << "\" y1=\"" << num(cy) << "\" x2=\"" << num(cx + 12) << "\" y2=\"" << num(cy)
            << "\" stroke=\"" << colour << "\" stroke-width=\"" << (m == m_witness ? 3 : 2) << "\"/><circle cx=\"" << num(cx - 12)
            << "\" cy=\"" << num(cy) << "\" r=\"3.5\" fill=\"" << colour << "\"/><circle cx=\"" << num(cx + 12) << "\" cy=\""
            << num(cy) << "\" r=\"3.5\" fill=\"" << colour << "\"/>";
        break;
    }
    case m_stay:
        out << "<path fill=\"" << plain_colour << "\" d=\"";
        draw_diamond(out, cx, cy);
        out << "\"/>";
        break;
    case m_inner:
    case m_deciding:
        out << "<rect x=\"" << num(cx - 8) << "\" y=\"" << num(cy - 8) << "\" width=\"16\" height=\"16\" fill=\""
            << (m == m_inner ? inner_colour : deciding_colour) << "\" stroke=\"" << grid_colour << "\"/>";
        break;
    case m_outline:
        out << "<rect x=\"" << num(cx - 8) << "\" y=\"" << num(cy - 8) << "\" width=\"16\" height=\"16\" fill=\"none\" stroke=\""
            << outline_colour << "\" stroke-width=\"2\"/>";
        break;
    case m_forced:
        out << "<circle cx=\"" << num(cx) << "\" cy=\"" << num(cy) << "\" r=\"7\" fill=\"none\" stroke=\"" << forced_colour
            << "\" stroke-width=\"2.5\"/>";
        break;
    case m_lanes:
        for (const double d : {-lane_gap, 0.0, lane_gap})
            out << "<line x1=\"" << num(cx - 12) << "\" y1=\"" << num(cy + d) << "\" x2=\"" << num(cx + 12) << "\" y2=\""
                << num(cy + d) << "\" stroke=\"" << plain_colour << "\" stroke-width=\"2\"/>";
        break;
    case m_cut:
        out << "<line x1=\"" << num(cx - 12) << "\" y1=\"" << num(cy) << "\" x2=\"" << num(cx + 4) << "\" y2=\"" << num(cy)
            << "\" stroke=\"" << plain_colour << "\" stroke-width=\"2\"/><path fill=\"" << plain_colour << "\" d=\"M" << num(cx + 12)
            << ' ' << num(cy) << " L" << num(cx + 4) << ' ' << num(cy - 5) << " L" << num(cx + 4) << ' ' << num(cy + 5) << "Z\"/>";
        break;
    case m_label:
        out << "<rect x=\"" << num(cx - 10) << "\" y=\"" << num(cy - 7) << "\" width=\"20\" height=\"14\" rx=\"2\" fill=\"white\" stroke=\""
            << plain_colour << "\"/><text x=\"" << num(cx) << "\" y=\"" << num(cy + 3.5) << "\" " << font
            << " font-size=\"11\" text-anchor=\"middle\" fill=\"" << text_colour << "\">7</text>";
        break;
    default:
        break;
    }
}

// The legend, in rows of per_row entries: a sample of each mark and what it
// means.
void draw_legend(std::ostream& out, const std::vector<mark>& legend, const layout& l) {
    for (std::size_t k = 0; k < legend.size(); ++k) {
        const double x = pad + static_cast<double>(k % l.per_row) * entry_w;
        const double y = l.legend_y + static_cast<double>(k / l.per_row) * entry_h;
        const double cx = x + 14, cy = y + 8;
        out << "<g>";
        draw_sample(out, legend[k], cx, cy);
        out << "<text x=\"" << num(x + 34) << "\" y=\"" << num(cy + 4) << "\" " << font << " font-size=\"12\" fill=\"" << text_colour
            << "\">" << legend_text[legend[k]] << "</text></g>\n";
    }
}

}  // namespace

void write_svg(std::ostream& out, const explanation& e) { write_svg(out, make_scene(e, "<stdin>")); }

// The steps: what shows and where, then the layers from the bottom up.
void write_svg(std::ostream& out, const scene& s) {
    const window w = window_of(s, most);
    const double size = cell_size(w);
    const std::vector<shown> items = in_lanes(in_window(s, w), size);
    const placed_notes notes = place_notes(edge_notes(s, w, items, size));
    const std::vector<mark> legend = legend_of(s, w, items, !notes.notes.empty());
    const layout l = layout_of(s, w, size, notes.band, legend.size());
    const std::vector<label> labels = place_labels(items, marks_of(s, items, l), l);

    draw_title(out, s, l);
    draw_cells(out, s, items, l);
    draw_grid(out, l);
    draw_outlines(out, s, l);
    draw_records(out, s, items, l);
    draw_forced(out, s, l);
    draw_labels(out, labels);
    draw_notes(out, notes.notes, l);
    draw_legend(out, legend, l);
    out << "</svg>\n";
}

}  // namespace ferrow::explain
