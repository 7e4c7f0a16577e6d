// ferrow: segment placement, the first phase: no cell may be an inner cell
// of two segments.
#pragma once

#include <cstdint>
#include <vector>

#include "grid.h"

namespace ferrow {

// Whether the inner-cell runs of g are pairwise disjoint. Sorts the runs of
// g in place: across by row-major key, down by column-major key.
// Time O(r log r) for r runs (radix sorts, then a sweep with a Fenwick
// tree over the columns of the down runs); memory O(r).
bool place(grid& g);

// Sweeps the rows from top to bottom, holding the down runs that cross the
// current row, and answers whether one of them covers a stretch of that
// row. Needs g.down sorted by start and pairwise disjoint.
// Each query costs O(log d) for d down runs, besides the runs it passes:
// two Fenwick tree sums, and two look-ups of a column among those of the
// down runs, which a table indexed by the top bits of the column narrows
// to a few candidates when the columns are spread out.
class vertical_sweep {
public:
    // With ranges false, only single cells may be asked about, and the
    // Fenwick tree is not kept.
    explicit vertical_sweep(const grid& g, bool ranges = true);

    // Whether a down run covers a cell of row r in columns a to b. Rows
    // must not decrease from one call to the next.
    bool covers(std::uint32_t r, std::uint32_t a, std::uint32_t b);

    // Whether a down run covers cell (r, c), under the same rule.
    bool covers(std::uint32_t r, std::uint32_t c);

private:
    void advance(std::uint32_t r);
    void add(std::size_t i, std::int32_t d);
    std::size_t index(std::uint32_t x) const;  // first column index not below x
    std::int32_t prefix(std::size_t i) const;

    std::vector<std::uint32_t> cols;   // distinct columns of the down runs
    std::vector<std::uint64_t> opens;  // first row << 32 | column index
    std::vector<std::uint64_t> closes; // last row << 32 | column index
    std::vector<std::int32_t> tree;    // Fenwick tree of open runs per column
    std::vector<std::uint8_t> live;    // whether a run is open, per column
    std::size_t next_open = 0, next_close = 0;
    unsigned shift = 31;               // columns of one bucket share x >> shift
    std::vector<std::uint32_t> first;  // per bucket: its first column index
};

}  // namespace ferrow
