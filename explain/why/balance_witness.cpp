// ferrow-explain: the bicycle search in an unbalanced group.
#include "balance_witness.h"

#include <algorithm>
#include <vector>

namespace ferrow::explain {

namespace {

// Where the search stands with a node.
enum mark : std::uint8_t { unseen, earlier, reached, on_witness };

}  // namespace

imbalance balance_witness(const end_cells& cells, const group& g, const link_ends& ends, const record_log& records) {
    const node root = g.root;
    buffer<std::uint8_t> marks;
    marks.assign(cells.node_bound(), unseen);
    // Earlier groups are closed under the stored links: marking what their
    // roots reach leaves unseen exactly the root's group.
    buffer<node> stack;
    for (const node u : cells.nodes()) {
        if (u >= root)
            break;
        if (marks[u] != unseen)
            continue;
        marks[u] = earlier;
        stack.push_back(u);
        while (!stack.empty()) {
            const node v = stack.back();
            stack.pop_back();
            for (const node w : cells.links(v))
                if (marks[w] == unseen) {
                    marks[w] = earlier;
                    stack.push_back(w);
                }
        }
    }
    // The search tree: each reached node's parent, the record that reached
    // it and its depth, written only for the nodes reached.
    buffer<node> parent(cells.node_bound());
    buffer<std::uint32_t> by(cells.node_bound()), depth(cells.node_bound());
    parent[root] = root;
    by[root] = ~std::uint32_t{0};
    depth[root] = 0;
    marks[root] = reached;
    // The first two records, each with its two ends, that join nodes the
    // search had reached already: each closes a loop.
    struct loop {
        std::uint32_t record;
        node a, b;
    };
    std::vector<loop> loops;
    buffer<node> order;
    order.push_back(root);
    for (std::size_t next = 0; next < order.size() && loops.size() < 2; ++next) {
        const node u = order[next];
        const std::span<const node> links = cells.links(u);
        for (std::size_t i = 0; i < links.size() && loops.size() < 2; ++i) {
            const node w = links[i];
            const auto r = static_cast<std::uint32_t>(ends.record(u, i));
            if (marks[w] == unseen) {
                marks[w] = reached;
                parent[w] = u;
                by[w] = r;
                depth[w] = depth[u] + 1;
                order.push_back(w);
                continue;
            }
            if (marks[w] == earlier || r == by[u])
                continue;  // an earlier group, or the link back along the tree
            if (std::none_of(loops.begin(), loops.end(), [r](const loop& l) { return l.record == r; }))
                loops.push_back({r, u, w});
        }
    }
    imbalance out{{ends.cell_of(records, root), g.cells, g.entries}, {}, {}, false};
    // The witness takes at most every node reached, and a record more.
    out.cells.reserve(order.size());
    if (loops.size() < 2) {
        // No two loops: the whole group, with every record it holds.
        out.whole_group = true;
        out.records.reserve(2 * order.size());
        for (const node u : order) {
            out.cells.push_back(ends.cell_of(records, u));
            for (std::size_t i = 0; i < cells.links(u).size(); ++i)
                out.records.push_back(ends.record(u, i));
        }
        std::sort(out.records.begin(), out.records.end());
        out.records.resize(static_cast<std::size_t>(std::unique(out.records.begin(), out.records.end()) - out.records.begin()));
        return out;
    }
    // The tree paths that join the four ends meet at their lowest common
    // ancestor; together with the two loops' records they form the bicycle.
    const auto ancestor = [&](node a, node b) {
        while (depth[a] > depth[b])
            a = parent[a];
        while (depth[b] > depth[a])
            b = parent[b];
        while (a != b) {
            a = parent[a];
            b = parent[b];
        }
        return a;
    };
    const node top = ancestor(ancestor(loops[0].a, loops[0].b), ancestor(loops[1].a, loops[1].b));
    out.records.reserve(order.size() + 1);
    for (node u : {loops[0].a, loops[0].b, loops[1].a, loops[1].b})
        for (; marks[u] != on_witness; u = parent[u]) {
            marks[u] = on_witness;
            out.cells.push_back(ends.cell_of(records, u));
            if (u == top)
                break;
            out.records.push_back(by[u]);
        }
    out.records.push_back(loops[0].record);
    out.records.push_back(loops[1].record);
    return out;
}

}  // namespace ferrow::explain
