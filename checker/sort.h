// ferrow: stable radix sort on a bounded number of key bits.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ferrow {

// Sorts v stably by key(x), of which only the low `bits` bits may be set.
// Least significant digit first, 11 bits a pass; a pass whose digit is the
// same for every element is skipped, and input already in order costs one
// scan. Time O(v.size() * bits / 11); memory one copy of v, only when the
// input is not in order.
template <class T, class Key>
void radix_sort(std::vector<T>& v, unsigned bits, Key key) {
    const std::size_t size = v.size();
    bool sorted = true;
    for (std::size_t i = 1; i < size && sorted; ++i)
        sorted = key(v[i - 1]) <= key(v[i]);
    if (sorted)
        return;
    constexpr unsigned digit = 11;
    constexpr std::size_t buckets = std::size_t{1} << digit;
    std::vector<T> tmp(size);
    for (unsigned shift = 0; shift < bits; shift += digit) {
        std::array<std::size_t, buckets> start{};
        for (const T& x : v)
            ++start[(key(x) >> shift) & (buckets - 1)];
        if (std::find(start.begin(), start.end(), size) != start.end())
            continue;
        std::size_t sum = 0;
        for (auto& s : start)
            sum += std::exchange(s, sum);
        for (const T& x : v)
            tmp[start[(key(x) >> shift) & (buckets - 1)]++] = x;
        v.swap(tmp);
    }
}

}  // namespace ferrow
