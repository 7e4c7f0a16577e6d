// ferrow-explain: the bicycle search in an unbalanced group, on the end
// cells.
#include "balance_witness.h"

namespace ferrow::explain {

namespace {

// The search's state in arrays indexed by node, of which only the marks are
// filled at first.
struct fresh_search {
    buffer<std::uint8_t> marks;
    buffer<node> parents;
    buffer<std::uint32_t> bys;
    buffer<node> walk, reached;

    explicit fresh_search(std::size_t nodes) : parents(nodes), bys(nodes) { marks.assign(nodes, bicycling::unseen); }
    std::uint8_t mark(node v) const { return marks[v]; }
    void set_mark(node v, std::uint8_t m) { marks[v] = m; }
    node& parent(node v) { return parents[v]; }
    std::uint32_t& by(node v) { return bys[v]; }
    buffer<node>& stack() { return walk; }
    buffer<node>& order() { return reached; }
};

}  // namespace

imbalance balance_witness(const end_cells& cells, const group& g, const link_ends& ends, const record_log& records,
                          bool walk) {
    fresh_search s(cells.node_bound());
    return bicycle(linked_ends{cells, ends, records}, g, cells.nodes(), s, walk);
}

}  // namespace ferrow::explain
