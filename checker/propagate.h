// ferrow: forced-end propagation, the second phase.
#pragma once

#include "links.h"

namespace ferrow {

// Every occupied node forces the other ends of its links, first in, first
// out, starting from the occupied nodes in row-major order; a forced end
// becomes occupied, forces in its turn, and loses the first of its links
// back to the node that forced it (its last link takes that place).
// Returns false when a forced end is occupied already.
// Time O(nodes + links); memory one queue entry per forced node.
bool propagate(links& g);

}  // namespace ferrow
