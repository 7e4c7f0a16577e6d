// ferrow: forced-end propagation over the end cells.
#include "propagation.h"

#include <algorithm>
#include <array>

namespace ferrow {

forcing propagate(end_cells cells, bool why) {
    forcing out{std::move(cells), 0, std::nullopt, {}};
    end_cells& c = out.cells;
    buffer<node> queue;
    for (const node u : c.nodes())
        if (c.occupied(u))
            queue.push_back(u);
    for (std::size_t front = 0; front < queue.size(); ++front) {
        const node u = queue[front];
        // The walk reads a copy of u's links, as the lists of the ends it
        // forces change under it.
        const std::span<const node> links = c.links(u);
        std::array<node, max_ends> snap;
        std::copy(links.begin(), links.end(), snap.begin());
        for (std::size_t i = 0; i < links.size(); ++i) {
            const node w = snap[i];
            if (c.occupied(w)) {
                out.clash = forced_clash{u, i, w};
                return out;
            }
            c.occupy(w);
            queue.push_back(w);
            c.drop(w, u);
            ++out.forced;
            if (why) {
                if (out.forced_by.empty())
                    out.forced_by.assign(c.node_bound(), forcing::none);
                out.forced_by[w] = u;
            }
        }
    }
    return out;
}

}  // namespace ferrow
