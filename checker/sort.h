// ferrow: stable radix sort on a bounded number of key bits.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ferrow {

namespace detail {

inline constexpr unsigned digit = 11;
inline constexpr std::size_t buckets = std::size_t{1} << digit;

using offsets = std::array<std::size_t, buckets + 1>;

// Where each bucket of the digit at `shift` starts in a[0, n) sorted by it.
template <class T, class Key>
offsets histogram(const T* a, std::size_t n, unsigned shift, Key key) {
    offsets start{};
    for (std::size_t i = 0; i < n; ++i)
        ++start[((key(a[i]) >> shift) & (buckets - 1)) + 1];
    for (std::size_t b = 1; b <= buckets; ++b)
        start[b] += start[b - 1];
    return start;
}

// Whether one bucket holds everything, so that the digit sorts nothing.
inline bool one_bucket(const offsets& start) {
    for (std::size_t b = 0; b < buckets; ++b)
        if (start[b + 1] - start[b] == start[buckets])
            return true;
    return false;
}

// Moves src[0, n) stably into dst by the digit at `shift`.
template <class T, class Key>
void scatter(const T* src, T* dst, std::size_t n, unsigned shift, Key key, offsets start) {
    for (std::size_t i = 0; i < n; ++i)
        dst[start[(key(src[i]) >> shift) & (buckets - 1)]++] = src[i];
}

// Sorts a[0, n) stably by key, using tmp[0, n) as scratch: insertion sort
// for short pieces, merging above. Time O(n log n).
template <class T, class Key>
void merge_sort(T* a, T* tmp, std::size_t n, Key key) {
    if (n <= 32) {
        for (std::size_t i = 1; i < n; ++i) {
            const T x = a[i];
            std::size_t j = i;
            for (; j > 0 && key(x) < key(a[j - 1]); --j)
                a[j] = a[j - 1];
            a[j] = x;
        }
        return;
    }
    const std::size_t h = n / 2;
    merge_sort(a, tmp, h, key);
    merge_sort(a + h, tmp + h, n - h, key);
    if (!(key(a[h]) < key(a[h - 1])))
        return;
    std::merge(a, a + h, a + h, a + n, tmp, [&](const T& x, const T& y) { return key(x) < key(y); });
    std::copy_n(tmp, n, a);
}

// Sorts a[0, n) stably by the key bits below `bits`, most significant digit
// first, using tmp[0, n) as scratch; pieces too small to pay for a digit's
// buckets are merge-sorted.
template <class T, class Key>
void msd(T* a, T* tmp, std::size_t n, unsigned bits, Key key) {
    if (n <= 2 * buckets || bits <= digit) {
        merge_sort(a, tmp, n, key);
        return;
    }
    const unsigned shift = bits - digit;
    const offsets start = histogram(a, n, shift, key);
    if (!one_bucket(start)) {
        scatter(a, tmp, n, shift, key, start);
        std::copy_n(tmp, n, a);
    }
    for (std::size_t b = 0; b < buckets; ++b)
        if (start[b + 1] - start[b] > 1)
            msd(a + start[b], tmp + start[b], start[b + 1] - start[b], shift, key);
}

}  // namespace detail

// Sorts v stably by key(x), of which only the low `bits` bits may be set.
// Input made of a few ascending runs (already in order, or records that
// come in order but for a handful) is merged run by run: one scan and
// O(v.size() log runs). Otherwise narrow keys are sorted least significant
// digit first, 11 bits a pass, skipping passes whose digit is the same
// throughout: time O(v.size() * bits / 11). Keys wider than three digits,
// which are sparse for any size that fits in memory, are split by their top
// digits until the pieces are small: time O(v.size() * d) for the d digits
// it takes to tell the keys apart. Memory: one copy of v, when unsorted.
template <class T, class Key>
void radix_sort(std::vector<T>& v, unsigned bits, Key key) {
    constexpr std::size_t few_runs = 8;
    const std::size_t size = v.size();
    std::vector<std::size_t> runs{0};
    for (std::size_t i = 1; i < size && runs.size() <= few_runs; ++i)
        if (key(v[i]) < key(v[i - 1]))
            runs.push_back(i);
    if (runs.size() == 1)
        return;
    std::vector<T> tmp(size);
    const auto less = [&](const T& x, const T& y) { return key(x) < key(y); };
    if (runs.size() <= few_runs) {
        runs.push_back(size);
        while (runs.size() > 2) {
            std::vector<std::size_t> merged{0};
            for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
                const std::size_t a = runs[r], b = runs[r + 1];
                const std::size_t c = r + 2 < runs.size() ? runs[r + 2] : b;
                std::merge(v.begin() + static_cast<std::ptrdiff_t>(a), v.begin() + static_cast<std::ptrdiff_t>(b),
                           v.begin() + static_cast<std::ptrdiff_t>(b), v.begin() + static_cast<std::ptrdiff_t>(c),
                           tmp.begin() + static_cast<std::ptrdiff_t>(a), less);
                merged.push_back(c);
            }
            v.swap(tmp);
            runs.swap(merged);
        }
        return;
    }
    if (bits > 3 * detail::digit) {
        detail::msd(v.data(), tmp.data(), size, bits, key);
        return;
    }
    for (unsigned shift = 0; shift < bits; shift += detail::digit) {
        const detail::offsets start = detail::histogram(v.data(), size, shift, key);
        if (detail::one_bucket(start))
            continue;
        detail::scatter(v.data(), tmp.data(), size, shift, key, start);
        v.swap(tmp);
    }
}

}  // namespace ferrow
