// ferrow: the component balance test, the third rule: every group of linked
// cells holds at least half as many cells as link entries.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "buffer.h"
#include "end_cells.h"

namespace ferrow {

// A group of cells collected from one root: its first node in row-major
// order, its cells and the link entries they hold.
struct group {
    node root = 0;
    std::int64_t cells = 0, entries = 0;
};

// What the test leaves: the end cells with every node visited (or those up
// to the unbalanced group), the groups of linked cells it counted (cells
// without links each form a group of one cell and no entry, not counted
// here), the fullest of them (the least room left under the rule: the
// largest entries - 2 * cells, the first in row-major order among equals),
// and the unbalanced group if one stopped it.
struct balance_test {
    end_cells cells;
    std::uint64_t groups = 0;
    std::optional<group> fullest;
    std::optional<group> unbalanced;
};

// Counts the nodes reachable from u along the stored links through nodes
// not yet visited, and the links those nodes hold, marking them visited.
// An explicit stack stands in for recursion, so a group of any length
// costs no call depth. Time O(nodes + links of the group); memory one
// stack entry per node of the group.
std::pair<std::int64_t, std::int64_t> dfs(end_cells& cells, node u, buffer<node>& stack);

// A connected part of an unbalanced group that holds exactly one record
// more than it has cells (two loops joined), as nodes and records; or, should
// the group hold no such part, the whole group, `whole` set.
struct bicycle {
    std::vector<node> nodes;
    std::vector<std::uint32_t> records;
    bool whole = false;
};

// Finds a small bicycle in the unbalanced group of `root`, on end cells
// that kept their ends (asked why) and that the balance test left: earlier
// groups are marked again, then a breadth-first search from the root, along
// the stored links, stops at the second record that closes a loop; the
// bicycle is the two loops' records and the tree paths that join their ends.
// Time O(nodes before the root + links of the part searched).
bicycle witness(end_cells& cells, node root);

// Collects the groups from root nodes in row-major order; every group needs
// at least half as many cells as link entries, the half rounded down.
// Time O(nodes + links).
balance_test balance(end_cells cells);

}  // namespace ferrow
