// ferrow-explain: the cells of one group, walked as the balance test walks
// it.
#include "group_cells.h"

#include "balance.h"
#include "balance_witness.h"

namespace ferrow::explain {

namespace {

// The marks of the walk, by node, and its stack.
struct marks {
    buffer<std::uint8_t> seen;
    buffer<node> walk;

    explicit marks(std::size_t nodes) { seen.assign(nodes, bicycling::unseen); }
    std::uint8_t mark(node v) const { return seen[v]; }
    void set_mark(node v, std::uint8_t m) { seen[v] = m; }
    buffer<node>& stack() { return walk; }
};

}  // namespace

buffer<cell> group_cells(const linked_ends& g, node root) {
    marks s(g.cells.node_bound());
    bicycling::mark_earlier(g, root, g.cells.nodes(), s);
    buffer<cell> out;
    walk_group(
        g, root, s.stack(),
        [&s](node w) {
            if (s.mark(w) != bicycling::unseen)
                return false;
            s.set_mark(w, bicycling::reached);
            return true;
        },
        [&](node v) { out.push_back(g.cell_of(v)); });
    return out;
}

}  // namespace ferrow::explain
