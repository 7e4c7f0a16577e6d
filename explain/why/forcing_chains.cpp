// ferrow-explain: the forcing chains, walked back from a forced end.
#include "forcing_chains.h"

#include <algorithm>

namespace ferrow::explain {

chain forcing_chains::to(node x, const link_ends& ends, const record_log& records, const inner_owners& owners) const {
    std::size_t steps = 0;
    node seed = x;
    for (; was_forced(seed); seed = by_[seed])
        ++steps;
    chain c;
    c.seed = ends.cell_of(records, seed);
    c.inner_of = owners.of(c.seed).value_or(0);
    c.steps.resize(steps);
    // A forcing node's links stay as they were when it forced: its own link
    // back was dropped before, when it was forced.
    for (node v = x; steps > 0; v = by_[v])
        c.steps[--steps] = {ends.record(by_[v], link_[v]), ends.cell_of(records, v)};
    return c;
}

buffer<cell> forcing_chains::forced_cells(const link_ends& ends, const record_log& records) const {
    buffer<cell> out;
    out.reserve(std::min<std::uint64_t>(count_, by_.size()));
    for (std::size_t u = 0; u < by_.size(); ++u)
        if (by_[u] != none)
            out.push_back(ends.cell_of(records, static_cast<node>(u)));
    return out;
}

}  // namespace ferrow::explain
