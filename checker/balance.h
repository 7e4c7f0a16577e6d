// ferrow: the component balance test, the third rule: every group of linked
// cells holds at least half as many cells as link entries.
#pragma once

#include <cstdint>
#include <optional>

#include "buffer.h"
#include "end_cells.h"

namespace ferrow {

// A group of cells collected from one root: its first node in row-major
// order, its cells and the link entries they hold.
struct group {
    node root = 0;
    std::int64_t cells = 0, entries = 0;
};

// Collects the group of u: the nodes reachable from u along the stored
// links through nodes not yet visited, marking them visited, and counts
// them and the links they hold (none when u was visited already). An
// explicit stack stands in for recursion, so a group of any length costs
// no call depth. Time O(nodes + links of the group); memory one stack
// entry per node of the group.
inline group collect_group(end_cells& cells, node u, buffer<node>& stack) {
    group g{u, 0, 0};
    if (!cells.visit(u))
        return g;
    stack.clear();
    stack.push_back(u);
    while (!stack.empty()) {
        const node v = stack.back();
        stack.pop_back();
        ++g.cells;
        const std::span<const node> links = cells.links(v);
        g.entries += static_cast<std::int64_t>(links.size());
        for (const node w : links)
            if (cells.visit(w))
                stack.push_back(w);
    }
    return g;
}

// Collects the groups from root nodes in row-major order (cells without
// links each form a group of one cell and no entry, not collected here);
// every group needs at least half as many cells as link entries, the half
// rounded down. Returns the first group that has fewer; the tracer hears
// of every group, and of the end cells as the unbalanced one leaves them.
// Time O(nodes + links).
template <class T>
std::optional<group> balance(end_cells cells, T& trace) {
    buffer<node> stack;
    for (const node u : cells.nodes()) {
        const group g = collect_group(cells, u, stack);
        if (g.cells == 0)
            continue;  // reached from an earlier root
        trace.group(g);
        if (g.cells < g.entries / 2) {
            trace.unbalanced(cells, g);
            return g;
        }
    }
    return std::nullopt;
}

}  // namespace ferrow
