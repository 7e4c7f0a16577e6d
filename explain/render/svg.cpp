// ferrow-explain: the picture: a window of at most 64 x 64 cells chosen to
// hold the witness, drawn in local coordinates and labelled with the rows
// and columns of the input, under a title and above a legend of every mark
// it uses. Records on the same cells run side by side in lanes; segments cut
// by the window's edge end in an arrow, and the witness's name where they
// lead; labels are placed where they collide with nothing, or dropped.
// Marks on a cell keep off its corners, so that the deciding cell's colour
// shows there.
// Where each mark goes is worked out in svg_layout.cpp; this file writes
// the markup, layer by layer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "escape.h"
#include "palette.h"
#include "reading.h"
#include "render.h"
#include "scene.h"
#include "svg_layout.h"
#include "words.h"

namespace ferrow::explain {

namespace {

using namespace picture;

const char* const font = "font-family=\"DejaVu Sans, Verdana, sans-serif\"";

// A number as the markup writes it: one decimal, none when it is 0.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s;
}

// The phrase book's name of each mark in the legend.
constexpr legend_mark legend_name[m_count] = {
    legend_mark::segment, legend_mark::witness, legend_mark::stay,    legend_mark::inner, legend_mark::deciding, legend_mark::outline,
    legend_mark::forced,  legend_mark::forcing, legend_mark::fullest, legend_mark::lanes, legend_mark::cut,      legend_mark::label,
};

// The svg element, sized to the layout, with its title and a white ground;
// then the picture's title, subtitle and captions.
void draw_title(std::ostream& out, const scene& s, const layout& l, const std::vector<std::string>& captions) {
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(l.width) << "\" height=\"" << num(l.height)
        << "\" viewBox=\"0 0 " << num(l.width) << ' ' << num(l.height) << "\">\n"
        << "<title>" << xml_escaped(s.title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"" << palette::ground << "\"/>\n"
        << "<text x=\"" << num(pad) << "\" y=\"" << num(pad + 16) << "\" " << font << " font-size=\"15\" font-weight=\"bold\" fill=\""
        << palette::ink << "\">" << xml_escaped(s.title) << "</text>\n"
        << "<text x=\"" << num(pad) << "\" y=\"" << num(pad + 36) << "\" " << font << " font-size=\"12\" fill=\"" << palette::grey_ink << "\">"
        << xml_escaped(l.subtitle) << "</text>\n";
    for (std::size_t k = 0; k < captions.size(); ++k)
        out << "<text class=\"caption\" x=\"" << num(pad) << "\" y=\"" << num(pad + 36 + static_cast<double>(k + 1) * line_h) << "\" "
            << font << " font-size=\"12\" fill=\"" << palette::grey_ink << "\">" << xml_escaped(captions[k]) << "</text>\n";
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
            draw_cell(out, v.at.row, v.at.col, palette::inner, "", l);
            continue;
        }
        for (std::int64_t t = std::max<std::int64_t>(v.lo, 1); t <= std::min(v.hi, v.at.inner); ++t)
            draw_cell(out, v.at.row + t * v.at.dr, v.at.col + t * v.at.dc, palette::inner, "", l);
    }
    if (deciding_in(s, l.w))
        draw_cell(out, s.deciding->row, s.deciding->col, palette::deciding, "id=\"deciding\" ", l);
}

// The grid's lines, and the rows and columns of the input on its margins.
void draw_grid(std::ostream& out, const layout& l) {
    const window& w = l.w;
    out << "<g stroke=\"" << palette::picture_grid << "\" stroke-width=\"1\">";
    for (std::int64_t r = 0; r <= w.rows; ++r)
        out << "<line x1=\"" << num(l.gx) << "\" y1=\"" << num(l.y_of(w.row + r)) << "\" x2=\"" << num(l.gx + l.grid_w) << "\" y2=\""
            << num(l.y_of(w.row + r)) << "\"/>";
    for (std::int64_t c = 0; c <= w.cols; ++c)
        out << "<line x1=\"" << num(l.x_of(w.col + c)) << "\" y1=\"" << num(l.gy) << "\" x2=\"" << num(l.x_of(w.col + c))
            << "\" y2=\"" << num(l.gy + l.grid_h) << "\"/>";
    out << "</g>\n<g " << font << " font-size=\"11\" fill=\"" << palette::grey_ink << "\">";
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
                << "\" height=\"" << num(l.size - 6) << "\" fill=\"none\" stroke=\"" << palette::outline << "\" stroke-width=\"2\"/>\n";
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
// first, the witness over them; the diamonds over every line, which would
// hide them.
void draw_records(std::ostream& out, const scene& s, const std::vector<shown>& items, const layout& l) {
    std::vector<shown> in_order = ordered(items, false);
    std::stable_partition(in_order.begin(), in_order.end(), [](const shown& v) { return v.at.moves(); });
    for (const shown& v : in_order) {
        const char* colour = v.witness ? palette::witness : palette::plain;
        // A viewer that shows titles names the record, its place and items.
        out << "<g stroke=\"" << colour << "\" fill=\"" << colour << "\"><title>" << record_words(v.record) << ", "
            << xml_escaped(place_of(s, v.record)) << ": " << xml_escaped(items_of(s, v.record));
        if (v.hidden > 0)
            out << more_here_words(v.hidden);
        out << "</title>";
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
                << palette::forced << "\" stroke-width=\"2.5\"/>\n";
        }
}

// The arrowheads of the forcing chains, in forcing order, each titled with
// its step.
void draw_arrowheads(std::ostream& out, const scene& s, const std::vector<arrowhead>& heads) {
    for (const arrowhead& h : heads) {
        const double x = h.at.x, y = h.at.y;
        out << "<g class=\"forcing\"><title>" << xml_escaped(forcing_step_words(h.step, h.m, *s.records)) << "</title><path fill=\""
            << palette::witness << "\" stroke=\"" << palette::ground << "\" stroke-width=\"1\" d=\"M" << num(x + h.dx * 6) << ' '
            << num(y + h.dy * 6) << " L" << num(x - h.dx * 5 + h.dy * 6) << ' ' << num(y - h.dy * 5 + h.dx * 6) << " L"
            << num(x - h.dx * 5 - h.dy * 6) << ' ' << num(y - h.dy * 5 - h.dx * 6) << "Z\"/></g>\n";
    }
}

// For Yes, each cell of the fullest group in the window, framed: one
// element a cell, in a group whose id names them. Time and size: linear in
// the group's cells.
void draw_fullest(std::ostream& out, const scene& s, const layout& l) {
    if (!fullest_in(s, l.w))
        return;
    out << "<g id=\"fullest\" fill=\"none\" stroke=\"" << palette::outline << "\" stroke-width=\"3\" stroke-dasharray=\"4 2\">\n";
    for (const cell c : s.fullest_cells)
        if (l.w.holds(c.row, c.col))
            out << "<rect x=\"" << num(l.x_of(c.col) + 2) << "\" y=\"" << num(l.y_of(c.row) + 2) << "\" width=\"" << num(l.size - 4)
                << "\" height=\"" << num(l.size - 4) << "\"/>\n";
    out << "</g>\n";
}

// The labels placed: each its leader, if any, then its box and number.
void draw_labels(std::ostream& out, const std::vector<label>& labels) {
    for (const label& a : labels) {
        const char* colour = a.witness ? palette::witness : palette::plain;
        out << "<g class=\"label\">";
        if (a.leader)
            out << "<line x1=\"" << num(a.from.x) << "\" y1=\"" << num(a.from.y) << "\" x2=\"" << num(a.to.x) << "\" y2=\""
                << num(a.to.y) << "\" stroke=\"" << colour << "\" stroke-width=\"1.5\" stroke-dasharray=\"2 2\"/>";
        out << "<rect class=\"label\" x=\"" << num(a.at.x0) << "\" y=\"" << num(a.at.y0) << "\" width=\"" << num(a.w) << "\" height=\""
            << num(a.h) << "\" rx=\"2\" fill=\"" << palette::ground << "\" stroke=\"" << colour << "\" stroke-width=\"1\"/><text x=\""
            << num(a.at.x0 + a.w / 2) << "\" y=\"" << num(a.at.y1 - 3.5) << "\" " << font
            << " font-size=\"11\" text-anchor=\"middle\" fill=\"" << palette::ink << "\">" << a.text << "</text></g>\n";
    }
}

// The notes, in the bands outside the numbers: above and below the grid
// from its left edge, right of it from its top, and left of it, ending
// there.
void draw_notes(std::ostream& out, const std::vector<edge_note>& notes, const layout& l) {
    for (const edge_note& n : notes) {
        double x = 0, y = 0;
        const char* anchor = "start";
        if (n.side == 0) {
            x = l.gx + n.x;
            y = l.top + l.band[0] - 4 - n.y;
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
            << "\" fill=\"" << palette::ink << "\">" << xml_escaped(n.text) << "</text>\n";
    }
}

// A sample of mark m about (cx, cy), as the legend shows it.
void draw_sample(std::ostream& out, mark m, double cx, double cy) {
    switch (m) {
    case m_segment:
    case m_witness: {
        const char* colour = m == m_witness ? palette::witness : palette::plain;
        out << "<line x1=\"" << num(cx - 12) << "\" y1=\"" << num(cy) << "\" x2=\"" << num(cx + 12) << "\" y2=\"" << num(cy)
            << "\" stroke=\"" << colour << "\" stroke-width=\"" << (m == m_witness ? 3 : 2) << "\"/><circle cx=\"" << num(cx - 12)
            << "\" cy=\"" << num(cy) << "\" r=\"3.5\" fill=\"" << colour << "\"/><circle cx=\"" << num(cx + 12) << "\" cy=\""
            << num(cy) << "\" r=\"3.5\" fill=\"" << colour << "\"/>";
        break;
    }
    case m_stay:
        out << "<path fill=\"" << palette::plain << "\" d=\"";
        draw_diamond(out, cx, cy);
        out << "\"/>";
        break;
    case m_inner:
    case m_deciding:
        out << "<rect x=\"" << num(cx - 8) << "\" y=\"" << num(cy - 8) << "\" width=\"16\" height=\"16\" fill=\""
            << (m == m_inner ? palette::inner : palette::deciding) << "\" stroke=\"" << palette::picture_grid << "\"/>";
        break;
    case m_outline:
        out << "<rect x=\"" << num(cx - 8) << "\" y=\"" << num(cy - 8) << "\" width=\"16\" height=\"16\" fill=\"none\" stroke=\""
            << palette::outline << "\" stroke-width=\"2\"/>";
        break;
    case m_forced:
        out << "<circle cx=\"" << num(cx) << "\" cy=\"" << num(cy) << "\" r=\"7\" fill=\"none\" stroke=\"" << palette::forced
            << "\" stroke-width=\"2.5\"/>";
        break;
    case m_forcing:
        out << "<line x1=\"" << num(cx - 12) << "\" y1=\"" << num(cy) << "\" x2=\"" << num(cx + 12) << "\" y2=\"" << num(cy)
            << "\" stroke=\"" << palette::witness << "\" stroke-width=\"3\"/><path fill=\"" << palette::witness << "\" stroke=\""
            << palette::ground << "\" d=\"M" << num(cx + 6) << ' ' << num(cy) << " L" << num(cx - 5) << ' ' << num(cy - 6) << " L"
            << num(cx - 5) << ' ' << num(cy + 6) << "Z\"/>";
        break;
    case m_fullest:
        out << "<rect x=\"" << num(cx - 8) << "\" y=\"" << num(cy - 8) << "\" width=\"16\" height=\"16\" fill=\"none\" stroke=\""
            << palette::outline << "\" stroke-width=\"3\" stroke-dasharray=\"4 2\"/>";
        break;
    case m_lanes:
        for (const double d : {-lane_gap, 0.0, lane_gap})
            out << "<line x1=\"" << num(cx - 12) << "\" y1=\"" << num(cy + d) << "\" x2=\"" << num(cx + 12) << "\" y2=\""
                << num(cy + d) << "\" stroke=\"" << palette::plain << "\" stroke-width=\"2\"/>";
        break;
    case m_cut:
        out << "<line x1=\"" << num(cx - 12) << "\" y1=\"" << num(cy) << "\" x2=\"" << num(cx + 4) << "\" y2=\"" << num(cy)
            << "\" stroke=\"" << palette::plain << "\" stroke-width=\"2\"/><path fill=\"" << palette::plain << "\" d=\"M" << num(cx + 12)
            << ' ' << num(cy) << " L" << num(cx + 4) << ' ' << num(cy - 5) << " L" << num(cx + 4) << ' ' << num(cy + 5) << "Z\"/>";
        break;
    case m_label:
        out << "<rect x=\"" << num(cx - 10) << "\" y=\"" << num(cy - 7) << "\" width=\"20\" height=\"14\" rx=\"2\" fill=\"" << palette::ground << "\" stroke=\""
            << palette::plain << "\"/><text x=\"" << num(cx) << "\" y=\"" << num(cy + 3.5) << "\" " << font
            << " font-size=\"11\" text-anchor=\"middle\" fill=\"" << palette::ink << "\">7</text>";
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
        out << "<text x=\"" << num(x + 34) << "\" y=\"" << num(cy + 4) << "\" " << font << " font-size=\"12\" fill=\"" << palette::ink
            << "\">" << legend_words(legend_name[legend[k]]) << "</text></g>\n";
    }
}

// What the picture shows, under its subtitle: how many records are
// labelled, the witness's and the others (those drawn under another
// counted), naming the witness's left without; for Yes first the fullest
// group. Time: linear in the records shown.
std::vector<std::string> captions_of(const scene& s, const std::vector<shown>& items, const std::vector<label>& labels) {
    std::vector<std::string> captions;
    if (s.fullest)
        captions.push_back(fullest_words(*s.fullest, true));
    std::unordered_set<std::size_t> named;
    for (const label& a : labels)
        named.insert(a.record);
    std::size_t witness = 0, witness_labelled = 0, others = 0, others_labelled = 0;
    std::vector<std::size_t> left_out;
    for (const shown& v : items) {
        const bool labelled = named.contains(v.record);
        if (v.witness) {
            ++witness;
            witness_labelled += labelled ? 1 : 0;
            if (!labelled)
                left_out.push_back(v.record);
        } else {
            others += 1 + v.hidden;
            others_labelled += labelled ? 1 : 0;
        }
    }
    captions.push_back(labelled_words(witness_labelled, witness, others_labelled, others, left_out));
    return captions;
}

}  // namespace

void write_svg(std::ostream& out, const explanation& e) { write_svg(out, make_scene(e, "<stdin>")); }

// The steps: what shows and where, then the layers from the bottom up.
void write_svg(std::ostream& out, const scene& s) {
    const window w = window_of(s, most);
    const double size = cell_size(w);
    const std::vector<shown> items = drawn(s, w, size);
    const placed_notes notes = place_notes(edge_notes(s, w, items, size));
    const std::vector<mark> legend = legend_of(s, w, items, !notes.notes.empty());
    layout l = layout_of(s, w, size, notes.band, s.fullest ? 2 : 1, legend.size());
    const std::vector<arrowhead> heads = arrowheads_of(s, items, l);
    const std::vector<label> labels = place_labels(s, items, marks_of(s, items, heads, l), l);
    const std::vector<std::string> captions = captions_of(s, items, labels);
    for (const std::string& c : captions)
        l.width = std::max(l.width, width_of(c, 12) + 2 * pad);

    draw_title(out, s, l, captions);
    draw_cells(out, s, items, l);
    draw_grid(out, l);
    draw_outlines(out, s, l);
    draw_fullest(out, s, l);
    draw_records(out, s, items, l);
    draw_arrowheads(out, s, heads);
    draw_forced(out, s, l);
    draw_labels(out, labels);
    draw_notes(out, notes.notes, l);
    draw_legend(out, legend, l);
    out << "</svg>\n";
}

}  // namespace ferrow::explain
