// ferrow: the cells that carry segment ends and the links between them.
#pragma once

#include <cstdint>
#include <vector>

#include "grid.h"

namespace ferrow {

// A cell that carries segment ends is a node: it is named by the position
// of its first link in `adj`, and its links follow that one. Nodes ascend
// in row-major order of their cells; cells without links take no part in
// the last two phases and are not stored.
using node = std::uint32_t;

// Bits of `links::state`, kept at a node's position.
inline constexpr std::uint8_t count_mask = 7;  // links the node holds now
inline constexpr std::uint8_t head = 8;        // a node starts here
inline constexpr std::uint8_t occupied = 16;
inline constexpr std::uint8_t visited = 32;

// The links of every node, in placement order, and each node's state.
struct links {
    std::vector<node> adj;
    std::vector<std::uint8_t> state;

    unsigned count(node u) const { return state[u] & count_mask; }
};

// A cell may carry at most this many segment ends.
inline constexpr unsigned max_links = 5;

// Numbers the end cells of g in row-major order, marks those that are inner
// cells of a segment occupied, and links the two ends of every segment.
// Returns false, as soon as it is seen, when a cell carries more than
// max_links ends. Releases the runs and ends of g as it goes. Needs the
// runs of g as place leaves them.
// Time O(e * b / 11 + e log d) for e segment ends, b key bits and d down
// runs; memory about 17 bytes an end besides g.
bool link(grid& g, links& out);

}  // namespace ferrow
