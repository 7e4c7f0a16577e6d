// ferrow: segment placement, the first rule: no cell may be an inner cell of
// two segments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "buffer.h"
#include "cell_keys.h"
#include "segment.h"
#include "sorted_index.h"

namespace ferrow {

// A straight run of inner cells: the inner cells of one segment, along a row
// (a run across) or down a column (a run down).
struct inner_run {
    std::uint64_t first;  // its first cell: row-major key across, column-major down
    std::uint32_t last;   // the column (across) or row (down) of its last cell
    std::uint32_t tag;    // record number << 1, | 1 when the segment starts at `last`

    std::uint32_t record() const { return tag >> 1; }
    bool backwards() const { return (tag & 1) != 0; }
};

// The inner cells of the segments placed so far, held as runs, so that a
// segment of any length costs the same. Two segments clash exactly when two
// runs meet: along the same row, down the same column, or across one
// another.
class placement {
public:
    explicit placement(const cell_keys& keys) : keys_(keys) {}

    // Makes room for the runs of that many records.
    void reserve(std::size_t records) {
        across_.reserve(records);
        down_.reserve(records);
    }

    // Takes the inner cells of a segment of record number `record`. Returns
    // false when the segment clashes with itself: staying on its start cell
    // with two inner cells or more, it covers that cell twice.
    bool add(const segment& s, std::uint32_t record);

    // Whether the inner cells of the segments placed so far are pairwise
    // apart. Sorts the runs: across by row-major key, down by column-major
    // key. Time O(r log r) for r runs (radix sorts, then a sweep with a
    // Fenwick tree over the columns of the runs down); memory O(r).
    bool apart();

    // Answers which record has a cell as an inner cell, for cells asked in
    // ascending row-major order, after apart() has found the runs apart.
    // Each answer costs O(1) amortised across and O(log d) for d runs down.
    class owners {
    public:
        explicit owners(const placement& p);
        // The record that has c as an inner cell, if any.
        std::optional<std::uint32_t> of(cell c);

    private:
        const placement& p_;
        std::size_t next_across_ = 0;  // the first run across that may hold the cells to come
        sorted_index down_index_;
    };

private:
    std::span<const inner_run> across() const { return across_; }
    std::span<const inner_run> down() const { return down_; }

    cell_keys keys_;
    buffer<inner_run> across_, down_;
    bool self_clash_ = false;
};

}  // namespace ferrow
