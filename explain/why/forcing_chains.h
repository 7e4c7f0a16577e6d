// ferrow-explain: how each end was forced: the node and the link that
// forced it, heard from propagation, and the chain back to its seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "buffer.h"
#include "explanation.h"
#include "inner_owners.h"
#include "link_ends.h"

namespace ferrow::explain {

// For every node forced, the node that forced it and the place of the
// forcing link in that node's list: 5 bytes a slot, once an end is forced.
class forcing_chains {
public:
    // u's i-th link forced w; the end cells have `slots` slots.
    void forced(node u, std::size_t i, node w, std::size_t slots) {
        if (by_.empty()) {
            by_.assign(slots, none);
            link_.resize(slots);
        }
        by_[w] = u;
        link_[w] = static_cast<std::uint8_t>(i);
        ++count_;
    }

    // How many ends were forced.
    std::uint64_t count() const { return count_; }

    // Whether u was forced.
    bool was_forced(node u) const { return !by_.empty() && by_[u] != none; }

    // How node x came to be occupied, back to its seed, an occupied node
    // that was not forced: the steps are counted first, then filled from
    // the last, walking back. Time O(steps + log k).
    chain to(node x, const link_ends& ends, const record_log& records, const inner_owners& owners) const;

    // Every forced end's cell, in row-major order, in one array of the pool
    // reserved at once. Time O(slots).
    buffer<cell> forced_cells(const link_ends& ends, const record_log& records) const;

private:
    static constexpr node none = ~node{0};
    buffer<node> by_;              // the forcing node of each forced node, or none
    buffer<std::uint8_t> link_;    // the forcing link's place in that node's list
    std::uint64_t count_ = 0;
};

}  // namespace ferrow::explain
