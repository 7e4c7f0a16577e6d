// ferrow: the component balance test.
#include "balance.h"

namespace ferrow {

std::pair<std::int64_t, std::int64_t> dfs(end_cells& cells, node u, buffer<node>& stack) {
    if (!cells.visit(u))
        return {0, 0};
    std::int64_t count = 0, entries = 0;
    stack.clear();
    stack.push_back(u);
    while (!stack.empty()) {
        const node v = stack.back();
        stack.pop_back();
        ++count;
        const std::span<const node> links = cells.links(v);
        entries += static_cast<std::int64_t>(links.size());
        for (const node w : links)
            if (cells.visit(w))
                stack.push_back(w);
    }
    return {count, entries};
}

balance_test balance(end_cells cells) {
    balance_test out{std::move(cells), 0, std::nullopt, std::nullopt};
    buffer<node> stack;
    for (const node u : out.cells.nodes()) {
        const auto [count, entries] = dfs(out.cells, u, stack);
        if (count == 0)
            continue;  // reached from an earlier root
        const group g{u, count, entries};
        ++out.groups;
        if (!out.fullest || g.entries - 2 * g.cells > out.fullest->entries - 2 * out.fullest->cells)
            out.fullest = g;
        if (g.cells < g.entries / 2) {
            out.unbalanced = g;
            break;
        }
    }
    return out;
}

}  // namespace ferrow
