// ferrow-explain: the picture: a window of at most 64 x 64 cells chosen to
// hold the witness, drawn in local coordinates and labelled with the rows
// and columns of the input, under a title and above a legend of every mark
// it uses. Records on the same cells run side by side in lanes; segments cut
// by the window's edge end in an arrow, and the witness's name where they
// lead; labels are placed where they collide with nothing, or dropped.
// Marks on a cell keep off its corners, so that the deciding cell's colour
// shows there.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <unordered_map>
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
struct edge_note {
    int side;       // 0 top, 1 right, 2 bottom, 3 left
    double along;   // pixels along that edge, from the grid's corner
    std::string text;
    double x = 0, y = 0;  // placed, relative to the band of its side
};

}  // namespace

void write_svg(std::ostream& out, const explanation& e) { write_svg(out, make_scene(e, "<stdin>")); }

void write_svg(std::ostream& out, const scene& s) {
    const window w = window_of(s, most);
    const double size = w.rows <= 8 && w.cols <= 8 ? 40 : w.rows <= 16 && w.cols <= 16 ? 32 : 24;
    const auto is_witness = [&](std::size_t i) { return !s.witness.empty() && s.witness[i]; };
    const auto where = [](std::int64_t r, std::int64_t c) {
        return "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1);
    };

    // The records in the window, and the steps at which each is in it.
    std::vector<shown> items;
    bool stays = false;
    for (std::size_t i = 0; i < s.records->size(); ++i) {
        const segment g = locate(s.records->at(i));
        const std::int64_t steps = g.moves() ? (g.far_row - g.row) * g.dr + (g.far_col - g.col) * g.dc : 0;
        std::int64_t lo = 0, hi = steps;
        const auto keep = [&](std::int64_t start, std::int32_t step, std::int64_t first, std::int64_t count) {
            if (step == 0) {
                if (start < first || start >= first + count)
                    hi = -1;
                return;
            }
            const std::int64_t a = (first - start) * step, b = (first + count - 1 - start) * step;
            lo = std::max(lo, std::min(a, b));
            hi = std::min(hi, std::max(a, b));
        };
        keep(g.row, g.dr, w.row, w.rows);
        keep(g.col, g.dc, w.col, w.cols);
        if (lo <= hi) {
            items.push_back({i, g, lo, hi, steps, is_witness(i)});
            stays = stays || !g.moves();
        }
    }

    // Lanes: records along the same row or column that share a step, or
    // stay on the same cell, go side by side, each in the first lane free
    // there. Lane k lies k / 2 gaps to one side or the other.
    bool lanes = false;
    {
        const auto axis = [](const segment& g) { return g.dc != 0 ? 0 : g.dr != 0 ? 1 : 2; };
        const auto line = [&](const shown& v) { return axis(v.at) == 1 ? v.at.col : v.at.row; };
        const auto from = [&](const shown& v) {
            const std::int64_t a = axis(v.at) == 1 ? v.at.row + v.lo * v.at.dr : v.at.col + v.lo * v.at.dc;
            const std::int64_t b = axis(v.at) == 1 ? v.at.row + v.hi * v.at.dr : v.at.col + v.hi * v.at.dc;
            return std::pair{std::min(a, b), std::max(a, b)};
        };
        std::vector<std::size_t> order(items.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const shown &x = items[a], &y = items[b];
            return std::tuple{axis(x.at), line(x), from(x).first, x.record} <
                   std::tuple{axis(y.at), line(y), from(y).first, y.record};
        });
        std::vector<std::int64_t> ends;  // the last step's end in each lane of the current line
        for (std::size_t k = 0; k < order.size(); ++k) {
            shown& v = items[order[k]];
            if (k == 0 || axis(items[order[k - 1]].at) != axis(v.at) || line(items[order[k - 1]]) != line(v))
                ends.clear();
            const auto [a, b] = from(v);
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
            lanes = lanes || lane > 0;
        }
    }

    // Names at the edge: where cut witness records lead, and seeds outside.
    std::vector<edge_note> notes;
    bool cut = false;
    const double grid_w = static_cast<double>(w.cols) * size, grid_h = static_cast<double>(w.rows) * size;
    const auto side_of = [&](std::int64_t r, std::int64_t c) {
        return c >= w.col + w.cols ? 1 : c < w.col ? 3 : r < w.row ? 0 : 2;
    };
    const auto along = [&](int side, std::int64_t r, std::int64_t c) {
        const std::int64_t cr = std::clamp(r, w.row, w.row + w.rows - 1), cc = std::clamp(c, w.col, w.col + w.cols - 1);
        return side % 2 == 0 ? static_cast<double>(cc - w.col) * size + size / 2 : static_cast<double>(cr - w.row) * size + size / 2;
    };
    for (const shown& v : items) {
        for (const bool far : {false, true}) {
            if (far ? v.hi == v.steps : v.lo == 0)
                continue;
            cut = true;
            if (!v.witness)
                continue;
            const std::int64_t t = far ? v.steps : 0;
            const std::int64_t r = v.at.row + t * v.at.dr, c = v.at.col + t * v.at.dc;
            const int side = side_of(r, c);
            notes.push_back({side, along(side, r, c) + v.offset,
                             "record " + std::to_string(v.record + 1) + (far ? " leads to " : " starts at ") + where(r, c)});
        }
    }
    for (const cell c : s.seeds)
        if (!w.holds(c.row, c.col)) {
            const int side = side_of(c.row, c.col);
            notes.push_back({side, along(side, c.row, c.col), "seed at " + where(c.row, c.col)});
        }
    // Each side's notes in rows (top and bottom) or one column (left and
    // right), in order along the edge, each moved on until it meets none.
    double band[4] = {0, 0, 0, 0};
    {
        std::sort(notes.begin(), notes.end(), [](const edge_note& a, const edge_note& b) { return std::pair{a.side, a.along} < std::pair{b.side, b.along}; });
        std::vector<double> row_end;
        double next = -1e300;
        for (std::size_t k = 0; k < notes.size(); ++k) {
            edge_note& n = notes[k];
            if (k == 0 || notes[k - 1].side != n.side) {
                row_end.clear();
                next = -1e300;
            }
            const double width = width_of(n.text, 12) + 8;
            if (n.side % 2 == 1) {
                n.y = std::max(n.along - 8, next);
                next = n.y + 17;
                band[n.side] = std::max(band[n.side], width + 8);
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
                band[n.side] = std::max(band[n.side], static_cast<double>(row_end.size()) * 17 + 4);
            }
        }
    }

    // The layout, from the top: title, top notes, column numbers, arrows,
    // grid, arrows, bottom notes, legend; from the left: notes, row numbers,
    // arrows, grid, arrows, notes.
    const std::string subtitle = s.file + ": rows " + std::to_string(w.row + 1) + " to " + std::to_string(w.row + w.rows) +
                                 " and columns " + std::to_string(w.col + 1) + " to " + std::to_string(w.col + w.cols) +
                                 " of the grid of " + std::to_string(s.rows) + " x " + std::to_string(s.cols);
    const double numbers = width_of(std::to_string(std::max(w.row + w.rows, w.col + w.cols)), 11) + 6;
    const double gx = std::round(pad + band[3] + numbers + zone), gy = std::round(pad + 44 + band[0] + numbers + zone);
    const auto x_of = [&](std::int64_t c) { return gx + static_cast<double>(c - w.col) * size; };
    const auto y_of = [&](std::int64_t r) { return gy + static_cast<double>(r - w.row) * size; };

    // Legend entries: only the marks drawn.
    enum mark { m_segment, m_witness, m_stay, m_inner, m_deciding, m_outline, m_forced, m_lanes, m_cut, m_label, m_count };
    bool used[m_count] = {};
    used[m_segment] = std::any_of(items.begin(), items.end(), [](const shown& v) { return !v.witness; });
    used[m_witness] = std::any_of(items.begin(), items.end(), [](const shown& v) { return v.witness; });
    used[m_stay] = stays;
    used[m_deciding] = s.deciding && w.holds(s.deciding->row, s.deciding->col);
    used[m_outline] = std::any_of(s.witness_cells.begin(), s.witness_cells.end(), [&](cell c) { return w.holds(c.row, c.col); });
    used[m_forced] = std::any_of(s.forced.begin(), s.forced.end(), [&](cell c) { return w.holds(c.row, c.col); });
    used[m_lanes] = lanes;
    used[m_cut] = cut || !notes.empty();
    used[m_inner] = std::any_of(items.begin(), items.end(), [](const shown& v) { return v.at.inner > 0; });
    used[m_label] = !items.empty();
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
    std::vector<int> legend;
    for (int m = 0; m < m_count; ++m)
        if (used[m])
            legend.push_back(m);
    const double entry_w = 330, entry_h = 24;
    const double content_w = band[3] + numbers + zone + grid_w + zone + band[1];
    const double width = std::max({content_w, width_of(s.title, 15) * 1.08, width_of(subtitle, 12), entry_w * 2}) + 2 * pad;
    const auto per_row = std::max<std::size_t>(1, static_cast<std::size_t>((width - 2 * pad) / entry_w));
    const double legend_y = gy + grid_h + zone + band[2] + 16;
    const double height = legend_y + static_cast<double>((legend.size() + per_row - 1) / per_row) * entry_h + pad;

    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(width) << "\" height=\"" << num(height)
        << "\" viewBox=\"0 0 " << num(width) << ' ' << num(height) << "\">\n"
        << "<title>" << escaped(s.title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << num(pad) << "\" y=\"" << num(pad + 16) << "\" " << font << " font-size=\"15\" font-weight=\"bold\" fill=\""
        << text_colour << "\">" << escaped(s.title) << "</text>\n"
        << "<text x=\"" << num(pad) << "\" y=\"" << num(pad + 36) << "\" " << font << " font-size=\"12\" fill=\"#333333\">"
        << escaped(subtitle) << "</text>\n";

    const auto cell_rect = [&](std::int64_t r, std::int64_t c, const char* colour, const char* extra) {
        out << "<rect " << extra << "x=\"" << num(x_of(c)) << "\" y=\"" << num(y_of(r)) << "\" width=\"" << num(size)
            << "\" height=\"" << num(size) << "\" fill=\"" << colour << "\"/>\n";
    };
    // Inner cells, shaded; a segment that stays on its start cell has that
    // one inner cell. Then the deciding cell in its own colour.
    for (const shown& v : items) {
        if (v.at.inner == 0)
            continue;
        if (!v.at.moves()) {
            cell_rect(v.at.row, v.at.col, inner_colour, "");
            continue;
        }
        for (std::int64_t t = std::max<std::int64_t>(v.lo, 1); t <= std::min(v.hi, v.at.inner); ++t)
            cell_rect(v.at.row + t * v.at.dr, v.at.col + t * v.at.dc, inner_colour, "");
    }
    if (used[m_deciding])
        cell_rect(s.deciding->row, s.deciding->col, deciding_colour, "id=\"deciding\" ");
    // The grid, and the rows and columns of the input on the margins.
    out << "<g stroke=\"" << grid_colour << "\" stroke-width=\"1\">";
    for (std::int64_t r = 0; r <= w.rows; ++r)
        out << "<line x1=\"" << num(gx) << "\" y1=\"" << num(y_of(w.row + r)) << "\" x2=\"" << num(gx + grid_w) << "\" y2=\""
            << num(y_of(w.row + r)) << "\"/>";
    for (std::int64_t c = 0; c <= w.cols; ++c)
        out << "<line x1=\"" << num(x_of(w.col + c)) << "\" y1=\"" << num(gy) << "\" x2=\"" << num(x_of(w.col + c))
            << "\" y2=\"" << num(gy + grid_h) << "\"/>";
    out << "</g>\n<g " << font << " font-size=\"11\" fill=\"#333333\">";
    for (std::int64_t r = w.row; r < w.row + w.rows; ++r)
        out << "<text x=\"" << num(gx - zone) << "\" y=\"" << num(y_of(r) + size / 2 + 4) << "\" text-anchor=\"end\">" << r + 1
            << "</text>";
    for (std::int64_t c = w.col; c < w.col + w.cols; ++c)
        out << "<text transform=\"translate(" << num(x_of(c) + size / 2 + 4) << ' ' << num(gy - zone - 3)
            << ") rotate(-90)\">" << c + 1 << "</text>";
    out << "</g>\n";

    // What labels must not cover: the deciding cell, every segment, end
    // dot and ring.
    box_index taken(size);
    if (used[m_deciding])
        taken.add({x_of(s.deciding->col), y_of(s.deciding->row), x_of(s.deciding->col) + size, y_of(s.deciding->row) + size});
    const auto px = [&](const shown& v, std::int64_t t) { return x_of(v.at.col + t * v.at.dc) + size / 2 + (v.at.dr != 0 ? v.offset : 0); };
    const auto py = [&](const shown& v, std::int64_t t) { return y_of(v.at.row + t * v.at.dr) + size / 2 + (v.at.dr == 0 ? v.offset : 0); };

    // The witness's cells, outlined.
    for (const cell c : s.witness_cells)
        if (w.holds(c.row, c.col))
            out << "<rect x=\"" << num(x_of(c.col) + 3) << "\" y=\"" << num(y_of(c.row) + 3) << "\" width=\"" << num(size - 6)
                << "\" height=\"" << num(size - 6) << "\" fill=\"none\" stroke=\"" << outline_colour << "\" stroke-width=\"2\"/>\n";
    // Segments: the others first, the witness over them.
    std::stable_sort(items.begin(), items.end(), [](const shown& a, const shown& b) { return a.witness < b.witness; });
    for (const shown& v : items) {
        const char* colour = v.witness ? witness_colour : plain_colour;
        // A viewer that shows titles names the record, its place and items.
        out << "<g stroke=\"" << colour << "\" fill=\"" << colour << "\"><title>record " << v.record + 1 << ", "
            << escaped(place_of(s, v.record)) << ": " << escaped(items_of(s, v.record)) << "</title>";
        const double x0 = px(v, v.lo), y0 = py(v, v.lo), x1 = px(v, v.hi), y1 = py(v, v.hi);
        if (v.at.moves()) {
            // Cut ends run on to the edge and end in an arrow beyond it.
            const double reach = size / 2 + 2;
            const double ax0 = v.lo > 0 ? x0 - v.at.dc * reach : x0, ay0 = v.lo > 0 ? y0 - v.at.dr * reach : y0;
            const double ax1 = v.hi < v.steps ? x1 + v.at.dc * reach : x1, ay1 = v.hi < v.steps ? y1 + v.at.dr * reach : y1;
            out << "<line x1=\"" << num(ax0) << "\" y1=\"" << num(ay0) << "\" x2=\"" << num(ax1) << "\" y2=\"" << num(ay1)
                << "\" stroke-width=\"" << (v.witness ? 3 : 2) << "\"/>";
            taken.add({std::min(x0, x1) - 2, std::min(y0, y1) - 2, std::max(x0, x1) + 2, std::max(y0, y1) + 2});
            const auto arrow = [&](double x, double y, int dx, int dy) {
                const double bx = x + dx * 2, by = y + dy * 2;
                taken.add({x + dx * 6 - 6, y + dy * 6 - 6, x + dx * 6 + 6, y + dy * 6 + 6});
                out << "<path stroke=\"none\" d=\"M" << num(x + dx * 10) << ' ' << num(y + dy * 10) << " L"
                    << num(bx + dy * 5) << ' ' << num(by + dx * 5) << " L" << num(bx - dy * 5) << ' ' << num(by - dx * 5) << "Z\"/>";
            };
            if (v.lo > 0)
                arrow(ax0, ay0, -v.at.dc, -v.at.dr);
            if (v.hi < v.steps)
                arrow(ax1, ay1, v.at.dc, v.at.dr);
        } else {
            // A record that stays: a small diamond on its cell.
            out << "<path stroke=\"none\" d=\"M" << num(x0) << ' ' << num(y0 - 6) << " L" << num(x0 + 6) << ' ' << num(y0) << " L"
                << num(x0) << ' ' << num(y0 + 6) << " L" << num(x0 - 6) << ' ' << num(y0) << "Z\"/>";
            taken.add({x0 - 6, y0 - 6, x0 + 6, y0 + 6});
        }
        for (const std::int64_t t : {std::int64_t{0}, v.steps})
            if (v.at.moves() && t >= v.lo && t <= v.hi) {
                out << "<circle cx=\"" << num(px(v, t)) << "\" cy=\"" << num(py(v, t)) << "\" r=\"3.5\"/>";
                taken.add({px(v, t) - 4, py(v, t) - 4, px(v, t) + 4, py(v, t) + 4});
            }
        out << "</g>\n";
    }
    // Forced ends, ringed over the end dots.
    for (const cell c : s.forced)
        if (w.holds(c.row, c.col)) {
            const double cx = x_of(c.col) + size / 2, cy = y_of(c.row) + size / 2, r = size / 2 - 5;
            out << "<circle cx=\"" << num(cx) << "\" cy=\"" << num(cy) << "\" r=\"" << num(r) << "\" fill=\"none\" stroke=\""
                << forced_colour << "\" stroke-width=\"2.5\"/>\n";
            taken.add({cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1});
        }

    // Labels, the witness's first: at the cells nearest the middle of what
    // shows, beside the segment, inside the grid and the arrows' zone around
    // it; the first free place, or
    // none. Time: the candidate places times the boxes near each.
    std::stable_sort(items.begin(), items.end(), [](const shown& a, const shown& b) { return a.witness > b.witness; });
    const box inside{gx - zone, gy - zone, gx + grid_w + zone, gy + grid_h + zone};
    for (const shown& v : items) {
        const std::string text = std::to_string(v.record + 1);
        const double lw = width_of(text, 11) + 6, lh = 14;
        const std::int64_t mid = v.lo + (v.hi - v.lo) / 2;
        // Places beside the line first, then, for the witness, further out,
        // where a leader line joins the label to its segment.
        struct place {
            box at;
            double x, y;  // the point of the segment it names
        };
        std::vector<place> places;
        for (double d = 5; d < (v.witness ? 50 : 6); d += lh + 1)
            for (std::int64_t k = 0; k < 48 && places.size() < 384; ++k) {
                const std::int64_t t = mid + (k % 2 == 0 ? k / 2 : -(k + 1) / 2);
                if (t < v.lo || t > v.hi)
                    continue;
                const double x = px(v, t), y = py(v, t);
                if (v.at.dr == 0) {  // across, or staying: above, then below
                    const double dx = v.at.moves() ? -lw / 2 : 7;
                    places.push_back({{x + dx, y - d - lh, x + dx + lw, y - d}, x, y});
                    places.push_back({{x + dx, y + d, x + dx + lw, y + d + lh}, x, y});
                } else {  // down or up: left, then right
                    places.push_back({{x - d - lw, y - lh / 2, x - d, y + lh / 2}, x, y});
                    places.push_back({{x + d, y - lh / 2, x + d + lw, y + lh / 2}, x, y});
                }
            }
        for (const place& p : places) {
            const box& b = p.at;
            if (b.x0 < inside.x0 || b.y0 < inside.y0 || b.x1 > inside.x1 || b.y1 > inside.y1 || !taken.free(b))
                continue;
            taken.add(b);
            const char* colour = v.witness ? witness_colour : plain_colour;
            out << "<g class=\"label\">";
            // The leader, from the segment to the label's nearest side.
            const double lx = std::clamp(p.x, b.x0, b.x1), ly = std::clamp(p.y, b.y0, b.y1);
            if (std::abs(lx - p.x) + std::abs(ly - p.y) > 8) {
                out << "<line x1=\"" << num(p.x) << "\" y1=\"" << num(p.y) << "\" x2=\"" << num(lx) << "\" y2=\"" << num(ly)
                    << "\" stroke=\"" << colour << "\" stroke-width=\"1.5\" stroke-dasharray=\"2 2\"/>";
                taken.add({std::min(p.x, lx) - 1, std::min(p.y, ly) - 1, std::max(p.x, lx) + 1, std::max(p.y, ly) + 1});
            }
            out << "<rect class=\"label\" x=\"" << num(b.x0) << "\" y=\"" << num(b.y0) << "\" width=\"" << num(lw)
                << "\" height=\"" << num(lh) << "\" rx=\"2\" fill=\"white\" stroke=\"" << colour
                << "\" stroke-width=\"1\"/><text x=\"" << num(b.x0 + lw / 2) << "\" y=\"" << num(b.y1 - 3.5) << "\" " << font
                << " font-size=\"11\" text-anchor=\"middle\" fill=\"" << text_colour << "\">" << text << "</text></g>\n";
            break;
        }
    }

    // Notes in the bands outside the numbers.
    for (const edge_note& n : notes) {
        double x = 0, y = 0;
        const char* anchor = "start";
        if (n.side == 0) {
            x = gx + n.x;
            y = pad + 44 + band[0] - 4 - n.y;
        } else if (n.side == 2) {
            x = gx + n.x;
            y = gy + grid_h + zone + 13 + n.y;
        } else if (n.side == 1) {
            x = gx + grid_w + zone + 8;
            y = gy + n.y + 13;
        } else {
            x = gx - zone - numbers - 8;
            y = gy + n.y + 13;
            anchor = "end";
        }
        out << "<text x=\"" << num(x) << "\" y=\"" << num(y) << "\" " << font << " font-size=\"12\" text-anchor=\"" << anchor
            << "\" fill=\"" << text_colour << "\">" << escaped(n.text) << "</text>\n";
    }

    // The legend: a sample of each mark and what it means.
    for (std::size_t k = 0; k < legend.size(); ++k) {
        const double x = pad + static_cast<double>(k % per_row) * entry_w, y = legend_y + static_cast<double>(k / per_row) * entry_h;
        const double cx = x + 14, cy = y + 8;
        out << "<g>";
        switch (legend[k]) {
        case m_segment:
        case m_witness: {
            const char* colour = legend[k] == m_witness ? witness_colour : plain_colour;
            out << "<line x1=\"" << num(cx - 12) << "\" y1=\"" << num(cy) << "\" x2=\"" << num(cx + 12) << "\" y2=\"" << num(cy)
                << "\" stroke=\"" << colour << "\" stroke-width=\"" << (legend[k] == m_witness ? 3 : 2) << "\"/><circle cx=\""
                << num(cx - 12) << "\" cy=\"" << num(cy) << "\" r=\"3.5\" fill=\"" << colour << "\"/><circle cx=\"" << num(cx + 12)
                << "\" cy=\"" << num(cy) << "\" r=\"3.5\" fill=\"" << colour << "\"/>";
            break;
        }
        case m_stay:
            out << "<path fill=\"" << plain_colour << "\" d=\"M" << num(cx) << ' ' << num(cy - 6) << " L" << num(cx + 6) << ' '
                << num(cy) << " L" << num(cx) << ' ' << num(cy + 6) << " L" << num(cx - 6) << ' ' << num(cy) << "Z\"/>";
            break;
        case m_inner:
        case m_deciding:
            out << "<rect x=\"" << num(cx - 8) << "\" y=\"" << num(cy - 8) << "\" width=\"16\" height=\"16\" fill=\""
                << (legend[k] == m_inner ? inner_colour : deciding_colour) << "\" stroke=\"" << grid_colour << "\"/>";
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
                << "\" stroke=\"" << plain_colour << "\" stroke-width=\"2\"/><path fill=\"" << plain_colour << "\" d=\"M"
                << num(cx + 12) << ' ' << num(cy) << " L" << num(cx + 4) << ' ' << num(cy - 5) << " L" << num(cx + 4) << ' '
                << num(cy + 5) << "Z\"/>";
            break;
        case m_label:
            out << "<rect x=\"" << num(cx - 10) << "\" y=\"" << num(cy - 7) << "\" width=\"20\" height=\"14\" rx=\"2\" fill=\"white\" stroke=\""
                << plain_colour << "\"/><text x=\"" << num(cx) << "\" y=\"" << num(cy + 3.5) << "\" " << font
                << " font-size=\"11\" text-anchor=\"middle\" fill=\"" << text_colour << "\">7</text>";
            break;
        default:
            break;
        }
        out << "<text x=\"" << num(x + 34) << "\" y=\"" << num(cy + 4) << "\" " << font << " font-size=\"12\" fill=\"" << text_colour
            << "\">" << legend_text[legend[k]] << "</text></g>\n";
    }
    out << "</svg>\n";
}

}  // namespace ferrow::explain
