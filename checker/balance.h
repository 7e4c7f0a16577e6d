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
    // The node to walk next stays out of the stack: the last node marked
    // would be the first taken off it, and a path then walks without a
    // round trip through memory. The order is the stack's all the same.
    node v = u;
    for (;;) {
        each(v);
        bool found = false;
        node next = 0;
        for (const node w : g.links(v))
            if (mark(w)) {
                if (found)
                    stack.push_back(next);
                next = w;
                found = true;
            }
        if (!found) {
            if (stack.empty())
                return;
            next = stack.back();
            stack.pop_back();
        }
        v = next;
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

// The end cells' nodes not visited yet, in row-major order, each found
// when the walk from the one before is done: the roots of the groups still
// to collect.
class unvisited_nodes {
public:
    explicit unvisited_nodes(const end_cells& cells) : cells_(&cells) {}

    class iterator {
    public:
        iterator(const end_cells* cells, node u) : cells_(cells), u_(u) {}
        node operator*() const { return u_; }
        iterator& operator++() {
            u_ = cells_->next_unvisited(u_ + 1);
            return *this;
        }
        bool operator==(const iterator& o) const { return u_ == o.u_; }

    private:
        const end_cells* cells_;
        node u_;
    };
    iterator begin() const { return {cells_, cells_->next_unvisited(0)}; }
    iterator end() const { return {cells_, static_cast<node>(cells_->node_bound())}; }

private:
    const end_cells* cells_;
};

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
        first_unbalanced(cells, unvisited_nodes(cells), stack, [&cells](node w) { return cells.visit(w); }, trace);
    if (found)
        trace.unbalanced(cells, *found);
    else
        trace.balanced(cells);
    return found;
}

}  // namespace ferrow
