// ferrow-explain: where the picture's marks go: the records in its window,
// their lanes, the names at its edges, the legend's marks, the layout in
// pixels, and the labels placed where they meet nothing. No markup here:
// svg.cpp draws from these.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scene.h"
#include "segment.h"

namespace ferrow::explain::picture {

constexpr std::int64_t most = 64;  // cells a side
constexpr double pad = 12;         // around everything
constexpr double zone = 14;        // between the grid and its numbers, for the edge arrows
constexpr double lane_gap = 5;     // between records side by side
constexpr double entry_w = 330, entry_h = 24;  // a legend entry's box
constexpr double line_h = 18;      // a caption's line, under the subtitle

// Text widths, estimated from the font size: wide enough for digits and
// most letters of a sans-serif face.
double width_of(const std::string& text, double font_size);

// A box in pixels; boxes that only touch do not meet.
struct box {
    double x0, y0, x1, y1;
    bool meets(const box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};

// Boxes kept in square buckets of `side` pixels, so that asking whether a
// new box is free looks only at its neighbours, up to the first it meets.
// Time: the buckets a box covers, times the boxes in each.
class box_index {
public:
    explicit box_index(double side) : side_(side) {}
    bool free(const box& b) const {
        bool clear = true;
        each(b, [&](std::uint64_t key) {
            const auto found = buckets_.find(key);
            if (clear && found != buckets_.end())
                for (const std::uint32_t i : found->second)
                    if (all_[i].meets(b)) {
                        clear = false;
                        break;
                    }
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
    bool deciding = false;  // the headline's record
    double offset = 0;
    std::size_t hidden = 0;  // records drawn exactly under this one, left out
};

// A name at the window's edge: where something beyond it lies.
struct edge_note {
    int side;       // 0 top, 1 right, 2 bottom, 3 left
    double along;   // pixels along that edge, from the grid's corner
    std::string text;
    double x = 0, y = 0;  // placed, relative to the band of its side
};

// Pixels a cell's side: larger in smaller windows, where there is room for
// cells that a person reads at 100 %.
double cell_size(const window& w);

// The records drawn in w (at most `most` cells a side), in input order,
// each with the steps at which it is in w and its lane. Records along the
// same row or column that share a step, or stay on the same cell, go side
// by side, each in the first lane free there; lane k lies k / 2 gaps to one
// side or the other, within the cell. A record that would be drawn exactly
// where an earlier one is, in the same lane (more records on the same
// cells than a cell has lanes), is left out and counted on the one kept,
// unless it belongs to the witness: a million records on one cell draw as
// a few. The records in w are taken
// in lane order by a counting sort on their line and first place, which
// the window bounds, and only the records kept are held whole. Time:
// linear in the records, plus O(log n) for each of the n in w to take its
// lane; memory some 18 bytes for each record in w (in the checker's pool),
// and the records kept.
std::vector<shown> drawn(const scene& s, const window& w, double size);

// Names at the edges, not yet placed: where each cut witness record starts
// or leads, beside its lane, and every seed outside w. Time: linear in the
// records shown and the seeds.
std::vector<edge_note> edge_notes(const scene& s, const window& w, const std::vector<shown>& items, double size);

// The notes placed, in order along each side, and how deep each side's band
// of them is: 0 top, 1 right, 2 bottom, 3 left.
struct placed_notes {
    std::vector<edge_note> notes;
    std::array<double, 4> band{};
};

// Each side's notes in rows (top and bottom) or one column (left and
// right), in order along the edge, each moved on until it meets none.
// Time: O(n log n) for the sort, plus the rows tried per note.
placed_notes place_notes(std::vector<edge_note> notes);

// The marks a legend can show, in its order.
enum mark { m_segment, m_witness, m_stay, m_inner, m_deciding, m_outline, m_forced, m_forcing, m_fullest, m_lanes, m_cut, m_label, m_count };

// Whether the deciding cell is in w.
bool deciding_in(const scene& s, const window& w);

// The legend's entries: only the marks the picture draws, in the legend's
// order. Time: linear in the records shown and the witness's cells.
std::vector<mark> legend_of(const scene& s, const window& w, const std::vector<shown>& items, bool notes);

// Whether a cell of the fullest group, for Yes, is in w.
bool fullest_in(const scene& s, const window& w);

// Where everything goes. From the top: title, subtitle, captions, top notes, column numbers,
// arrows' zone, grid, arrows' zone, bottom notes, legend; from the left:
// notes, row numbers, arrows' zone, grid, arrows' zone, notes.
struct layout {
    window w;
    double size = 0;                // a cell's side
    std::array<double, 4> band{};   // the notes' bands: top, right, bottom, left
    std::string subtitle;           // the file and the window's rows and columns
    double top = 0;                 // the top notes' band begins under the captions
    double numbers = 0;             // the margin for the rows' and columns' numbers
    double gx = 0, gy = 0;          // the grid's top left corner
    double grid_w = 0, grid_h = 0;
    double width = 0, height = 0;   // the whole picture
    double legend_y = 0;            // the legend's top
    std::size_t per_row = 1;        // legend entries a row

    double x_of(std::int64_t c) const { return gx + static_cast<double>(c - w.col) * size; }
    double y_of(std::int64_t r) const { return gy + static_cast<double>(r - w.row) * size; }
};

// The layout of a picture of w with notes' bands `band`, `captions` lines
// of caption and `entries` entries in its legend. The grid's corner is on
// whole pixels, so that its lines are sharp.
layout layout_of(const scene& s, const window& w, double size, const std::array<double, 4>& band, std::size_t captions,
                 std::size_t entries);

// A point in pixels.
struct point {
    double x, y;
};

// Where a record is at step t: its cell's middle, moved across into its
// lane.
point at_step(const shown& v, std::int64_t t, const layout& l);

// The ends of a moving record's line: the middles of its first and last
// cells shown, a cut end run on beyond the edge to where its arrow starts.
std::pair<point, point> line_ends(const shown& v, const layout& l);

// Whether a record's end dot at step t shows: it moves, and t is in the
// window.
bool dot_at(const shown& v, std::int64_t t);

// A forced end's ring: its middle and radius.
struct ring {
    double cx, cy, r;
};

// The ring about forced end c.
ring ring_at(cell c, const layout& l);

// The records with the witness's first, or last, each part in input order.
std::vector<shown> ordered(std::vector<shown> items, bool witness_first);

// An arrowhead on a record of a forcing chain, in the chain's order: at
// the middle of what shows of its segment, pointing (dx, dy) to the end it
// forces.
struct arrowhead {
    point at;
    int dx, dy;
    std::size_t step;  // its step in its chain, from 1
    mention m;
};

// The arrowheads of the witness's forcing steps whose records show in the
// window. Time: linear in the records shown and the steps.
std::vector<arrowhead> arrowheads_of(const scene& s, const std::vector<shown>& items, const layout& l);

// The boxes of the rows' and columns' numbers at the grid's edges, with a
// little room around them: no label goes there. Time: linear in the
// window's side.
std::vector<box> numbers_of(const layout& l);

// What labels must not cover: the deciding cell, the fullest group's frame, the numbers at the edges,
// and every segment, arrow, arrowhead, end dot, diamond and forced ring
// that is drawn. Time: linear in the marks.
box_index marks_of(const scene& s, const std::vector<shown>& items, const std::vector<arrowhead>& heads, const layout& l);

// A record's label: its number in a box, and a leader from the point of the
// segment it names to the box's nearest side when the box stands apart.
struct label {
    std::string text;
    box at;
    double w, h;  // the box's width and height, as placed
    std::size_t record;
    bool witness;
    bool leader;
    point from, to;  // the leader's ends
};

// Labels by importance: the headline's record, then the witness's, then the
// others. Each goes at the first of its places inside the grid and the
// arrows' zone around it (for the witness also in the room right of it and
// a little below it) that meets no mark, label, leader or number in
// `taken`, else on rings about its segment, joined to it by a leader: 24
// rings (some 16 cells of 24 pixels) for a record of the witness, which
// when all of them meet a mark tries the same places again where they meet
// only labels, leaders, numbers and the deciding cell; 2 rings for any other, dropped when
// none is free. Time: at most some 1,300 places a record of the witness
// and 130 for any other, times the boxes near each place: linear in the
// records shown.
std::vector<label> place_labels(const scene& s, const std::vector<shown>& items, box_index taken, const layout& l);

}  // namespace ferrow::explain::picture
