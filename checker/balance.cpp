// ferrow: the component balance test.
#include "balance.h"

namespace ferrow {

std::pair<std::int64_t, std::int64_t> dfs(links& g, node u, std::vector<node>& stack) {
    if (g.state[u] & visited)
        return {0, 0};
    std::int64_t cells = 0, entries = 0;
    g.state[u] |= visited;
    stack.assign(1, u);
    while (!stack.empty()) {
        const node v = stack.back();
        stack.pop_back();
        ++cells;
        const unsigned count = g.count(v);
        entries += count;
        for (unsigned i = 0; i < count; ++i) {
            const node w = g.adj[v + i];
            if (!(g.state[w] & visited)) {
                g.state[w] |= visited;
                stack.push_back(w);
            }
        }
    }
    return {cells, entries};
}

bool balance(links& g) {
    std::vector<node> stack;
    for (std::size_t p = 0; p < g.state.size(); ++p)
        if ((g.state[p] & (head | visited)) == head) {
            const auto [cells, entries] = dfs(g, static_cast<node>(p), stack);
            if (cells < entries / 2)
                return false;
        }
    return true;
}

}  // namespace ferrow
