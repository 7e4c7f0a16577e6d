// ferrow-explain: where the picture's marks go, computed (see svg_layout.h).
#include "svg_layout.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>

#include "buffer.h"
#include "words.h"

namespace ferrow::explain::picture {

namespace {

// The steps t in `t` of a walk from `start` by `step` a step that lie in
// [first, first + count): empty (hi < lo) when none do.
std::pair<std::int64_t, std::int64_t> within(std::pair<std::int64_t, std::int64_t> t, std::int64_t start, std::int32_t step,
                                             std::int64_t first, std::int64_t count) {
    if (step == 0)
        return start < first || start >= first + count ? std::pair<std::int64_t, std::int64_t>{t.first, -1} : t;
    const std::int64_t a = (first - start) * step, b = (first + count - 1 - start) * step;
    return {std::max(t.first, std::min(a, b)), std::min(t.second, std::max(a, b))};
}

// Which way a segment runs: 0 across, 1 down or up, 2 nowhere (it stays).
int axis(const segment& g) { return g.dc != 0 ? 0 : g.dr != 0 ? 1 : 2; }

// What of a record shows in w: its segment, and the steps t in [lo, hi]
// along it, of `steps` to its far end, at which it is in w (none when hi <
// lo).
struct in_part {
    segment at;
    std::int64_t lo, hi, steps;
};

// Record r's part in w.
in_part part_in(const record& r, const window& w) {
    // Made in place, and whether it moves asked of its letter: reading the
    // segment's two steps back as one word would wait for both to be
    // written, a record at a time.
    in_part p{locate(r), 0, 0, 0};
    const segment& g = p.at;
    p.steps = moving(r.dir) ? (g.far_row - g.row) * g.dr + (g.far_col - g.col) * g.dc : 0;
    std::tie(p.lo, p.hi) = within(within({0, p.steps}, g.row, g.dr, w.row, w.rows), g.col, g.dc, w.col, w.cols);
    return p;
}

// Whether two records are the same, as read.
bool same(const record& a, const record& b) { return a.x == b.x && a.y == b.y && a.len == b.len && a.dir == b.dir; }

// The row (across, staying) or column (down or up) a record lies on.
std::int64_t line_of(const in_part& v) { return axis(v.at) == 1 ? v.at.col : v.at.row; }

// The first and last place along that line of what shows of a record.
std::pair<std::int64_t, std::int64_t> extent(const in_part& v) {
    const std::int64_t a = axis(v.at) == 1 ? v.at.row + v.lo * v.at.dr : v.at.col + v.lo * v.at.dc;
    const std::int64_t b = axis(v.at) == 1 ? v.at.row + v.hi * v.at.dr : v.at.col + v.hi * v.at.dc;
    return {std::min(a, b), std::max(a, b)};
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

// The box of the arrow at (x, y) pointing (dx, dy).
box arrow_box(double x, double y, int dx, int dy) { return {x + dx * 6 - 6, y + dy * 6 - 6, x + dx * 6 + 6, y + dy * 6 + 6}; }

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

// Places further out for a label of lw x lh pixels, after `places`: boxes
// centred on `rings` rings about the middle of what shows of its segment,
// nearer rings first, 16 a ring, 16 pixels apart; a leader will join each
// to its segment.
void rings_for(const shown& v, const layout& l, double lw, double lh, int rings, std::vector<place>& places) {
    const point p = at_step(v, v.lo + (v.hi - v.lo) / 2, l);
    const double pi = std::acos(-1.0);
    for (int j = 0; j < rings; ++j) {
        const double r = l.size * 0.75 + j * (lh + 2);
        for (int k = 0; k < 16; ++k) {
            const double a = pi * k / 8;
            const double cx = p.x + r * std::cos(a), cy = p.y - r * std::sin(a);
            places.push_back({{cx - lw / 2, cy - lh / 2, cx + lw / 2, cy + lh / 2}, p});
        }
    }
}

}  // namespace

double width_of(const std::string& text, double font_size) { return 0.62 * font_size * static_cast<double>(text.size()); }

double cell_size(const window& w) { return w.rows <= 8 && w.cols <= 8 ? 40 : w.rows <= 16 && w.cols <= 16 ? 32 : 24; }

std::vector<shown> drawn(const scene& s, const window& w, double size) {
    // The lanes' order: by axis, line and first place along it, then input
    // order. A record in w has its line and first place in w, so that the
    // three take at most 3 x side x side values, counted.
    const std::int64_t side = std::max(w.rows, w.cols);
    const auto bucket_of = [&](const in_part& v) {
        const bool down = axis(v.at) == 1;
        return static_cast<std::uint16_t>((axis(v.at) * side + line_of(v) - (down ? w.col : w.row)) * side + extent(v).first -
                                          (down ? w.row : w.col));
    };
    std::vector<std::uint32_t> starts(static_cast<std::size_t>(3 * side * side) + 1);
    // The arrays as long as the records in w live in the checker's pool
    // (buffer.h), where they take the pages its phases let go of.
    buffer<std::uint32_t> in_w;
    buffer<std::uint16_t> buckets;
    // A record the same as the one before lies where it does: many records
    // on one cell are placed once.
    record last;
    std::optional<std::uint16_t> bucket;
    for (std::size_t i = 0; i < s.records->size(); ++i) {
        if (const record r = s.records->at(i); i == 0 || !same(r, last)) {
            last = r;
            const in_part v = part_in(r, w);
            bucket = v.lo <= v.hi ? std::optional(bucket_of(v)) : std::nullopt;
        }
        if (bucket) {
            in_w.push_back(static_cast<std::uint32_t>(i));
            buckets.push_back(*bucket);
            ++starts[*bucket + 1u];
        }
    }
    for (std::size_t b = 1; b < starts.size(); ++b)
        starts[b] += starts[b - 1];
    buffer<std::uint32_t> order(in_w.size());
    for (std::size_t k = 0; k < in_w.size(); ++k)
        order[starts[buckets[k]]++] = in_w[k];
    in_w = {};
    buckets = {};

    // The lanes of the current line: those in use, in a heap by the place
    // at which each frees, and those free, in a heap by number, so that a
    // record takes the first lane free without trying every lane before it
    // (a million records on one cell would otherwise cost a million
    // squared). Places and lanes fit in 32 bits.
    struct busy_lane {
        std::int32_t end;  // its last place
        std::uint32_t lane;
    };
    const auto later = [](const busy_lane& x, const busy_lane& y) { return std::pair{x.end, x.lane} > std::pair{y.end, y.lane}; };
    buffer<busy_lane> busy;
    buffer<std::uint32_t> free;
    std::uint32_t lanes = 0;
    // The records kept, and the first kept at each place and lane: a
    // record's place decides its line and first place, so that the records
    // at one place come in input order.
    struct key {
        std::int64_t row, col, far_row, far_col, lo, hi;
        double offset;
        bool operator==(const key&) const = default;
    };
    struct hash {
        std::size_t operator()(const key& k) const {
            std::size_t h = std::hash<double>{}(k.offset);
            for (const std::int64_t v : {k.row, k.col, k.far_row, k.far_col, k.lo, k.hi})
                h = h * 1000003 ^ std::hash<std::int64_t>{}(v);
            return h;
        }
    };
    std::unordered_map<key, std::size_t, hash> first;
    // The last place met in each of the first lanes, and in the odd and the
    // even lanes beyond: records at one place come one after another, so
    // that most are found here without hashing.
    std::array<std::optional<std::pair<key, std::size_t>>, 16> met;
    std::vector<shown> kept;
    std::pair<int, std::int64_t> line{-1, 0};
    in_part v{};
    for (const std::uint32_t i : order) {
        if (const record r = s.records->at(i); i == order[0] || !same(r, last)) {
            last = r;
            v = part_in(r, w);
        }
        if (std::pair{axis(v.at), line_of(v)} != line) {
            line = {axis(v.at), line_of(v)};
            busy.clear();
            free.clear();
            lanes = 0;
        }
        const auto [a, b] = extent(v);
        // A stay shares its cell with every stay there; a moving record
        // shares a step only when its cells overlap by more than an end.
        // Records come by their first step, so a lane freed stays free.
        while (!busy.empty() && (axis(v.at) == 2 ? busy[0].end < a : busy[0].end <= a)) {
            std::pop_heap(busy.begin(), busy.end(), later);
            free.push_back(busy.back().lane);
            std::push_heap(free.begin(), free.end(), std::greater<>{});
            busy.pop_back();
        }
        std::uint32_t lane = lanes;
        if (!free.empty()) {
            std::pop_heap(free.begin(), free.end(), std::greater<>{});
            lane = free.back();
            free.pop_back();
        } else {
            ++lanes;
        }
        busy.push_back({static_cast<std::int32_t>(b), lane});
        std::push_heap(busy.begin(), busy.end(), later);
        const double k_off = static_cast<double>((lane + 1) / 2) * (lane % 2 == 1 ? 1 : -1);
        const double offset = std::clamp(k_off * lane_gap, -size / 2 + 3, size / 2 - 3);
        const bool witness = !s.witness.empty() && s.witness[i];
        if (!witness) {
            const key k{v.at.row, v.at.col, v.at.far_row, v.at.far_col, v.lo, v.hi, offset};
            auto& seen = met[lane < 14 ? lane : 14 + lane % 2];
            if (!seen || seen->first != k)
                seen = {k, first.try_emplace(k, kept.size()).first->second};
            if (seen->second != kept.size()) {
                ++kept[seen->second].hidden;
                continue;
            }
        }
        kept.push_back({i, v.at, v.lo, v.hi, v.steps, witness, s.deciding_record == i, offset});
    }
    std::sort(kept.begin(), kept.end(), [](const shown& x, const shown& y) { return x.record < y.record; });
    return kept;
}

std::vector<edge_note> edge_notes(const scene& s, const window& w, const std::vector<shown>& items, double size) {
    std::vector<edge_note> notes;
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
                             edge_words(v.record, far, r, c)});
        }
    }
    for (const cell c : s.seeds)
        if (!w.holds(c.row, c.col)) {
            const int side = side_of(w, c.row, c.col);
            notes.push_back({side, along(w, size, side, c.row, c.col), seed_words(c)});
        }
    return notes;
}

placed_notes place_notes(std::vector<edge_note> notes) {
    placed_notes p;
    std::sort(notes.begin(), notes.end(),
              [](const edge_note& a, const edge_note& b) { return std::pair{a.side, a.along} < std::pair{b.side, b.along}; });
    std::vector<double> row_end;
    double next = -1e300;
    for (std::size_t k = 0; k < notes.size(); ++k) {
        edge_note& n = notes[k];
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

bool deciding_in(const scene& s, const window& w) { return s.deciding && w.holds(s.deciding->row, s.deciding->col); }

bool fullest_in(const scene& s, const window& w) {
    return s.fullest && std::any_of(s.fullest_cells.begin(), s.fullest_cells.end(), [&w](cell c) { return w.holds(c.row, c.col); });
}

std::vector<mark> legend_of(const scene& s, const window& w, const std::vector<shown>& items, bool notes) {
    const auto in_w = [&](cell c) { return w.holds(c.row, c.col); };
    bool used[m_count] = {};
    used[m_segment] = std::any_of(items.begin(), items.end(), [](const shown& v) { return !v.witness; });
    used[m_witness] = std::any_of(items.begin(), items.end(), [](const shown& v) { return v.witness; });
    used[m_stay] = std::any_of(items.begin(), items.end(), [](const shown& v) { return !v.at.moves(); });
    used[m_deciding] = deciding_in(s, w);
    used[m_outline] = std::any_of(s.witness_cells.begin(), s.witness_cells.end(), in_w);
    used[m_forced] = std::any_of(s.forced.begin(), s.forced.end(), in_w);
    used[m_forcing] = std::any_of(s.chains.begin(), s.chains.end(), [](const mention_list& c) { return c.size() > 1; }) &&
                      std::any_of(items.begin(), items.end(), [](const shown& v) { return v.witness; });
    used[m_fullest] = fullest_in(s, w);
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

layout layout_of(const scene& s, const window& w, double size, const std::array<double, 4>& band, std::size_t captions,
                 std::size_t entries) {
    layout l;
    l.w = w;
    l.size = size;
    l.band = band;
    l.subtitle = window_words(s.file, w.row, w.rows, w.col, w.cols, s.rows, s.cols);
    l.numbers = width_of(std::to_string(std::max(w.row + w.rows, w.col + w.cols)), 11) + 6;
    l.gx = std::round(pad + band[3] + l.numbers + zone);
    l.top = pad + 44 + static_cast<double>(captions) * line_h;
    l.gy = std::round(l.top + band[0] + l.numbers + zone);
    l.grid_w = static_cast<double>(w.cols) * size;
    l.grid_h = static_cast<double>(w.rows) * size;
    const double content_w = band[3] + l.numbers + zone + l.grid_w + zone + band[1];
    l.width = std::max({content_w, width_of(s.title, 15) * 1.08, width_of(l.subtitle, 12), entry_w * 2}) + 2 * pad;
    l.per_row = std::max<std::size_t>(1, static_cast<std::size_t>((l.width - 2 * pad) / entry_w));
    l.legend_y = l.gy + l.grid_h + zone + band[2] + 16;
    l.height = l.legend_y + static_cast<double>((entries + l.per_row - 1) / l.per_row) * entry_h + pad;
    return l;
}

point at_step(const shown& v, std::int64_t t, const layout& l) {
    return {l.x_of(v.at.col + t * v.at.dc) + l.size / 2 + (v.at.dr != 0 ? v.offset : 0),
            l.y_of(v.at.row + t * v.at.dr) + l.size / 2 + (v.at.dr == 0 ? v.offset : 0)};
}

std::pair<point, point> line_ends(const shown& v, const layout& l) {
    const point a = at_step(v, v.lo, l), b = at_step(v, v.hi, l);
    const double reach = l.size / 2 + 2;
    return {v.lo > 0 ? point{a.x - v.at.dc * reach, a.y - v.at.dr * reach} : a,
            v.hi < v.steps ? point{b.x + v.at.dc * reach, b.y + v.at.dr * reach} : b};
}

bool dot_at(const shown& v, std::int64_t t) { return v.at.moves() && t >= v.lo && t <= v.hi; }

ring ring_at(cell c, const layout& l) { return {l.x_of(c.col) + l.size / 2, l.y_of(c.row) + l.size / 2, l.size / 2 - 5}; }

std::vector<shown> ordered(std::vector<shown> items, bool witness_first) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const shown& a, const shown& b) { return witness_first ? a.witness > b.witness : a.witness < b.witness; });
    return items;
}

std::vector<arrowhead> arrowheads_of(const scene& s, const std::vector<shown>& items, const layout& l) {
    std::unordered_map<std::size_t, const shown*> of;
    for (const shown& v : items)
        if (v.witness)
            of.emplace(v.record, &v);
    std::vector<arrowhead> heads;
    for (const mention_list& c : s.chains) {
        std::size_t step = 0;
        c.each([&](const mention& m) {
            if (m.what != role::forces)
                return;
            ++step;
            const auto found = of.find(m.record);
            if (found == of.end() || !found->second->at.moves())
                return;
            const shown& v = *found->second;
            // Towards the far end, unless the end it forces is its start.
            const int sign = m.at.row == v.at.row && m.at.col == v.at.col ? -1 : 1;
            const auto [a, b] = line_ends(v, l);
            heads.push_back({{(a.x + b.x) / 2, (a.y + b.y) / 2}, sign * v.at.dc, sign * v.at.dr, step, m});
        });
    }
    return heads;
}

std::vector<box> numbers_of(const layout& l) {
    std::vector<box> boxes;
    const double room = 4;
    for (std::int64_t r = l.w.row; r < l.w.row + l.w.rows; ++r) {
        const double x = l.gx - zone, y = l.y_of(r) + l.size / 2 + 4;
        boxes.push_back({x - width_of(std::to_string(r + 1), 11) - room, y - 11 - room, x + room, y + 3 + room});
    }
    for (std::int64_t c = l.w.col; c < l.w.col + l.w.cols; ++c) {
        const double x = l.x_of(c) + l.size / 2 + 4, y = l.gy - zone - 3;
        boxes.push_back({x - 11 - room, y - width_of(std::to_string(c + 1), 11) - room, x + 3 + room, y + room});
    }
    return boxes;
}

box_index marks_of(const scene& s, const std::vector<shown>& items, const std::vector<arrowhead>& heads, const layout& l) {
    box_index taken(l.size);
    for (const box& b : numbers_of(l))
        taken.add(b);
    for (const arrowhead& h : heads)
        taken.add({h.at.x - 7, h.at.y - 7, h.at.x + 7, h.at.y + 7});
    for (const cell c : s.fullest_cells)
        if (l.w.holds(c.row, c.col)) {
            const double x = l.x_of(c.col), y = l.y_of(c.row);
            taken.add({x, y, x + l.size, y + l.size});
        }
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

std::vector<label> place_labels(const scene& s, const std::vector<shown>& items, box_index taken, const layout& l) {
    std::vector<label> labels;
    const box inside{l.gx - zone, l.gy - zone, l.gx + l.grid_w + zone, l.gy + l.grid_h + zone};
    // The witness may use the room right of the arrows' zone too, up to the
    // picture's edge when no notes are there, and a little below it, above
    // the notes or the legend.
    const box wide{inside.x0, inside.y0, l.band[1] == 0 ? l.width - pad : inside.x1, inside.y1 + 12};
    // Only what a label may never cover: the numbers, the deciding cell,
    // labels and leaders.
    box_index lettered(l.size);
    for (const box& b : numbers_of(l))
        lettered.add(b);
    if (deciding_in(s, l.w)) {
        const double x = l.x_of(s.deciding->col), y = l.y_of(s.deciding->row);
        lettered.add({x, y, x + l.size, y + l.size});
    }
    const auto keep = [&](const box& b) {
        taken.add(b);
        lettered.add(b);
    };
    std::vector<const shown*> order;
    order.reserve(items.size());
    for (const shown& v : items)
        order.push_back(&v);
    std::stable_sort(order.begin(), order.end(), [](const shown* a, const shown* b) {
        return std::pair{!a->deciding, !a->witness} < std::pair{!b->deciding, !b->witness};
    });
    for (const shown* at : order) {
        const shown& v = *at;
        std::string text = std::to_string(v.record + 1);
        const double lw = width_of(text, 11) + 6, lh = 14;
        std::vector<place> places = places_for(v, l, lw, lh);
        rings_for(v, l, lw, lh, v.witness ? 24 : 2, places);
        const box& room = v.witness ? wide : inside;
        const auto fits = [&](const box& b, const box_index& index) {
            return b.x0 >= room.x0 && b.y0 >= room.y0 && b.x1 <= room.x1 && b.y1 <= room.y1 && index.free(b);
        };
        const place* chosen = nullptr;
        for (const place& p : places)
            if (fits(p.at, taken)) {
                chosen = &p;
                break;
            }
        // The witness is labelled even over marks, where nothing else fits.
        if (chosen == nullptr && v.witness)
            for (const place& p : places)
                if (fits(p.at, lettered)) {
                    chosen = &p;
                    break;
                }
        if (chosen == nullptr)
            continue;
        const box b = chosen->at;
        const point from = chosen->names;
        keep(b);
        const point to{std::clamp(from.x, b.x0, b.x1), std::clamp(from.y, b.y0, b.y1)};
        // A label beside its segment needs no leader.
        const bool leader = std::abs(to.x - from.x) + std::abs(to.y - from.y) > 8;
        if (leader) {
            // Small boxes along the leader, so that a slanting one keeps
            // only the room it crosses.
            const double length = std::hypot(to.x - from.x, to.y - from.y);
            const auto pieces = static_cast<int>(std::ceil(length / 6));
            for (int k = 0; k < pieces; ++k) {
                const double f = (k + 0.5) / pieces;
                const double x = from.x + (to.x - from.x) * f, y = from.y + (to.y - from.y) * f;
                keep({x - 3.5, y - 3.5, x + 3.5, y + 3.5});
            }
        }
        labels.push_back({std::move(text), b, lw, lh, v.record, v.witness, leader, from, to});
    }
    return labels;
}

}  // namespace ferrow::explain::picture
