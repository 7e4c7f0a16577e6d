// ferrow: segment placement, the first rule: no cell may be an inner cell of
// two segments.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>
#include <span>

#include "buffer.h"
#include "cell_keys.h"
#include "record_log.h"
#include "segment.h"
#include "sorted_index.h"

namespace ferrow {

// A straight run of inner cells: the inner cells of one segment, along a row
// (a run across) or down a column (a run down). Its first cell's key is
// split in two words, so that a run takes 12 bytes rather than 16: sorting
// moves every byte several times.
struct inner_run {
    std::uint32_t low, high;  // its first cell: row-major key across, column-major down
    std::uint32_t last;       // the column (across) or row (down) of its last cell

    inner_run(std::uint64_t first, std::uint32_t end)
        : low(static_cast<std::uint32_t>(first)), high(static_cast<std::uint32_t>(first >> 32)), last(end) {}
    std::uint64_t first() const { return std::uint64_t{high} << 32 | low; }
};
static_assert(sizeof(inner_run) == 12);

// The inner cells of the segments placed so far, held as runs, so that a
// segment of any length costs the same. Two segments clash exactly when two
// runs meet: along the same row, down the same column, or across one
// another.
class placement {
public:
    explicit placement(const cell_keys& keys) : keys_(keys) {}

    // Makes room for the inner cells of that many segments.
    void reserve(std::size_t segments) {
        across_.reserve(segments);
        down_.reserve(segments);
    }

    // Takes the inner cells of a segment. Returns false when the segment
    // clashes with itself: staying on its start cell with two inner cells or
    // more, it covers that cell twice.
    bool add(const segment& s);

    // Whether the inner cells of the segments placed so far are pairwise
    // apart. Sorts the runs: across by row-major key, down by column-major
    // key. Time O(r log r) for r runs (radix sorts, then a sweep with a
    // Fenwick tree over the columns of the runs down); memory O(r).
    bool apart();

    // Answers whether a cell is an inner cell, for cells asked in ascending
    // row-major order, after apart() has found the runs apart. Each answer
    // costs O(1) amortised across and O(log d) for d runs down.
    class inner_cells {
    public:
        explicit inner_cells(const placement& p);
        bool has(cell c);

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

// A run of inner cells with its record, rebuilt from the records read for
// the explanation: on line `line` (a row across, a column down), from `lo` to
// `hi`.
struct owned_run {
    std::uint32_t line, lo, hi;
    std::uint32_t record;
};

// Why placement objected: the first record, in input order, that meets an
// inner cell already taken (`later`), the first such cell along it from its
// start, and the record that took that cell (`earlier`; the same record when
// a segment that stays on its start cell covers it twice). Records count
// from 0.
struct placement_clash {
    cell at;
    std::size_t earlier = 0, later = 0;
};

// Works out the clash among the records read, of which some clash. The runs
// are rebuilt with their records; for each run, the earliest record among
// the runs that overlap it (on its line: a sweep with a heap of the open
// runs; across it: a sweep of the rows with a segment tree of minima over
// the runs down) gives the first record that meets a taken cell. Time
// O(k log k); memory 16 bytes a run.
placement_clash first_clash(const record_log& records);

// Which record has a cell as an inner cell, among records placed apart.
// Time O(k log k) to build, O(log k) a look-up; memory 16 bytes a run.
class inner_owners {
public:
    explicit inner_owners(const record_log& records);
    std::optional<std::size_t> of(cell c) const;

private:
    buffer<owned_run> across_, down_;  // sorted by line and start
};

}  // namespace ferrow
