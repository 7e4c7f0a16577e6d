// ferrow-explain: one walk along a part's records (see part_walk.h).
#include "part_walk.h"

#include <algorithm>
#include <vector>

namespace ferrow::explain {

namespace {

std::uint64_t key_of(cell c) { return std::uint64_t{c.row} << 32 | c.col; }

}  // namespace

buffer<std::uint32_t> walk_along(std::span<const std::pair<cell, cell>> ends) {
    const std::size_t r = ends.size();
    buffer<std::uint32_t> walk;
    if (r == 0)
        return walk;
    // The cells numbered 0 to n - 1 by their keys.
    std::vector<std::uint64_t> keys;
    keys.reserve(2 * r);
    for (const auto& [a, b] : ends) {
        keys.push_back(key_of(a));
        keys.push_back(key_of(b));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const auto id = [&keys](cell c) {
        return static_cast<std::uint32_t>(std::lower_bound(keys.begin(), keys.end(), key_of(c)) - keys.begin());
    };
    const std::size_t n = keys.size();
    std::vector<std::uint32_t> from(r), to(r), first(n + 1, 0);
    for (std::size_t i = 0; i < r; ++i) {
        from[i] = id(ends[i].first);
        to[i] = id(ends[i].second);
        ++first[from[i] + 1];
        ++first[to[i] + 1];
    }
    for (std::size_t v = 0; v < n; ++v)
        first[v + 1] += first[v];
    // Each cell's records, in the list's order; a record that stays on its
    // start cell is there twice, as it counts twice in the cell's degree.
    std::vector<std::uint32_t> at(first.begin(), first.end() - 1), records(2 * r);
    for (std::size_t i = 0; i < r; ++i) {
        records[at[from[i]]++] = static_cast<std::uint32_t>(i);
        records[at[to[i]]++] = static_cast<std::uint32_t>(i);
    }
    const auto odd = [&first](std::uint32_t v) { return (first[v + 1] - first[v]) % 2 == 1; };
    std::uint32_t start = from[0];
    for (std::size_t i = 0; i < r; ++i)
        if (odd(from[i]) || odd(to[i])) {
            start = odd(from[i]) ? from[i] : to[i];
            break;
        }
    // Hierholzer: walk on along unused records until stuck, then back up,
    // writing each record as it is backed over; the trail comes out last
    // record first.
    constexpr std::uint32_t none = ~std::uint32_t{0};
    std::vector<std::uint8_t> used(r, 0);
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{start, none}};  // a cell, the record that led to it
    walk.reserve(r);
    while (!stack.empty()) {
        const std::uint32_t v = stack.back().first;
        while (next[v] < first[v + 1] && used[records[next[v]]])
            ++next[v];
        if (next[v] < first[v + 1]) {
            const std::uint32_t e = records[next[v]];
            used[e] = 1;
            stack.emplace_back(from[e] == v ? to[e] : from[e], e);
        } else {
            if (stack.back().second != none)
                walk.push_back(stack.back().second);
            stack.pop_back();
        }
    }
    std::reverse(walk.begin(), walk.end());
    for (std::size_t i = 0; i < r; ++i)
        if (!used[i])
            walk.push_back(static_cast<std::uint32_t>(i));
    return walk;
}

}  // namespace ferrow::explain
