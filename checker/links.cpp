// ferrow: numbering the end cells and linking them. The segment ends are
// sorted by cell; equal cells form one node, whose links keep the order of
// placement because the sort is stable (or the end number breaks ties).
#include "links.h"

#include <bit>

#include "search.h"
#include "sort.h"

namespace ferrow {

namespace {

template <class T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

// Builds out from the ends of g sorted by cell; key(x) is the cell of a
// sorted entry and end(x) its end number.
template <class Sorted, class Key, class End>
bool build(grid& g, Sorted& sorted, Key key, End end, links& out) {
    const std::size_t size = sorted.size();
    out.state.assign(size, 0);
    // Occupied end cells: those inside a run across their row, found by
    // walking the runs alongside the nodes, both in row-major order, and
    // those inside a run down their column: the last down run that starts
    // at or above the cell in column-major order must reach it.
    std::vector<std::uint64_t> down_starts(g.down.size());
    for (std::size_t i = 0; i < g.down.size(); ++i)
        down_starts[i] = g.down[i].start;
    const sorted_index<std::uint64_t> down_index(down_starts, g.rb + g.cb);
    const auto down_covers = [&](std::uint32_t r, std::uint32_t c) {
        const std::uint64_t x = std::uint64_t{c} << g.rb | r;
        const std::size_t i = down_index.upto(down_starts, x);
        return i > 0 && g.down[i - 1].start >> g.rb == c && g.down[i - 1].last >= r;
    };
    std::size_t h = 0;
    for (std::size_t p = 0; p < size;) {
        const std::uint64_t k = key(sorted[p]);
        std::size_t q = p + 1;
        while (q < size && key(sorted[q]) == k)
            ++q;
        if (q - p > max_links)
            return false;
        const std::uint32_t r = g.row(k), c = g.col(k);
        while (h < g.across.size() &&
               (g.row(g.across[h].start) < r ||
                (g.row(g.across[h].start) == r && g.across[h].last < c)))
            ++h;
        const bool taken = (h < g.across.size() && g.row(g.across[h].start) == r &&
                            g.col(g.across[h].start) <= c) ||
                           (!g.down.empty() && down_covers(r, c));
        out.state[p] = static_cast<std::uint8_t>(head | (q - p) | (taken ? occupied : 0));
        p = q;
    }
    release(down_starts);
    release(g.across);
    release(g.down);

    std::vector<node> node_of(size);
    node u = 0;
    for (std::size_t p = 0; p < size; ++p) {
        if (out.state[p] & head)
            u = static_cast<node>(p);
        node_of[end(sorted[p])] = u;
    }
    out.adj.resize(size);
    for (std::size_t p = 0; p < size; ++p)
        out.adj[p] = node_of[end(sorted[p]) ^ 1];
    return true;
}

}  // namespace

bool link(grid& g, links& out) {
    const unsigned kb = g.rb + g.cb;
    if (g.wide) {
        const auto key = [](const wide_end& x) { return x.key(); };
        radix_sort(g.wide_ends, kb, key);
        const bool ok = build(g, g.wide_ends, key, [](const wide_end& x) { return x.end; }, out);
        release(g.wide_ends);
        return ok;
    }
    // The cell key above the end number, in the end array's own storage.
    const std::size_t size = g.ends.size();
    const unsigned eb = size > 1 ? static_cast<unsigned>(std::bit_width(size - 1)) : 0;
    for (std::size_t e = 0; e < size; ++e)
        g.ends[e] = g.ends[e] << eb | e;
    const std::uint64_t mask = (std::uint64_t{1} << eb) - 1;
    const auto key = [eb](std::uint64_t x) { return x >> eb; };
    radix_sort(g.ends, kb, key);
    const bool ok = build(g, g.ends, key, [mask](std::uint64_t x) { return x & mask; }, out);
    release(g.ends);
    return ok;
}

}  // namespace ferrow
