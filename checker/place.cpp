// ferrow: segment placement. Inner cells are held as runs, so a segment of
// any length costs the same; two segments clash exactly when two runs meet:
// along the same row, down the same column, or across one another.
#include "place.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "search.h"
#include "sort.h"

namespace ferrow {

namespace {

// Whether runs sorted by start overlap; lines (rows or columns) lie above
// `shift` bits of the start key.
bool disjoint(const std::vector<stretch>& runs, unsigned shift) {
    const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
    for (std::size_t i = 1; i < runs.size(); ++i)
        if (runs[i].start >> shift == runs[i - 1].start >> shift &&
            (runs[i].start & mask) <= runs[i - 1].last)
            return false;
    return true;
}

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

vertical_sweep::vertical_sweep(const grid& g) {
    opens.reserve(g.down.size());
    closes.reserve(g.down.size());
    const std::uint64_t mask = (std::uint64_t{1} << g.rb) - 1;
    for (const stretch& r : g.down) {
        const auto col = static_cast<std::uint32_t>(r.start >> g.rb);
        if (cols.empty() || cols.back() != col)
            cols.push_back(col);
        const std::uint64_t index = cols.size() - 1;
        opens.push_back((r.start & mask) << 32 | index);
        closes.push_back(std::uint64_t{r.last} << 32 | index);
    }
    const auto row = [](std::uint64_t x) { return x >> 32; };
    radix_sort(opens, g.rb, row);
    radix_sort(closes, g.rb, row);
    tree.assign(cols.size() + 1, 0);

    col_index = sorted_index<std::uint32_t>(cols, 31);
}

void vertical_sweep::add(std::size_t i, std::int32_t d) {
    for (++i; i < tree.size(); i += i & (~i + 1))
        tree[i] += d;
}

std::int32_t vertical_sweep::prefix(std::size_t i) const {
    std::int32_t s = 0;
    for (; i > 0; i -= i & (~i + 1))
        s += tree[i];
    return s;
}

// Opens the runs that start by row r and closes those that end before it.
void vertical_sweep::advance(std::uint32_t r) {
    for (; next_open < opens.size() && opens[next_open] >> 32 <= r; ++next_open)
        add(opens[next_open] & 0xffffffffu, 1);
    for (; next_close < closes.size() && closes[next_close] >> 32 < r; ++next_close)
        add(closes[next_close] & 0xffffffffu, -1);
}

bool vertical_sweep::covers(std::uint32_t r, std::uint32_t a, std::uint32_t b) {
    advance(r);
    const std::size_t lo = col_index.below(cols, a);
    const std::size_t hi = col_index.upto(cols, b);
    return lo < hi && prefix(hi) - prefix(lo) > 0;
}

}  // namespace

bool place(grid& g) {
    const auto by_start = [](const stretch& r) { return r.start; };
    radix_sort(g.across, g.rb + g.cb, by_start);
    if (!disjoint(g.across, g.cb))
        return false;
    radix_sort(g.down, g.rb + g.cb, by_start);
    if (!disjoint(g.down, g.rb))
        return false;
    if (g.across.empty() || g.down.empty())
        return true;
    vertical_sweep sweep(g);
    for (const stretch& r : g.across)
        if (sweep.covers(g.row(r.start), g.col(r.start), r.last))
            return false;
    return true;
}

}  // namespace ferrow
