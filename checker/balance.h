// ferrow: the component balance test, the third phase.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "links.h"

namespace ferrow {

// Counts the nodes reachable from u along the stored links through nodes
// not yet visited, and the links those nodes hold, marking them visited.
// An explicit stack stands in for recursion, so a group of any length
// costs no call depth. Time O(nodes + links of the group); memory one
// stack entry per node of the group.
std::pair<std::int64_t, std::int64_t> dfs(links& g, node u, std::vector<node>& stack);

// Collects the groups from root nodes in row-major order; every group needs
// at least half as many cells as link entries, the half rounded down. Cells
// without links form groups of one cell and no link, which always pass.
// Time O(nodes + links).
bool balance(links& g);

}  // namespace ferrow
