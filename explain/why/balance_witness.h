// ferrow-explain: the witness of the balance rule: a part of an unbalanced
// group with one record more than it has cells.
#pragma once

#include "balance.h"
#include "explanation.h"
#include "link_ends.h"

namespace ferrow::explain {

// Finds a small bicycle in the unbalanced group g, on the end cells as the
// balance test left them: a connected part of the group that holds exactly
// one record more than it has cells (two loops joined), as cells and
// records; or, should the group hold no such part, the whole group.
// Earlier groups are marked first, then a breadth-first search from the
// root, along the stored links, stops at the second record that closes a
// loop; the bicycle is the two loops' records and the tree paths that join
// their ends. Every mark and tree entry is an array indexed by node, so
// the search is linear. Time O(nodes before the root + links of the part
// searched), O(r log r) for the r records of a whole group; memory 13
// bytes a slot, touched only where the search goes.
imbalance balance_witness(const end_cells& cells, const group& g, const link_ends& ends, const record_log& records);

}  // namespace ferrow::explain
