// ferrow-explain: the cells of one group, walked as the balance test walks
// it.
#pragma once

#include "buffer.h"
#include "link_ends.h"

namespace ferrow::explain {

// The cells of the group the balance test collected from `root`, on the end
// cells as the test left them: the groups of the nodes before the root
// marked first, as the bicycle search marks them (a link may lead back
// into one of them, which the test had walked already), then the root's
// group walked by the test's own walk, each cell once, in the order
// walked. Time O(nodes + links of the groups up to the root's); memory a
// byte a slot for the marks, and the group's cells.
buffer<cell> group_cells(const linked_ends& g, node root);

}  // namespace ferrow::explain
