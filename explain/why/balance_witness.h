// ferrow-explain: the witness of the balance rule: a part of an unbalanced
// group with one record more than it has cells.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "balance.h"
#include "buffer.h"
#include "explanation.h"
#include "forest.h"
#include "link_ends.h"
#include "part_walk.h"

namespace ferrow::explain {

namespace bicycling {

// Where the bicycle search stands with a node.
enum search_mark : std::uint8_t { unseen, earlier, reached, on_witness };

// A record that joins two nodes the search had reached already: it closes
// a loop.
struct loop {
    std::uint32_t record;
    node a, b;
};

// Marks `earlier` the groups of the nodes of `roots` before `root`. Earlier
// groups are closed under the links: marking what their roots reach
// leaves unseen exactly the root's group.
template <class G, class Roots, class S>
void mark_earlier(const G& g, node root, const Roots& roots, S& s) {
    const auto mark = [&s](node w) {
        if (s.mark(w) != unseen)
            return false;
        s.set_mark(w, earlier);
        return true;
    };
    for (const node u : roots) {
        if (u >= root)
            break;
        walk_group(g, u, s.stack(), mark, [](node) {});
    }
}

// A breadth-first search from the root along the links, which keeps the
// search tree (each node's parent and the record that reached it) and
// stops at the second record that closes a loop: the loops found. `order`
// gets the nodes reached, in turn.
template <class G, class S, class Order>
std::vector<loop> search(const G& g, node root, S& s, Order& order) {
    s.parent(root) = no_parent;
    s.by(root) = ~std::uint32_t{0};
    s.set_mark(root, reached);
    std::vector<loop> loops;
    order.push_back(root);
    for (std::size_t next = 0; next < order.size() && loops.size() < 2; ++next) {
        const node u = order[next];
        const auto links = g.links(u);
        for (std::size_t i = 0; i < links.size() && loops.size() < 2; ++i) {
            const node w = links[i];
            const auto r = static_cast<std::uint32_t>(g.record(u, i));
            if (s.mark(w) == unseen) {
                s.set_mark(w, reached);
                s.parent(w) = u;
                s.by(w) = r;
                order.push_back(w);
                continue;
            }
            if (s.mark(w) == earlier || r == s.by(u))
                continue;  // an earlier group, or the link back along the tree
            if (std::none_of(loops.begin(), loops.end(), [r](const loop& l) { return l.record == r; }))
                loops.push_back({r, u, w});
        }
    }
    return loops;
}

// The witness of a group without two loops: the whole group, every node
// reached and every record it holds.
template <class G, class Order>
imbalance whole_group(const G& g, const group& counts, const Order& order) {
    imbalance out{{g.cell_of(counts.root), counts.cells, counts.entries}, {}, {}, true, {}};
    out.cells.reserve(order.size());
    out.records.reserve(2 * order.size());
    for (const node u : order) {
        out.cells.push_back(g.cell_of(u));
        for (std::size_t i = 0; i < g.links(u).size(); ++i)
            out.records.push_back(g.record(u, i));
    }
    std::sort(out.records.begin(), out.records.end());
    out.records.resize(static_cast<std::size_t>(std::unique(out.records.begin(), out.records.end()) - out.records.begin()));
    return out;
}

// The bicycle of two loops: the tree paths that join the four ends meet at
// their lowest common ancestor; together with the two loops' records they
// form it, of at most `most` cells. With `walk`, its walk is found by
// walk_along, in O(c) for its c cells: each node of the bicycle, its
// record read, keeps its place among the cells in s.by instead, which
// numbers the records' ends. Without, the walk is left empty and the ends
// are not kept.
template <class G, class S>
imbalance two_loops(const G& g, const group& counts, const std::vector<loop>& loops, std::size_t most, S& s, bool walk) {
    imbalance out{{g.cell_of(counts.root), counts.cells, counts.entries}, {}, {}, false, {}};
    out.cells.reserve(most);
    out.records.reserve(most + 1);
    // The ends of each record: first its lower node's place, and the node
    // above it, numbered once every node is.
    buffer<record_ends> ends;
    if (walk)
        ends.reserve(most + 1);
    const auto up = [&s](node v) { return s.parent(v); };
    const node top = meet(meet(loops[0].a, loops[0].b, up), meet(loops[1].a, loops[1].b, up), up);
    for (node u : {loops[0].a, loops[0].b, loops[1].a, loops[1].b})
        for (; s.mark(u) != on_witness; u = s.parent(u)) {
            s.set_mark(u, on_witness);
            const auto place = static_cast<std::uint32_t>(out.cells.size());
            out.cells.push_back(g.cell_of(u));
            if (u == top) {
                if (walk)
                    s.by(u) = place;
                break;
            }
            out.records.push_back(s.by(u));
            if (walk) {
                s.by(u) = place;
                ends.push_back({place, s.parent(u)});
            }
        }
    for (const loop& l : loops)
        out.records.push_back(l.record);
    if (!walk)
        return out;
    for (record_ends& e : ends)
        e.second = s.by(e.second);
    for (const loop& l : loops)
        ends.push_back({s.by(l.a), s.by(l.b)});
    out.walk = walk_along(ends, out.cells.size());
    return out;
}

}  // namespace bicycling

// Finds a small bicycle in the unbalanced group `counts`, on a view of the
// links the balance test left, with their records and cells (record_view,
// links.h): a connected part of the group that holds exactly one
// record more than it has cells (two loops joined), as cells and records;
// or, should the group hold no such part, the whole group. The groups of
// the nodes of `earlier` before the root are marked first, then a
// breadth-first search from the root, along the links, stops at the
// second record that closes a loop; the bicycle is the two loops' records
// and the tree paths that join their ends. The search keeps its state in
// s, per node: s.mark(v) and s.set_mark(v, m), unseen at first, and the
// search tree, s.parent(v) and s.by(v), written before they are read (the
// walk leaves s.by of the bicycle's nodes holding their places among its
// cells); s.stack(), a stack for the walks, and s.order(), an empty list
// for the nodes reached. Without `walk`, the bicycle's walk is left empty:
// only a form that writes it asks for it.
// Time O(nodes of the earlier groups + links of the part searched), the
// walk included; O(r log r) for the r records of a whole group.
template <record_view G, class Roots, class S>
imbalance bicycle(const G& g, const group& counts, const Roots& earlier, S& s, bool walk) {
    bicycling::mark_earlier(g, counts.root, earlier, s);
    auto& order = s.order();
    const std::vector<bicycling::loop> loops = bicycling::search(g, counts.root, s, order);
    if (loops.size() < 2)
        return bicycling::whole_group(g, counts, order);
    return bicycling::two_loops(g, counts, loops, order.size(), s, walk);
}

// The bicycle of the unbalanced group g on the end cells as the balance
// test left them, with the records of their links as the explanation heard
// them: every node before the root marked first. Its state is arrays
// indexed by node, so the search is linear: memory 9 bytes a slot, touched
// only where the search goes. `walk` as for bicycle.
imbalance balance_witness(const end_cells& cells, const group& g, const link_ends& ends, const record_log& records,
                          bool walk);

}  // namespace ferrow::explain
