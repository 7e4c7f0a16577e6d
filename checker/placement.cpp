// ferrow: segment placement over runs of inner cells.
#include "placement.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <vector>

#include "radix_sort.h"

namespace ferrow {

namespace {

// The inner cells of a segment as one run, on a row (across) or a column
// (down), from `lo` to `hi` along it: from one step past the start cell to
// `inner` steps. A segment that stays on its start cell has that one cell,
// across.
struct line_run {
    bool across;
    std::uint32_t line, lo, hi;
};

line_run inner_owned_run(const segment& s) {
    const auto row = static_cast<std::uint32_t>(s.row), col = static_cast<std::uint32_t>(s.col);
    if (!s.moves())
        return {true, row, col, col};
    const std::int64_t from = s.dr == 0 ? s.col : s.row;
    const std::int32_t step = s.dr == 0 ? s.dc : s.dr;
    const auto a = static_cast<std::uint32_t>(from + step), b = static_cast<std::uint32_t>(from + step * s.inner);
    return {s.dr == 0, s.dr == 0 ? row : col, std::min(a, b), std::max(a, b)};
}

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
    void add(std::size_t i, std::int32_t d);
    std::int32_t prefix(std::size_t i) const;

    buffer<std::uint32_t> cols;    // distinct columns of the runs down
    buffer<std::uint64_t> opens;   // first row << 32 | column index
    buffer<std::uint64_t> closes;  // last row << 32 | column index
    buffer<std::int32_t> tree;     // Fenwick tree of open runs per column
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
    tree.assign(cols.size() + 1, 0);
    col_index = sorted_index(std::span<const std::uint32_t>(cols.data(), cols.size()), [](std::uint32_t c) { return c; }, 31);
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
    const auto col = [](std::uint32_t c) { return c; };
    const std::span<const std::uint32_t> all(cols.data(), cols.size());
    const std::size_t lo = col_index.below(all, col, a);
    const std::size_t hi = col_index.upto(all, col, b);
    return lo < hi && prefix(hi) - prefix(lo) > 0;
}

}  // namespace

bool placement::add(const segment& s) {
    if (s.inner == 0)
        return true;
    const line_run r = inner_owned_run(s);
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

bool placement::apart() {
    if (self_clash_)
        return false;
    const auto by_first = [](const inner_run& r) { return r.first(); };
    radix_sort(across_, keys_.bits(), by_first);
    if (overlap(across_, keys_.col_bits()))
        return false;
    radix_sort(down_, keys_.bits(), by_first);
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

namespace {

// The runs of the records, across and down, sorted by line and start; a
// segment that stays on its start cell has a run of that one cell across.
void runs_of(const record_log& records, buffer<owned_run>& across, buffer<owned_run>& down) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const segment s = locate(records.at(i));
        if (s.inner == 0)
            continue;
        const line_run r = inner_owned_run(s);
        (r.across ? across : down).push_back({r.line, r.lo, r.hi, static_cast<std::uint32_t>(i)});
    }
    const auto key = [](const owned_run& r) { return std::uint64_t{r.line} << 32 | r.lo; };
    radix_sort(across, 64, key);
    radix_sort(down, 64, key);
}

constexpr std::uint32_t no_record = ~std::uint32_t{0};

// For runs sorted by line and start: the least, over pairs of overlapping
// runs, of the later record of the pair. The open runs of a line sit in a
// heap by record; those that end before a run starts are dropped as they
// come to the top.
std::uint32_t first_overlap_on_lines(const buffer<owned_run>& runs) {
    std::uint32_t best = no_record;
    using open = std::pair<std::uint32_t, std::uint32_t>;  // record, last cell
    std::priority_queue<open, std::vector<open>, std::greater<>> heap;
    for (std::size_t j = 0; j < runs.size(); ++j) {
        if (j > 0 && runs[j].line != runs[j - 1].line)
            heap = {};
        while (!heap.empty() && heap.top().second < runs[j].lo)
            heap.pop();
        if (!heap.empty())
            best = std::min(best, std::max(runs[j].record, heap.top().first));
        heap.push({runs[j].record, runs[j].hi});
    }
    return best;
}

// The same for a run across and a run down that cross: the rows are swept
// from the top, a segment tree over the runs down (in column order) holding
// the record of each run open at the current row.
std::uint32_t first_crossing(const buffer<owned_run>& across, const buffer<owned_run>& down) {
    std::uint32_t best = no_record;
    if (across.empty() || down.empty())
        return best;
    std::size_t size = 1;
    while (size < down.size())
        size *= 2;
    std::vector<std::uint32_t> tree(2 * size, no_record);
    const auto set = [&](std::size_t leaf, std::uint32_t v) {
        for (tree[leaf += size] = v; leaf > 1; leaf /= 2)
            tree[leaf / 2] = std::min(tree[leaf], tree[leaf ^ 1]);
    };
    const auto least = [&](std::size_t lo, std::size_t hi) {  // over leaves [lo, hi)
        std::uint32_t m = no_record;
        for (lo += size, hi += size; lo < hi; lo /= 2, hi /= 2) {
            if (lo & 1)
                m = std::min(m, tree[lo++]);
            if (hi & 1)
                m = std::min(m, tree[--hi]);
        }
        return m;
    };
    std::vector<std::size_t> opens(down.size()), closes(down.size());
    for (std::size_t i = 0; i < down.size(); ++i)
        opens[i] = closes[i] = i;
    std::sort(opens.begin(), opens.end(), [&](std::size_t a, std::size_t b) { return down[a].lo < down[b].lo; });
    std::sort(closes.begin(), closes.end(), [&](std::size_t a, std::size_t b) { return down[a].hi < down[b].hi; });
    std::size_t next_open = 0, next_close = 0;
    for (const owned_run& a : across) {  // in row order
        for (; next_open < opens.size() && down[opens[next_open]].lo <= a.line; ++next_open)
            set(opens[next_open], down[opens[next_open]].record);
        for (; next_close < closes.size() && down[closes[next_close]].hi < a.line; ++next_close)
            set(closes[next_close], no_record);
        const auto column = [](const owned_run& d, std::uint32_t c) { return d.line < c; };
        const auto from = static_cast<std::size_t>(std::lower_bound(down.begin(), down.end(), a.lo, column) - down.begin());
        const auto to = static_cast<std::size_t>(std::lower_bound(down.begin(), down.end(), a.hi + 1, column) - down.begin());
        const std::uint32_t m = least(from, to);
        if (m != no_record)
            best = std::min(best, std::max(a.record, m));
    }
    return best;
}

}  // namespace

placement_clash first_clash(const record_log& records) {
    buffer<owned_run> across, down;
    runs_of(records, across, down);
    std::uint32_t later = std::min({first_overlap_on_lines(across), first_overlap_on_lines(down),
                                    first_crossing(across, down)});
    // A segment that stays on its start cell with two inner cells or more
    // clashes with itself.
    for (std::size_t i = 0; i < records.size() && i < later; ++i) {
        const segment s = locate(records.at(i));
        if (!s.moves() && s.inner >= 2) {
            later = static_cast<std::uint32_t>(i);
            break;
        }
    }
    // The first cell along the later record, from its start, that an earlier
    // record has as an inner cell; its own start cell when none has.
    const segment s = locate(records.at(later));
    placement_clash out{{static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.col)}, later, later};
    // Staying on its start cell, the segment meets it again at its second
    // step; an earlier record must have it by the first to come before.
    std::int64_t nearest = s.moves() ? s.inner + 1 : 2;
    const auto consider = [&](std::int64_t t, std::uint32_t record) {
        if (t >= 1 && t <= s.inner && t < nearest) {
            nearest = t;
            out.earlier = record;
            out.at = {static_cast<std::uint32_t>(s.row + t * s.dr), static_cast<std::uint32_t>(s.col + t * s.dc)};
        }
    };
    // The step t at which the later segment reaches a cell of run r, if it
    // does: its first cell of r along its way.
    const auto along = [&](const owned_run& r, bool is_across) {
        const std::int64_t line = is_across ? s.row : s.col, pos = is_across ? s.col : s.row;
        const std::int32_t step = is_across ? s.dc : s.dr, cross = is_across ? s.dr : s.dc;
        if (cross == 0 && step == 0)
            return std::int64_t{r.line == line && r.lo <= pos && pos <= r.hi ? 1 : 0};
        if (cross == 0) {  // along the same kind of line
            if (r.line != line)
                return std::int64_t{0};
            const std::int64_t from = step > 0 ? pos + 1 : pos - s.inner, to = step > 0 ? pos + s.inner : pos - 1;
            const std::int64_t lo = std::max<std::int64_t>(from, r.lo), hi = std::min<std::int64_t>(to, r.hi);
            if (lo > hi)
                return std::int64_t{0};
            return step > 0 ? lo - pos : pos - hi;
        }
        // Across the run's line: the one cell where the segment crosses it.
        const std::int64_t t = (static_cast<std::int64_t>(r.line) - line) * cross;
        const std::int64_t at = pos;
        return r.lo <= at && at <= r.hi ? t : std::int64_t{0};
    };
    for (const owned_run& r : across)
        if (r.record < later)
            consider(along(r, true), r.record);
    for (const owned_run& r : down)
        if (r.record < later)
            consider(along(r, false), r.record);
    return out;
}

inner_owners::inner_owners(const record_log& records) { runs_of(records, across_, down_); }

std::optional<std::size_t> inner_owners::of(cell c) const {
    const auto find = [](const buffer<owned_run>& runs, std::uint32_t line, std::uint32_t pos)
        -> std::optional<std::size_t> {
        // The last run that starts at or before pos on the line must reach it.
        const auto it = std::upper_bound(runs.begin(), runs.end(), std::pair{line, pos},
                                         [](std::pair<std::uint32_t, std::uint32_t> v, const owned_run& r) {
                                             return v.first != r.line ? v.first < r.line : v.second < r.lo;
                                         });
        if (it == runs.begin())
            return std::nullopt;
        const owned_run& r = *std::prev(it);
        if (r.line == line && r.lo <= pos && pos <= r.hi)
            return r.record;
        return std::nullopt;
    };
    if (auto r = find(across_, c.row, c.col))
        return r;
    return find(down_, c.col, c.row);
}

}  // namespace ferrow
