// ferrow: forced-end propagation, the second rule: an end on an occupied
// cell forces the other end of its segment, which must not be occupied.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <variant>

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

// Every occupied node forces the other ends of its links, first in, first
// out, starting from the occupied nodes in row-major order; a forced end
// becomes occupied, forces in its turn, and loses the first of its links
// back to the node that forced it. Returns the end cells so left, or the
// first forced end that is occupied already; the tracer hears of every
// end forced. Time O(nodes + links); memory one queue entry per forced
// node.
template <class T>
std::variant<end_cells, forced_clash> propagate(end_cells cells, T& trace) {
    buffer<node> queue;
    for (const node u : cells.nodes())
        if (cells.occupied(u))
            queue.push_back(u);
    for (std::size_t front = 0; front < queue.size(); ++front) {
        const node u = queue[front];
        // The walk reads a copy of u's links, as the lists of the ends it
        // forces change under it.
        const std::span<const node> links = cells.links(u);
        std::array<node, max_ends> snap;
        std::copy(links.begin(), links.end(), snap.begin());
        for (std::size_t i = 0; i < links.size(); ++i) {
            const node w = snap[i];
            if (cells.occupied(w)) {
                const forced_clash c{u, i, w};
                trace.blocked(c);
                return c;
            }
            trace.forced(u, i, w);
            cells.occupy(w);
            queue.push_back(w);
            cells.drop(w, u, trace);
        }
    }
    return cells;
}

}  // namespace ferrow
