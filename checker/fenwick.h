// ferrow: a Fenwick tree of counts over positions 0 to n - 1: adds to one
// position and sums a prefix, each in time O(log n); memory 4 bytes a
// position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "buffer.h"

namespace ferrow {

class fenwick {
public:
    fenwick() = default;
    explicit fenwick(std::size_t n) { tree_.assign(n + 1, 0); }

    // Adds d at position i.
    void add(std::size_t i, std::int32_t d) {
        for (++i; i < tree_.size(); i += i & (~i + 1))
            tree_[i] += d;
    }

    // The sum over positions [0, i).
    std::int32_t prefix(std::size_t i) const {
        std::int32_t s = 0;
        for (; i > 0; i -= i & (~i + 1))
            s += tree_[i];
        return s;
    }

private:
    buffer<std::int32_t> tree_;  // tree_[i] sums the i & -i positions before i
};

}  // namespace ferrow
