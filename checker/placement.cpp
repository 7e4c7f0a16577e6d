// ferrow: segment placement over runs of inner cells.
#include "placement.h"

#include <algorithm>

#include "fenwick.h"
#include "radix_sort.h"
#include "run_sweep.h"

namespace ferrow {

namespace {

// Whether two of the runs, sorted by their first cell, overlap; the line
// (row or column) of a run lies above `shift` bits of its first cell's key.
bool overlap(std::span<const inner_run> runs, unsigned shift) {
    const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
    for (std::size_t i = 1; i < runs.size(); ++i)
        if (runs[i].first() >> shift == runs[i - 1].first() >> shift &&
            (runs[i].first() & mask) <= runs[i - 1].last)
            return true;
    return false;
}

// Whether a run down covers a cell of a run across: the rows swept from the
// top, the runs down open from their first row to their last, counted by
// column in a Fenwick tree, each run across asking whether one is open in
// a column it spans. Needs the runs down sorted by column-major key and
// apart, and the runs across by row-major key. Each run across costs
// O(log d) for d runs down, besides the runs it passes: two Fenwick tree
// sums and two look-ups of a column among those of the runs down.
bool crossed(std::span<const inner_run> across, std::span<const inner_run> down, const cell_keys& keys) {
    run_sweep sweep(true);
    sweep.reserve(down.size());
    for (const inner_run& r : down) {
        const cell first = keys.of_col_major(r.first());
        sweep.add(first.col, first.row, r.last);
    }
    sweep.sort(keys.row_bits(), 31);
    fenwick open_runs(sweep.indexes());
    for (const inner_run& r : across) {
        const cell first = keys.of_row_major(r.first());
        sweep.advance(first.row, [&](std::size_t i) { open_runs.add(i, 1); }, [&](std::size_t i) { open_runs.add(i, -1); });
        const auto [lo, hi] = sweep.between(first.col, r.last);
        if (lo < hi && open_runs.prefix(hi) - open_runs.prefix(lo) > 0)
            return true;
    }
    return false;
}

}  // namespace

void placement::sort() {
    const auto by_first = [](const inner_run& r) { return r.first(); };
    radix_sort(across_, keys_.bits(), by_first);
    radix_sort(down_, keys_.bits(), by_first);
}

bool placement::apart() const {
    if (self_clash_)
        return false;
    if (overlap(across_, keys_.col_bits()))
        return false;
    if (overlap(down_, keys_.row_bits()))
        return false;
    if (across_.empty() || down_.empty())
        return true;
    return !crossed(across_, down_, keys_);
}

sorted_index placement::down_index() const {
    return sorted_index(down(), [](const inner_run& r) { return r.first(); }, keys_.bits());
}

placement::inner_cells::inner_cells(const placement& p, const sorted_index& down, cell from)
    : p_(&p), down_index_(&down), next_across_(0) {
    // The runs across that end before `from` in row-major order: those
    // before a point, the runs being sorted and apart.
    const std::span<const inner_run> across = p.across();
    const cell_keys& keys = p.keys_;
    next_across_ = static_cast<std::size_t>(
        std::partition_point(across.begin(), across.end(),
                             [&](const inner_run& r) {
                                 const cell first = keys.of_row_major(r.first());
                                 return first.row < from.row || (first.row == from.row && r.last < from.col);
                             }) -
        across.begin());
}

}  // namespace ferrow
