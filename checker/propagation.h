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

// Forces from u, occupied: the other ends of the links u holds, each found
// occupied ends it, else it becomes occupied, joins the queue to force in
// its turn, and loses the first of its links back to u (see force). Returns
// the forced end found occupied, if any. Time O(links of u and of the ends
// it forces).
template <forcing_view G, class Queue, class T>
std::optional<forced_clash> force_from(G& g, node u, Queue& queue, T& trace) {
    // The walk reads a copy of u's links, as the lists of the ends it
    // forces change under it. A node has at most max_ends links, so the
    // copy goes value by value, unrolled, rather than through a call.
    const auto links = g.links(u);
    const std::size_t n = std::min<std::size_t>(links.size(), max_ends);
    std::array<node, max_ends> snap;
#pragma GCC unroll 5
    for (std::size_t i = 0; i < max_ends; ++i)
        if (i < n)
            snap[i] = links[i];
    for (std::size_t i = 0; i < n; ++i) {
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
    return std::nullopt;
}

// Forces from the nodes in `queue`, occupied, first in, first out: each
// forces the other ends of the links it holds; a forced end found occupied
// ends it, else it becomes occupied, joins the queue, forces in its turn,
// and loses the first of its links back to the node that forced it. Over
// any forcing view. Returns the first forced end that is occupied already,
// if any; the tracer hears of every end forced. Time O(nodes + links of
// those reached); memory one queue entry per forced node.
template <forcing_view G, class Queue, class T>
std::optional<forced_clash> force(G& g, Queue& queue, T& trace) {
    for (std::size_t front = 0; front < queue.size(); ++front)
        if (const std::optional<forced_clash> c = force_from(g, queue[front], queue, trace))
            return c;
    return std::nullopt;
}

// A queue of nodes, first in, first out, that holds only the nodes not yet
// taken out: in a ring whose size, a power of two, doubles when it is full.
// Forcing along a chain then keeps a handful of entries however long the
// chain, and touches no fresh pages. Memory at most 12 bytes per entry held
// at once (while it doubles).
class node_fifo {
public:
    bool empty() const { return count_ == 0; }
    void push_back(node u) {
        if (count_ == ring_.size())
            double_ring();
        ring_[(head_ + count_) & (ring_.size() - 1)] = u;
        ++count_;
    }
    node pop_front() {
        const node u = ring_[head_];
        head_ = (head_ + 1) & (ring_.size() - 1);
        --count_;
        return u;
    }

private:
    void double_ring() {
        buffer<node> wider(ring_.empty() ? 16 : 2 * ring_.size());
        for (std::size_t i = 0; i < count_; ++i)
            wider[i] = ring_[(head_ + i) & (ring_.size() - 1)];
        ring_ = std::move(wider);
        head_ = 0;
    }

    buffer<node> ring_;
    std::size_t head_ = 0, count_ = 0;
};

// Every occupied node forces the other ends of its links, starting from the
// occupied nodes in row-major order (see force), through a queue that lets
// go of the nodes done. Returns the end cells so left, or the first forced
// end that is occupied already. Time O(nodes / 8 + links of the forced
// nodes); memory one queue entry per node waiting at once.
template <class T>
std::variant<end_cells, forced_clash> propagate(end_cells cells, T& trace) {
    node_fifo queue;
    const auto bound = static_cast<node>(cells.node_bound());
    for (node u = cells.next_occupied(0); u < bound; u = cells.next_occupied(u + 1))
        queue.push_back(u);
    while (!queue.empty())
        if (const std::optional<forced_clash> c = force_from(cells, queue.pop_front(), queue, trace))
            return *c;
    return cells;
}

}  // namespace ferrow
