// ferrow-explain: why ferrow says Yes or No, with a witness anyone can check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "buffer.h"
#include "cell_keys.h"
#include "check.h"
#include "ferrow.h"
#include "record_log.h"

namespace ferrow::explain {

// How a cell came to be occupied: from its seed, an occupied cell (an inner
// cell of record `inner_of`) that carries segment ends, through one forced
// end per step, each forced by the record of that step.
struct chain {
    cell seed;
    std::size_t inner_of = 0;
    struct step {
        std::size_t record;
        cell forced;
    };
    buffer<step> steps;  // a chain can take millions of steps
};

// The fullest group of linked cells: the least room left under rule 3.
struct group_counts {
    cell first;
    std::int64_t cells = 0, entries = 0;
};

// The explanation of a run. Records count from 0 here and from 1 wherever
// they are shown.
struct explanation {
    outcome result;                  // ferrow's outcome: the verdict, or the status and message
    std::int64_t rows = 0, cols = 0;  // the grid
    record_log records;              // every record read, with its line
    std::optional<rule> decided;     // the rule that decided No
    cell at;                         // the deciding cell (placement, ends, forced, balance)

    // placement: the earlier record, then the later; ends: one per end on
    // the cell, in input order.
    std::vector<std::size_t> named;

    // forced: how `at` was forced, and why it was occupied already: an
    // inner cell of a record, or forced before by another chain.
    chain forcing;
    std::optional<std::size_t> holder_inner_of;
    std::optional<chain> holder_chain;

    // balance: the group's counts, and a connected part of it with one
    // record more than it has cells (or the whole group, `whole_group`).
    group_counts group;
    std::vector<cell> witness_cells;
    std::vector<std::size_t> witness_records;
    bool whole_group = false;

    // Yes: what the rules saw.
    std::uint64_t end_cells = 0, forced_ends = 0, groups = 0;
    std::optional<group_counts> fullest;

    // Legal but likely a slip: records whose letter is none of D, U, R, L.
    std::vector<std::size_t> notes;

    // For the picture: the inner cells, the end cells and the forced ends
    // near the deciding cell are worked out from these.
    std::vector<cell> forced_cells;  // every forced end, when asked for the picture
};

// Reads one instance and explains ferrow's verdict on it. `forced_cells`
// is filled only when `picture` is set.
explanation explain(std::streambuf& in, bool picture);

// The cell of segment end e (end 2i is the start cell of record i, end 2i + 1
// its far end).
cell cell_of_end(const record_log& records, std::uint64_t e);

// The three forms.
void write_text(std::ostream& out, const explanation& e);
void write_json(std::ostream& out, const explanation& e);
void write_svg(std::ostream& out, const explanation& e);

}  // namespace ferrow::explain
