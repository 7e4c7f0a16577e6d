// ferrow: forced-end propagation, the second rule: an end on an occupied
// cell forces the other end of its segment, which must not be occupied.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <variant>

#include "buffer.h"
#include "end_cells.h"
#include "links.h"

namespace ferrow {

// A forced end found occupied: the node whose link forced it (the front of
// the queue), the place of that link in the front's list, and the forced
// node.
struct forced_clash {
    node front;
    std::size_t link;
    node target;
};

// A view of links that can be dropped and that marks nodes occupied:
// g.occupied(u) and g.occupy(u).
template <class G>
concept forcing_view = droppable_view<G> && requires(G& g, node u) {
    { g.occupied(u) } -> std::convertible_to<bool>;
    g.occupy(u);
};

// Forces from the nodes in `queue`, occupied, first in, first out: each
// forces the other ends of the links it holds; a forced end found occupied
// ends it, else it becomes occupied, joins the queue, forces in its turn,
// and loses the first of its links back to the node that forced it. Over
// any forcing view. Returns the first forced end that is occupied already,
// if any; the tracer hears of every end forced. Time O(nodes + links of
// those reached); memory one queue entry per forced node.
template <forcing_view G, class Queue, class T>
std::optional<forced_clash> force(G& g, Queue& queue, T& trace) {
    for (std::size_t front = 0; front < queue.size(); ++front) {
        const node u = queue[front];
        // The walk reads a copy of u's links, as the lists of the ends it
        // forces change under it.
        const auto links = g.links(u);
        std::array<node, max_ends> snap;
        std::copy(links.begin(), links.end(), snap.begin());
        for (std::size_t i = 0; i < links.size(); ++i) {
            const node w = snap[i];
            if (g.occupied(w)) {
                const forced_clash c{u, i, w};
                trace.blocked(c);
                return c;
            }
            trace.forced(u, i, w);
            g.occupy(w);
            queue.push_back(w);
            drop(g, w, u, trace);
        }
    }
    return std::nullopt;
}

// Every occupied node forces the other ends of its links, starting from the
// occupied nodes in row-major order (see force). Returns the end cells so
// left, or the first forced end that is occupied already. Time
// O(nodes + links); memory one queue entry per forced node.
template <class T>
std::variant<end_cells, forced_clash> propagate(end_cells cells, T& trace) {
    buffer<node> queue;
    for (const node u : cells.nodes())
        if (cells.occupied(u))
            queue.push_back(u);
    if (const std::optional<forced_clash> c = force(cells, queue, trace))
        return *c;
    return cells;
}

}  // namespace ferrow
