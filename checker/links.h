// ferrow: the view through which the walks over linked cells read and drop
// links. ferrow's end cells hold their links one way, and the explanation's
// repair another; each shows the walks the links a node holds now.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "cell_keys.h"

namespace ferrow {

using node = std::uint32_t;

// A view of linked nodes: g.links(u) is the list of the links u holds now,
// in order, each the node at the link's other end (size() and [i], and
// begin() and end()). A link joins two nodes by a record: a view that knows
// the records gives the record of u's i-th link (record_view).
template <class G>
concept link_view = requires(const G& g, node u, std::size_t i) {
    { g.links(u).size() } -> std::convertible_to<std::size_t>;
    { g.links(u)[i] } -> std::convertible_to<node>;
};

// A view that knows the record of each link and the cell of each node:
// g.record(u, i) and g.cell_of(u).
template <class G>
concept record_view = link_view<G> && requires(const G& g, node u, std::size_t i) {
    { g.record(u, i) } -> std::convertible_to<std::size_t>;
    { g.cell_of(u) } -> std::convertible_to<cell>;
};

// A view in which a link can be dropped: g.replace_by_last(u, i) moves u's
// last link into the place of its i-th, and u holds one link fewer.
template <class G>
concept droppable_view = link_view<G> && requires(G& g, node u, std::size_t i) { g.replace_by_last(u, i); };

// Drops the first link of w to u; w's last link takes its place, which the
// tracer hears of. Time O(links of w).
template <droppable_view G, class T>
void drop(G& g, node w, node u, T& trace) {
    const auto links = g.links(w);
    const std::size_t last = links.size() - 1;
    for (std::size_t j = 0; j <= last; ++j)
        if (links[j] == u) {
            g.replace_by_last(w, j);
            trace.dropped(w, j, last);
            return;
        }
}

}  // namespace ferrow
