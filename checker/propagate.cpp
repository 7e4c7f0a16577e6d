// ferrow: forced-end propagation over the nodes.
#include "propagate.h"

#include <algorithm>
#include <array>

namespace ferrow {

bool propagate(links& g) {
    std::vector<node> queue;
    for (std::size_t p = 0; p < g.state.size(); ++p)
        if ((g.state[p] & (head | occupied)) == (head | occupied))
            queue.push_back(static_cast<node>(p));
    for (std::size_t front = 0; front < queue.size(); ++front) {
        const node u = queue[front];
        // The walk reads a copy of u's links, as the lists of the ends it
        // forces change under it.
        const unsigned count = g.count(u);
        std::array<node, max_links> snap;
        std::copy_n(g.adj.begin() + u, count, snap.begin());
        for (unsigned i = 0; i < count; ++i) {
            const node w = snap[i];
            if (g.state[w] & occupied)
                return false;
            g.state[w] |= occupied;
            queue.push_back(w);
            const unsigned last = g.count(w) - 1;
            for (unsigned j = 0; j <= last; ++j)
                if (g.adj[w + j] == u) {
                    g.adj[w + j] = g.adj[w + last];
                    g.state[w] = static_cast<std::uint8_t>(g.state[w] - 1);  // the count is the low bits
                    break;
                }
        }
    }
    return true;
}

}  // namespace ferrow
