// ferrow: searching sorted keys through a table of their top bits.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "buffer.h"

namespace ferrow {

// Ranks a value among the keys of sorted items, key(item) below 2^bits
// (bits < 64). A table with about one bucket per item, indexed by a key's
// top bits, says where each bucket's items start, so a look-up is one table
// read and a binary search among the few items that share the bucket: O(1)
// for evenly spread keys, O(log n) at worst. Memory: 4 bytes per item. The
// items are not kept: each query is given the same ones again.
class sorted_index {
public:
    sorted_index() = default;

    template <class T, class Key>
    sorted_index(std::span<const T> items, Key key, unsigned bits) {
        const unsigned top = std::min<unsigned>(bits, static_cast<unsigned>(std::bit_width(items.size())));
        shift_ = bits - top;
        first_.assign((std::size_t{1} << top) + 1, 0);
        std::size_t i = 0;
        for (std::size_t b = 0; b + 1 < first_.size(); ++b) {
            first_[b] = static_cast<std::uint32_t>(i);
            while (i < items.size() && key(items[i]) >> shift_ == b)
                ++i;
        }
        first_.back() = static_cast<std::uint32_t>(items.size());
    }

    // The number of items whose key is below x.
    template <class T, class Key>
    std::size_t below(std::span<const T> items, Key key, std::uint64_t x) const {
        return bound(items, key, x, false);
    }
    // The number of items whose key is not above x.
    template <class T, class Key>
    std::size_t upto(std::span<const T> items, Key key, std::uint64_t x) const {
        return bound(items, key, x, true);
    }

private:
    template <class T, class Key>
    std::size_t bound(std::span<const T> items, Key key, std::uint64_t x, bool equal) const {
        const std::uint64_t b = x >> shift_;
        if (b + 1 >= first_.size())
            return items.size();
        const auto from = items.begin() + first_[b], to = items.begin() + first_[b + 1];
        const auto at = equal ? std::upper_bound(from, to, x, [&](std::uint64_t v, const T& t) { return v < key(t); })
                              : std::lower_bound(from, to, x, [&](const T& t, std::uint64_t v) { return key(t) < v; });
        return static_cast<std::size_t>(at - items.begin());
    }

    unsigned shift_ = 0;
    buffer<std::uint32_t> first_;
};

}  // namespace ferrow
