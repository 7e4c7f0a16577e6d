// ferrow-explain: how each end was forced: the node and the link that
// forced it, heard from propagation, and the chain back to its seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "buffer.h"
#include "explanation.h"
#include "forest.h"
#include "inner_owners.h"
#include "link_ends.h"
#include "propagation.h"

namespace ferrow::explain {

// The walks below read who forced whom through a view f of the forcings:
// f.by(v), the node whose link forced v, or no_parent for a node not
// forced; f.record(v), the record of that link; f.cell_of(v), v's cell;
// and f.inner_of(v), the record that has v's cell as an inner cell, asked
// of occupied nodes not forced.

// How node x came to be occupied, back to its seed, an occupied node that
// was not forced: the steps are counted first, then filled from the last,
// walking back. Time O(steps).
template <class F>
chain chain_to(node x, const F& f) {
    const climbed up = climb(x, [&f](node v) { return f.by(v); });
    chain c;
    c.seed = f.cell_of(up.root);
    c.inner_of = f.inner_of(up.root);
    c.steps.resize(up.steps);
    std::size_t steps = up.steps;
    for (node v = x; steps > 0; v = f.by(v))
        c.steps[--steps] = {static_cast<std::uint32_t>(f.record(v)), f.cell_of(v)};
    return c;
}

// The witness of the forced end found occupied at c, forced by the link of
// `record`: how it was forced, and how it came to be occupied before,
// forced by another chain or an inner cell. Time O(the steps of both
// chains).
template <class F>
blocked_end blocked_at(const forced_clash& c, std::size_t record, const F& f) {
    blocked_end b{f.cell_of(c.target), chain_to(c.front, f), blocked_end::inner_of{0}};
    b.forcing.steps.push_back({static_cast<std::uint32_t>(record), b.at});
    if (f.by(c.target) != no_parent)
        b.holder = chain_to(c.target, f);
    else
        b.holder = blocked_end::inner_of{f.inner_of(c.target)};
    return b;
}

// For every node forced, the node that forced it and the place of the
// forcing link in that node's list: 5 bytes a slot, once an end is forced.
class forcing_chains {
public:
    // u's i-th link forced w; the end cells have `slots` slots.
    void forced(node u, std::size_t i, node w, std::size_t slots) {
        if (by_.empty()) {
            by_.assign(slots, no_parent);
            link_.resize(slots);
        }
        by_[w] = u;
        link_[w] = static_cast<std::uint8_t>(i);
        ++count_;
    }

    // How many ends were forced.
    std::uint64_t count() const { return count_; }

    // The node whose link forced u, or no_parent; and that link's place in
    // its list.
    node by(node u) const { return by_.empty() ? no_parent : by_[u]; }
    std::size_t link(node u) const { return link_[u]; }

    // Every forced end's cell, in row-major order, in one array of the pool
    // reserved at once. Time O(slots).
    buffer<cell> forced_cells(const link_ends& ends, const record_log& records) const;

private:
    buffer<node> by_;            // the forcing node of each forced node, or no_parent
    buffer<std::uint8_t> link_;  // the forcing link's place in that node's list
    std::uint64_t count_ = 0;
};

// The forcings as the explanation heard them, with the end cells' records
// and cells: the view the walks above read. A forcing node's links stay as
// they were when it forced: its own link back was dropped before, when it
// was forced.
struct heard_forcings {
    const forcing_chains& chains;
    const link_ends& ends;
    const record_log& records;
    const inner_owners& owners;

    node by(node v) const { return chains.by(v); }
    std::size_t record(node v) const { return ends.record(chains.by(v), chains.link(v)); }
    cell cell_of(node v) const { return ends.cell_of(records, v); }
    std::size_t inner_of(node v) const { return owners.of(cell_of(v)).value_or(0); }
};

}  // namespace ferrow::explain
