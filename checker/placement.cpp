// ferrow: segment placement over runs of inner cells.
#include "placement.h"

#include <algorithm>

#include "fenwick.h"
#include "radix_sort.h"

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

// Sweeps the rows from top to bottom, holding the runs down that cross the
// current row, and answers whether one of them covers a stretch of that
// row. Needs the runs down sorted by column-major key and apart.
// Each query costs O(log d) for d runs down, besides the runs it passes:
// two Fenwick tree sums and two look-ups of a column among those of the
// runs down.
class vertical_sweep {
public:
    vertical_sweep(std::span<const inner_run> down, const cell_keys& keys);

    // Whether a run down covers a cell of row r in columns a to b. Rows
    // must not decrease from one call to the next.
    bool covers(std::uint32_t r, std::uint32_t a, std::uint32_t b);

private:
    void advance(std::uint32_t r);

    buffer<std::uint32_t> cols;    // distinct columns of the runs down
    buffer<std::uint64_t> opens;   // first row << 32 | column index
    buffer<std::uint64_t> closes;  // last row << 32 | column index
    fenwick open_runs;             // open runs per column index
    std::size_t next_open = 0, next_close = 0;
    sorted_index col_index;
};

vertical_sweep::vertical_sweep(std::span<const inner_run> down, const cell_keys& keys) {
    opens.resize(down.size());
    closes.resize(down.size());
    std::size_t i = 0;
    for (const inner_run& r : down) {
        const cell first = keys.of_col_major(r.first());
        if (cols.empty() || cols.back() != first.col)
            cols.push_back(first.col);
        const std::uint64_t index = cols.size() - 1;
        opens[i] = std::uint64_t{first.row} << 32 | index;
        closes[i++] = std::uint64_t{r.last} << 32 | index;
    }
    const auto row = [](std::uint64_t x) { return x >> 32; };
    radix_sort(opens, keys.row_bits(), row);
    radix_sort(closes, keys.row_bits(), row);
    open_runs = fenwick(cols.size());
    col_index = sorted_index(std::span<const std::uint32_t>(cols.data(), cols.size()), [](std::uint32_t c) { return c; }, 31);
}

// Opens the runs that start by row r and closes those that end before it.
void vertical_sweep::advance(std::uint32_t r) {
    for (; next_open < opens.size() && opens[next_open] >> 32 <= r; ++next_open)
        open_runs.add(opens[next_open] & 0xffffffffu, 1);
    for (; next_close < closes.size() && closes[next_close] >> 32 < r; ++next_close)
        open_runs.add(closes[next_close] & 0xffffffffu, -1);
}

bool vertical_sweep::covers(std::uint32_t r, std::uint32_t a, std::uint32_t b) {
    advance(r);
    const auto col = [](std::uint32_t c) { return c; };
    const std::span<const std::uint32_t> all(cols.data(), cols.size());
    const std::size_t lo = col_index.below(all, col, a);
    const std::size_t hi = col_index.upto(all, col, b);
    return lo < hi && open_runs.prefix(hi) - open_runs.prefix(lo) > 0;
}

}  // namespace

// From one step past the start cell to `inner` steps.
line_run inner_line(const segment& s) {
    const auto row = static_cast<std::uint32_t>(s.row), col = static_cast<std::uint32_t>(s.col);
    if (!s.moves())
        return {true, row, col, col};
    const std::int64_t from = s.dr == 0 ? s.col : s.row;
    const std::int32_t step = s.dr == 0 ? s.dc : s.dr;
    const auto a = static_cast<std::uint32_t>(from + step), b = static_cast<std::uint32_t>(from + step * s.inner);
    return {s.dr == 0, s.dr == 0 ? row : col, std::min(a, b), std::max(a, b)};
}

bool placement::add(const segment& s) {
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
    vertical_sweep sweep(down_, keys_);
    for (const inner_run& r : across_) {
        const cell first = keys_.of_row_major(r.first());
        if (sweep.covers(first.row, first.col, r.last))
            return false;
    }
    return true;
}

placement::inner_cells::inner_cells(const placement& p)
    : p_(p), down_index_(p.down(), [](const inner_run& r) { return r.first(); }, p.keys_.bits()) {}

bool placement::inner_cells::has(cell c) {
    // Across: the runs ascend, and so do the cells asked; skip the runs
    // that end before c.
    const std::span<const inner_run> across = p_.across();
    const cell_keys& keys = p_.keys_;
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
    const std::span<const inner_run> down = p_.down();
    if (down.empty())
        return false;
    const std::size_t i = down_index_.upto(down, [](const inner_run& r) { return r.first(); }, keys.col_major(c));
    return i > 0 && keys.line_of_col_major(down[i - 1].first()) == c.col && down[i - 1].last >= c.row;
}

}  // namespace ferrow
