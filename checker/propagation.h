// ferrow: forced-end propagation, the second rule: an end on an occupied
// cell forces the other end of its segment, which must not be occupied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "buffer.h"
#include "end_cells.h"

namespace ferrow {

// A forced end found occupied: the node whose link forced it (the front of
// the queue), the place of that link in the front's list, and the forced
// node.
struct forced_clash {
    node front;
    std::size_t link;
    node target;
};

// What propagation leaves: the end cells with every forced end occupied and
// its link back dropped, how many ends it forced, the clash if one stopped
// it, and, when asked why, how each forced node was forced.
struct forcing {
    end_cells cells;
    std::uint64_t forced = 0;
    std::optional<forced_clash> clash;
    // When asked why, and once an end is forced: the node that forced each
    // node, or `none`. The forcing link is the node's first link to it.
    buffer<node> forced_by;
    static constexpr node none = ~node{0};
};

// Every occupied node forces the other ends of its links, first in, first
// out, starting from the occupied nodes in row-major order; a forced end
// becomes occupied, forces in its turn, and loses the first of its links
// back to the node that forced it. Stops at the first forced end that is
// occupied already. Time O(nodes + links); memory one queue entry per
// forced node (and one slot number per slot when asked why).
forcing propagate(end_cells cells, bool why);

}  // namespace ferrow
