// ferrow-explain: a segment tree of minima over positions 0 to n - 1: sets
// one position and takes the least over a range, each in time O(log n);
// memory 8 bytes a position.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrow::explain {

class min_tree {
public:
    // n positions, each `none`, the value above every other.
    min_tree(std::size_t n, std::uint32_t none) : none_(none) {
        while (size_ < n)
            size_ *= 2;
        tree_.assign(2 * size_, none);
    }

    // Sets position i to v.
    void set(std::size_t i, std::uint32_t v) {
        for (tree_[i += size_] = v; i > 1; i /= 2)
            tree_[i / 2] = std::min(tree_[i], tree_[i ^ 1]);
    }

    // The least value over positions [lo, hi), `none` when the range is empty.
    std::uint32_t least(std::size_t lo, std::size_t hi) const {
        std::uint32_t m = none_;
        for (lo += size_, hi += size_; lo < hi; lo /= 2, hi /= 2) {
            if (lo & 1)
                m = std::min(m, tree_[lo++]);
            if (hi & 1)
                m = std::min(m, tree_[--hi]);
        }
        return m;
    }

private:
    std::uint32_t none_;
    std::size_t size_ = 1;             // leaves, a power of two
    std::vector<std::uint32_t> tree_;  // node i holds the least of nodes 2i and 2i + 1; leaves from size_
};

}  // namespace ferrow::explain
