// ferrow: searching sorted keys through a table of their top bits.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrow {

// Ranks x among sorted keys below 2^bits (bits < 64). A table with about one bucket per
// key, indexed by a key's top bits, says where each bucket's keys start, so
// a look-up is one table read and a search among the few keys that share
// the bucket: O(1) for evenly spread keys, O(log n) at worst. Memory: 4
// bytes per key.
template <class Key>
class sorted_index {
public:
    sorted_index() = default;
    sorted_index(const std::vector<Key>& keys, unsigned bits) {
        unsigned top = std::min<unsigned>(bits, static_cast<unsigned>(std::bit_width(keys.size())));
        shift_ = bits - top;
        first_.assign((std::size_t{1} << top) + 1, 0);
        std::size_t i = 0;
        for (std::size_t b = 0; b + 1 < first_.size(); ++b) {
            first_[b] = static_cast<std::uint32_t>(i);
            while (i < keys.size() && static_cast<std::uint64_t>(keys[i]) >> shift_ == b)
                ++i;
        }
        first_.back() = static_cast<std::uint32_t>(keys.size());
    }

    // The number of the keys, as given to the constructor, below x.
    std::size_t below(const std::vector<Key>& keys, std::uint64_t x) const {
        return bound(keys, x, false);
    }
    // The number of the keys not above x.
    std::size_t upto(const std::vector<Key>& keys, std::uint64_t x) const {
        return bound(keys, x, true);
    }

private:
    std::size_t bound(const std::vector<Key>& keys, std::uint64_t x, bool equal) const {
        const std::uint64_t b = x >> shift_;
        if (b + 1 >= first_.size())
            return keys.size();
        const auto from = keys.begin() + first_[b], to = keys.begin() + first_[b + 1];
        const auto at = equal ? std::upper_bound(from, to, x, [](std::uint64_t v, Key k) { return v < k; })
                              : std::lower_bound(from, to, x, [](Key k, std::uint64_t v) { return k < v; });
        return static_cast<std::size_t>(at - keys.begin());
    }

    unsigned shift_ = 0;
    std::vector<std::uint32_t> first_;
};

}  // namespace ferrow
