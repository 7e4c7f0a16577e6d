// ferrow: segment placement, the first rule: no cell may be an inner cell of
// two segments.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "buffer.h"
#include "cell_keys.h"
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
// Where the inner cells of a segment run: on a row (across) or a column
// (down), `line`, from `lo` to `hi` along it. A segment that stays on its
// start cell has that one cell, across. Only for a segment with inner cells.
struct line_run {
    bool across;
    std::uint32_t line, lo, hi;
};
// From one step past the start cell to `inner` steps. Inline, with
// placement::add, so that the reading loop hands them the segment it has
// just worked out in registers rather than through memory.
inline line_run inner_line(const segment& s) {
    const auto row = static_cast<std::uint32_t>(s.row), col = static_cast<std::uint32_t>(s.col);
    if (!s.moves())
        return {true, row, col, col};
    const std::int64_t from = s.dr == 0 ? s.col : s.row;
    const std::int32_t step = s.dr == 0 ? s.dc : s.dr;
    const auto a = static_cast<std::uint32_t>(from + step), b = static_cast<std::uint32_t>(from + step * s.inner);
    return {s.dr == 0, s.dr == 0 ? row : col, std::min(a, b), std::max(a, b)};
}

class placement {
public:
    explicit placement(const cell_keys& keys) : keys_(keys) {}

    // Makes room for the inner cells of that many segments.
    void reserve(std::size_t segments) {
        across_.reserve(segments);
        down_.reserve(segments);
    }

    // Takes the inner cells of a segment. Returns false once a segment has
    // clashed with itself (staying on its start cell with two inner cells
    // or more, it covers that cell twice): for that segment and for every
    // one after it.
    bool add(const segment& s);

    // Takes the inner cells of the segments `tail` placed, as if placed
    // after these, on the same grid. Time O(1) a run, its pages moved
    // rather than copied (buffer::append).
    void append(placement&& tail) {
        across_.append(std::move(tail.across_));
        down_.append(std::move(tail.down_));
        self_clash_ = self_clash_ || tail.self_clash_;
    }

    // Sorts the runs: across by row-major key, down by column-major key.
    // Time O(r * b / 11) for r runs of b key bits (radix sorts); memory
    // one copy of the runs.
    void sort();

    // Whether the inner cells of the segments placed so far are pairwise
    // apart, once sorted. Time O(r log r) (a sweep with a Fenwick tree over
    // the columns of the runs down); memory O(r).
    bool apart() const;

    // The runs down indexed by their first cells, for inner_cells, once
    // sorted. Time O(d) for d runs down; memory 4 bytes a run down.
    sorted_index down_index() const;

    // Answers whether a cell is an inner cell, for cells asked in ascending
    // row-major order from `from` on, once the runs are sorted and found
    // apart, through the index of the runs down (down_index). Several may
    // answer at once over the same runs. Starting costs O(log r) for r runs
    // across; each answer O(1) amortised across and O(log d) for d runs
    // down.
    class inner_cells {
    public:
        inner_cells(const placement& p, const sorted_index& down, cell from = {});
        // Inline, as building the end cells asks it for every node.
        bool has(cell c);

    private:
        const placement* p_;
        const sorted_index* down_index_;
        std::size_t next_across_;  // the first run across that may hold the cells to come
        // The keys down from lo_ up to hi_ have the same count of runs
        // down that start at or before them, down_: the last answer's,
        // kept for cells between the same two runs down, as when runs down
        // are few.
        std::uint64_t lo_ = 1, hi_ = 0;
        std::size_t down_ = 0;
    };

private:
    std::span<const inner_run> across() const { return across_; }
    std::span<const inner_run> down() const { return down_; }

    cell_keys keys_;
    buffer<inner_run> across_, down_;
    bool self_clash_ = false;
};

inline bool placement::add(const segment& s) {
    if (s.inner == 0)
        return true;
    const line_run r = inner_line(s);
    if (r.across)
        across_.push_back({keys_.row_major({r.line, r.lo}), r.hi});
    else
        down_.push_back({keys_.col_major({r.lo, r.line}), r.hi});
    // Staying on its start cell, a segment's every inner cell is that cell:
    // a second one is the first again.
    if (!s.moves() && s.inner >= 2)
        self_clash_ = true;
    return !self_clash_;
}

inline bool placement::inner_cells::has(cell c) {
    // Across: the runs ascend, and so do the cells asked; skip the runs
    // that end before c.
    const std::span<const inner_run> across = p_->across();
    const cell_keys& keys = p_->keys_;
    while (next_across_ < across.size()) {
        const cell first = keys.of_row_major(across[next_across_].first());
        if (first.row > c.row || (first.row == c.row && across[next_across_].last >= c.col))
            break;
        ++next_across_;
    }
    if (next_across_ < across.size()) {
        const cell first = keys.of_row_major(across[next_across_].first());
        if (first.row == c.row && first.col <= c.col)
            return true;
    }
    // Down: the last run that starts at or before c in column-major order
    // must reach it.
    const std::span<const inner_run> down = p_->down();
    if (down.empty())
        return false;
    const std::uint64_t key = keys.col_major(c);
    if (key < lo_ || key >= hi_) {
        down_ = down_index_->upto(down, [](const inner_run& r) { return r.first(); }, key);
        lo_ = down_ > 0 ? down[down_ - 1].first() : 0;
        hi_ = down_ < down.size() ? down[down_].first() : ~std::uint64_t{0};
    }
    const std::size_t i = down_;
    return i > 0 && keys.line_of_col_major(down[i - 1].first()) == c.col && down[i - 1].last >= c.row;
}

}  // namespace ferrow
