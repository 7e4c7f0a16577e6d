// ferrow-explain: one walk along a part's records (see part_walk.h).
#include "part_walk.h"

#include <cstring>

namespace ferrow::explain {

buffer<std::uint32_t> walk_along(std::span<const record_ends> ends, std::size_t cells) {
    const std::size_t r = ends.size();
    buffer<std::uint32_t> walk;
    if (r == 0)
        return walk;
    // Each cell's records in the list's order, in at[first[v], first[v + 1]):
    // counted, then placed from the last record back, each block filled
    // from its end. A record that stays on its start cell is there twice,
    // as it counts twice in the cell's degree.
    buffer<std::uint32_t> first;
    first.assign(cells + 1, 0);
    for (const record_ends& e : ends) {
        ++first[e.first];
        ++first[e.second];
    }
    for (std::size_t v = 1; v <= cells; ++v)
        first[v] += first[v - 1];
    buffer<std::uint32_t> at(2 * r);
    for (std::size_t i = r; i-- > 0;) {
        at[--first[ends[i].second]] = static_cast<std::uint32_t>(i);
        at[--first[ends[i].first]] = static_cast<std::uint32_t>(i);
    }
    const auto odd = [&first](std::uint32_t v) { return (first[v + 1] - first[v]) % 2 == 1; };
    std::uint32_t v = ends[0].first;
    for (const record_ends& e : ends)
        if (odd(e.first) || odd(e.second)) {
            v = odd(e.first) ? e.first : e.second;
            break;
        }
    const auto other = [ends](std::uint32_t e, std::uint32_t from) {
        return ends[e].first == from ? ends[e].second : ends[e].first;
    };
    // Hierholzer: walk on along unused records until stuck, then back up,
    // writing each record as it is backed over. The records on the way
    // stand at the front of `walk`, as a stack, and the trail, which comes
    // out last record first, fills it from the back: together they never
    // hold more than the r records. Backing over a record returns to its
    // other end, so the stack needs no cells.
    buffer<std::uint32_t> next(cells);
    std::memcpy(next.data(), first.data(), cells * sizeof(std::uint32_t));
    buffer<std::uint8_t> used;
    used.assign(r, 0);
    walk.resize(r);
    std::size_t depth = 0, trail = 0;
    for (;;) {
        while (next[v] < first[v + 1] && used[at[next[v]]])
            ++next[v];
        if (next[v] < first[v + 1]) {
            const std::uint32_t e = at[next[v]];
            used[e] = 1;
            walk[depth++] = e;
            v = other(e, v);
        } else if (depth > 0) {
            const std::uint32_t e = walk[--depth];
            walk[r - ++trail] = e;
            v = other(e, v);
        } else {
            break;
        }
    }
    std::memmove(walk.data(), walk.data() + (r - trail), trail * sizeof(std::uint32_t));
    for (std::size_t i = 0; i < r; ++i)
        if (!used[i])
            walk[trail++] = static_cast<std::uint32_t>(i);
    return walk;
}

}  // namespace ferrow::explain
