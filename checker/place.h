// ferrow: segment placement, the first phase: no cell may be an inner cell
// of two segments.
#pragma once

#include "grid.h"

namespace ferrow {

// Whether the inner-cell runs of g are pairwise disjoint. Sorts the runs of
// g in place: across by row-major key, down by column-major key.
// Time O(r log r) for r runs (radix sorts, then a sweep with a Fenwick
// tree over the columns of the down runs); memory O(r).
bool place(grid& g);

}  // namespace ferrow
