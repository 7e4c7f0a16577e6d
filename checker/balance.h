// ferrow: the component balance test, the third rule: every group of linked
// cells holds at least half as many cells as link entries.
#pragma once

#include <cstdint>
#include <optional>

#include "buffer.h"
#include "end_cells.h"
#include "links.h"

namespace ferrow {

// A group of cells collected from one root: its first node in row-major
// order, its cells and the link entries they hold.
struct group {
    node root = 0;
    std::int64_t cells = 0, entries = 0;
};

// Walks the group of u along the links a view holds now (links.h): through
// the nodes that `mark` marks (mark(w) marks w and says whether it was
// unmarked), calling `each` once on every node walked; nothing when u was
// marked already. An explicit stack stands in for recursion, so a group of
// any length costs no call depth. Time O(nodes + links of the group);
// memory one stack entry per node of the group.
template <link_view G, class Stack, class Mark, class Each>
void walk_group(const G& g, node u, Stack& stack, Mark&& mark, Each&& each) {
    if (!mark(u))
        return;
    stack.clear();
    stack.push_back(u);
    while (!stack.empty()) {
        const node v = stack.back();
        stack.pop_back();
        each(v);
        for (const node w : g.links(v))
            if (mark(w))
                stack.push_back(w);
    }
}

// Collects the group of u: the nodes walked from u through nodes not yet
// marked (see walk_group), and counts them and the links they hold (none
// when u was marked already).
template <link_view G, class Stack, class Mark>
group collect_group(const G& g, node u, Stack& stack, Mark&& mark) {
    group out{u, 0, 0};
    walk_group(g, u, stack, mark, [&](node v) {
        ++out.cells;
        out.entries += static_cast<std::int64_t>(g.links(v).size());
    });
    return out;
}

// Collects the groups from the nodes of `roots` in turn, and returns the
// first that holds fewer cells than half its link entries, the half rounded
// down; the tracer hears of every group. Time O(nodes + links of the groups
// collected).
template <link_view G, class Roots, class Stack, class Mark, class T>
std::optional<group> first_unbalanced(const G& g, const Roots& roots, Stack& stack, Mark&& mark, T& trace) {
    for (const node u : roots) {
        const group found = collect_group(g, u, stack, mark);
        if (found.cells == 0)
            continue;  // reached from an earlier root
        trace.group(found);
        if (found.cells < found.entries / 2)
            return found;
    }
    return std::nullopt;
}

// Collects the groups from root nodes in row-major order (cells without
// links each form a group of one cell and no entry, not collected here);
// every group needs at least half as many cells as link entries, the half
// rounded down. Returns the first group that has fewer; the tracer hears
// of every group, and of the end cells as the test leaves them, at the
// unbalanced group or with every group balanced.
// Time O(nodes + links).
template <class T>
std::optional<group> balance(end_cells cells, T& trace) {
    buffer<node> stack;
    const std::optional<group> found =
        first_unbalanced(cells, cells.nodes(), stack, [&cells](node w) { return cells.visit(w); }, trace);
    if (found)
        trace.unbalanced(cells, *found);
    else
        trace.balanced(cells);
    return found;
}

}  // namespace ferrow
