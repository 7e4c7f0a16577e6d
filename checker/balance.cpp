// ferrow: the component balance test.
#include "balance.h"

#include <algorithm>
#include <unordered_map>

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

bicycle witness(end_cells& cells, node root) {
    // Earlier groups are closed under the stored links: marking them again
    // leaves unvisited exactly the root's group.
    cells.forget_visits();
    buffer<node> stack;
    for (const node u : cells.nodes()) {
        if (u >= root)
            break;
        dfs(cells, u, stack);
    }
    struct reached {
        node parent;
        std::uint32_t record;  // the record that reached it
        std::uint32_t depth;
    };
    std::unordered_map<node, reached> tree;
    tree[root] = {root, ~std::uint32_t{0}, 0};
    cells.visit(root);
    // The first two records, each with its two ends, that join nodes the
    // search had reached already: each closes a loop.
    struct loop {
        std::uint32_t record;
        node a, b;
    };
    std::vector<loop> loops;
    std::vector<node> order{root};
    for (std::size_t next = 0; next < order.size() && loops.size() < 2; ++next) {
        const node u = order[next];
        const std::span<const node> links = cells.links(u);
        for (std::size_t i = 0; i < links.size() && loops.size() < 2; ++i) {
            const node w = links[i];
            const std::uint32_t r = cells.end_of(u, i) >> 1;
            if (cells.visit(w)) {
                tree[w] = {u, r, tree[u].depth + 1};
                order.push_back(w);
                continue;
            }
            const auto found = tree.find(w);
            if (found == tree.end() || r == tree[u].record)
                continue;  // an earlier group, or the link back along the tree
            if (std::none_of(loops.begin(), loops.end(), [r](const loop& l) { return l.record == r; }))
                loops.push_back({r, u, w});
        }
    }
    bicycle out;
    if (loops.size() < 2) {
        // No two loops: the whole group, with every record it holds.
        out.whole = true;
        out.nodes = order;
        for (const node u : order)
            for (std::size_t i = 0; i < cells.links(u).size(); ++i)
                out.records.push_back(cells.end_of(u, i) >> 1);
        std::sort(out.records.begin(), out.records.end());
        out.records.erase(std::unique(out.records.begin(), out.records.end()), out.records.end());
        return out;
    }
    // The tree paths that join the four ends meet at their lowest common
    // ancestor; together with the two loops' records they form the bicycle.
    const auto ancestor = [&](node a, node b) {
        while (tree[a].depth > tree[b].depth)
            a = tree[a].parent;
        while (tree[b].depth > tree[a].depth)
            b = tree[b].parent;
        while (a != b) {
            a = tree[a].parent;
            b = tree[b].parent;
        }
        return a;
    };
    const node top = ancestor(ancestor(loops[0].a, loops[0].b), ancestor(loops[1].a, loops[1].b));
    std::vector<node> seen;
    for (node u : {loops[0].a, loops[0].b, loops[1].a, loops[1].b})
        for (; std::find(seen.begin(), seen.end(), u) == seen.end(); u = tree[u].parent) {
            seen.push_back(u);
            if (u == top)
                break;
            out.records.push_back(tree[u].record);
        }
    out.nodes = seen;
    out.records.push_back(loops[0].record);
    out.records.push_back(loops[1].record);
    return out;
}

}  // namespace ferrow
