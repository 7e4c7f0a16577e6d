// ferrow: segment placement, the first phase: no cell may be an inner cell
// of two segments.
#pragma once

#include <cstdint>
#include <vector>

#include "grid.h"
#include "search.h"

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
// two Fenwick tree sums and two look-ups of a column among those of the
// down runs.
class vertical_sweep {
public:
    explicit vertical_sweep(const grid& g);

    // Whether a down run covers a cell of row r in columns a to b. Rows
    // must not decrease from one call to the next.
    bool covers(std::uint32_t r, std::uint32_t a, std::uint32_t b);

private:
    void advance(std::uint32_t r);
    void add(std::size_t i, std::int32_t d);
    std::int32_t prefix(std::size_t i) const;

    std::vector<std::uint32_t> cols;   // distinct columns of the down runs
    std::vector<std::uint64_t> opens;  // first row << 32 | column index
    std::vector<std::uint64_t> closes; // last row << 32 | column index
    std::vector<std::int32_t> tree;    // Fenwick tree of open runs per column
    std::size_t next_open = 0, next_close = 0;
    sorted_index<std::uint32_t> col_index;
};

}  // namespace ferrow
