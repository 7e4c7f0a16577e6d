// ferrow-explain: what the pictures show, taken from an explanation in one
// place, so that the SVG and the page draw from one plain description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "buffer.h"
#include "cell_keys.h"
#include "explanation.h"
#include "mentions.h"
#include "record_log.h"
#include "render.h"

namespace ferrow::explain {

// A problem of every problem found (--all), as the page steps through it:
// its title (which names the deciding cell at byte title_cell), its
// culprit, its deciding cell, and the first and last rows and columns of
// its witness and deciding cell.
struct problem_view {
    std::string title;
    std::size_t culprit = 0;
    cell deciding;
    std::size_t title_cell = 0;
    std::int64_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
};

struct scene {
    std::string file;                     // the input's name, "<stdin>" for standard input
    const record_log* records = nullptr;  // every record read, in input order
    std::int64_t rows = 0, cols = 0;      // the grid
    bool verdict = true;
    std::optional<cell> deciding;     // the deciding cell, for No
    cell focus;                       // where to look first: the deciding cell, or the fullest group's first cell
    std::string title;                // the verdict, the rule and the deciding cell in one line
    std::vector<bool> witness;        // for each record, whether it belongs to the witness
    std::size_t witness_size = 0;     // how many do
    buffer<cell> witness_cells;       // its cells: the chains' seeds and forced cells, the bicycle's cells
    std::vector<cell> seeds;          // where the forcing chains start
    std::span<const cell> forced;     // every forced end, kept by the explanation
    // The witness's forcing chains, in forcing order, as the explanation
    // keeps them: a chain can take millions of steps, and only the steps of
    // the records a picture shows are drawn, so none is copied here.
    std::vector<mention_list> chains;
    std::optional<std::size_t> deciding_record;  // the headline's record, for No
    std::optional<group_counts> fullest;         // for Yes: the group with the least room under rule 3
    std::span<const cell> fullest_cells;         // for Yes: that group's cells, kept by the explanation
    std::string text;                 // the explanation, as the text form writes it
    std::vector<record_span> named;   // where the text names each record, in order
    // The input open again (-1 when it is not), from input_start on, where
    // records are kept without their lines and columns: the page finds them
    // there.
    int input = -1;
    std::int64_t input_start = 0;
    std::vector<problem_view> problems;  // every problem found, with --all; else none
};

// What the pictures of e show; `file` names the input. The scene refers to
// e's records, forced ends, forcing chains and fullest group's cells: e
// must outlive it.
scene make_scene(const explanation& e, std::string file);

// What the page of every problem found shows: each problem's witness and
// culprit, the text of --all (write_all_text, with `limit`). Each problem's
// witness is lent to e in turn, as write_all_json does. The scene refers to
// e's records and to the problems' forcing chains: e and r must outlive it.
// Time: linear in the witnesses' mentions and the records.
scene make_all_scene(explanation& e, repair& r, std::size_t limit, std::string file);

// Where record i starts in the input, "FILE:LINE:COLUMN", for a person to find it.
std::string place_of(const scene& s, std::size_t i);

// Record i's four items, "x y len dir", as read.
std::string items_of(const scene& s, std::size_t i);

// A window of cells: the first row and column, and how many of each.
struct window {
    std::int64_t row = 0, col = 0, rows = 0, cols = 0;
    bool holds(std::int64_t r, std::int64_t c) const { return r >= row && r < row + rows && c >= col && c < col + cols; }
};

// The cells a picture of at most `most` x `most` cells shows: the whole grid
// when it fits; else the whole witness (for Yes, the fullest group) with a
// little room around it when that fits; else the cells around the deciding
// cell (the group's first). Time: linear in the witness's or group's cells.
window window_of(const scene& s, std::int64_t most);

// The two pictures: an SVG of a window, and a page that draws every record.
// The page is false when the input read again for the records' places
// ended or failed before them (it changed since it was checked).
void write_svg(std::ostream& out, const scene& s);
bool write_html(std::ostream& out, const scene& s);

}  // namespace ferrow::explain
