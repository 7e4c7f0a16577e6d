// ferrow: stable radix sort on a bounded number of key bits.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "at_once.h"
#include "buffer.h"

namespace ferrow {

namespace detail {

inline constexpr unsigned digit = 11;
inline constexpr std::size_t buckets = std::size_t{1} << digit;

using offsets = std::array<std::size_t, buckets + 1>;

// Sets start[0, nb] to where each of the first nb buckets of the digit at
// `shift` starts in a[0, n) sorted by that digit, and start[nb] to n; nb is
// a power of two up to `buckets`. Filled in place rather than returned, so
// that a thread filling the array of another's makes no copy on its stack.
template <class T, class Key>
void histogram(const T* a, std::size_t n, unsigned shift, std::size_t nb, Key key, offsets& start) {
    std::fill_n(start.begin(), nb + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        ++start[((key(a[i]) >> shift) & (nb - 1)) + 1];
    for (std::size_t b = 1; b <= nb; ++b)
        start[b] += start[b - 1];
}

// Whether one bucket holds everything, so that the digit sorts nothing.
inline bool one_bucket(const offsets& start, std::size_t nb) {
    for (std::size_t b = 0; b < nb; ++b)
        if (start[b + 1] - start[b] == start[nb])
            return true;
    return false;
}

// Moves src[0, n) stably into dst by the digit at `shift`, each value to
// next[its bucket], which it advances: next[b] is left where the values put
// in bucket b end. Works on the caller's array rather than a copy, so that
// no level of the sort or thread holds a second one on its stack.
template <class T, class Key>
void scatter(const T* src, T* dst, std::size_t n, unsigned shift, std::size_t nb, Key key, offsets& next) {
    for (std::size_t i = 0; i < n; ++i)
        dst[next[(key(src[i]) >> shift) & (nb - 1)]++] = src[i];
}

template <class T, class Key>
void insertion_sort(T* a, std::size_t n, Key key) {
    for (std::size_t i = 1; i < n; ++i) {
        const T x = a[i];
        std::size_t j = i;
        for (; j > 0 && key(x) < key(a[j - 1]); --j)
            a[j] = a[j - 1];
        a[j] = x;
    }
}

// The digit, of `bits` at most, that splits n keys spread evenly into
// pieces of about one: as wide as n is long, within 4 to 11 bits.
inline unsigned digit_for(std::size_t n, unsigned bits) {
    const unsigned width = static_cast<unsigned>(std::bit_width(n)) - 1;
    return std::min(bits, std::clamp(width, 4u, digit));
}

// Sorts src[0, n) stably by the key bits below `bits`, most significant
// digit first; short pieces are insertion-sorted. The result lands in src,
// or in dst when `into` is set; the other array is scratch.
//
// The two arrays take turns: a level scatters its piece from src into dst
// by one digit, and each bucket then sorts itself from dst back into src,
// where the result is wanted at the level above, so `into` flips at every
// level. A piece that only needs insertion sorting is copied across once
// when its result must change arrays, so no level copies the whole array.
template <class T, class Key>
void msd(T* src, T* dst, std::size_t n, unsigned bits, Key key, bool into) {
    if (n <= 32 || bits == 0) {
        if (into)
            std::copy_n(src, n, dst);
        insertion_sort(into ? dst : src, n, key);
        return;
    }
    const unsigned shift = bits - digit_for(n, bits);
    const std::size_t nb = std::size_t{1} << (bits - shift);
    offsets start;
    histogram(src, n, shift, nb, key, start);
    if (one_bucket(start, nb)) {
        msd(src, dst, n, shift, key, into);
        return;
    }
    scatter(src, dst, n, shift, nb, key, start);
    // Bucket b now ends at start[b], where bucket b + 1 begins.
    std::size_t from = 0;
    for (std::size_t b = 0; b < nb; ++b) {
        msd(dst + from, src + from, start[b] - from, shift, key, !into);
        from = start[b];
    }
}

// From this many values on, a pass of the least significant digit first
// sort runs on two threads: below it, starting a thread costs more than the
// half of a pass it takes over.
inline constexpr std::size_t two_threads_from = std::size_t{1} << 20;

// One pass by the digit at `shift`, src[0, n) moved stably into dst, the two
// halves of src at once: each half's histogram on its own thread, then each
// half scattered on its own thread to where its share of every bucket
// begins, the first half's before the second's. Returns false, moving
// nothing, when one bucket holds everything. Time O(n + buckets), on two
// threads; memory O(buckets), in two arrays on this thread's stack, which
// the histograms fill and the scatters advance in place: every page of
// stack more is a page fault more.
template <class T, class Key>
bool pass_in_halves(const T* src, T* dst, std::size_t n, unsigned shift, Key key) {
    const std::size_t half = n / 2;
    offsets first, second;
    at_once([&] { histogram(src, half, shift, buckets, key, first); },
            [&] { histogram(src + half, n - half, shift, buckets, key, second); });
    // Bucket b of the whole starts at first[b] + second[b]; the first half's
    // share of it there, the second half's after the first half's count,
    // first[b + 1] - first[b]. Ascending b reads first[b + 1] before it
    // changes.
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t whole = first[b] + second[b];
        second[b] += first[b + 1];
        first[b] = whole;
    }
    first[buckets] += second[buckets];
    if (one_bucket(first, buckets))
        return false;
    // Both scatters write all over dst. A fresh page that both threads
    // fault at the same moment counts two faults, so this thread faults
    // dst's pages first: a store a small page.
    auto* const bytes = reinterpret_cast<volatile unsigned char*>(dst);
    for (std::size_t at = 0; at < n * sizeof(T); at += 4096)
        bytes[at] = 0;
    at_once([&] { scatter(src, dst, half, shift, buckets, key, first); },
            [&] { scatter(src + half, dst, n - half, shift, buckets, key, second); });
    return true;
}

// Merges the ascending runs p[0, n1) and p[n1, n1 + n2) stably in place,
// through a copy of the shorter of the two in `scratch` (grown as needed);
// neither run is empty.
// What already stands where it belongs is left alone: the first run's
// values not above the second's first, and the second run's values not
// below the first's last. Each value of the copy then finds its place in
// the other run by galloping (one, two, four... values away, then
// halving), and the stretch it passes moves at once. Time O(n1 + n2) for
// the moves, O(s log(l / s + 1)) for the comparisons, s and l the shorter
// and the longer run; memory s values. A long run with a few values out
// of order costs one move of it and no second array.
template <class T, class Key>
void merge_in_place(T* p, std::size_t n1, std::size_t n2, buffer<T>& scratch, Key key) {
    const auto below = [&](const T& x, const T& y) { return key(x) < key(y); };
    T* const mid = p + n1;
    T* first = std::upper_bound(p, mid, *mid, below);
    T* last = std::lower_bound(mid, mid + n2, mid[-1], below);
    const auto a = static_cast<std::size_t>(mid - first), b = static_cast<std::size_t>(last - mid);
    if (a == 0 || b == 0)
        return;
    if (scratch.size() < std::min(a, b))
        scratch.resize(std::min(a, b));
    T* const s = scratch.data();
    if (b <= a) {
        // The second run's copy, from its last value down: each goes after
        // the first run's values not above it.
        std::copy(mid, last, s);
        T* i = mid;  // the first run's values below i are still to place
        T* w = last; // the values from w on are placed
        for (std::size_t j = b; j > 0; --j) {
            const auto k = key(s[j - 1]);
            std::size_t bound = 1;
            const auto left = static_cast<std::size_t>(i - first);
            while (bound <= left && k < key(i[-static_cast<std::ptrdiff_t>(bound)]))
                bound *= 2;
            T* const lo = bound > left ? first : i - bound + 1;
            T* const at = std::upper_bound(lo, i - bound / 2, s[j - 1], below);
            w = std::move_backward(at, i, w);
            i = at;
            *--w = s[j - 1];
        }
        return;
    }
    // The first run's copy, from its first value up: each goes before the
    // second run's values not below it.
    std::copy(first, mid, s);
    T* j = mid;  // the second run's values from j on are still to place
    T* w = first;
    for (std::size_t i = 0; i < a; ++i) {
        const auto k = key(s[i]);
        std::size_t bound = 1;
        const auto left = static_cast<std::size_t>(last - j);
        while (bound <= left && key(j[bound - 1]) < k)
            bound *= 2;
        T* const hi = bound > left ? last : j + bound - 1;
        T* const at = std::lower_bound(j + bound / 2, hi, s[i], below);
        w = std::move(j, at, w);
        j = at;
        *w++ = s[i];
    }
}

// The first i from `from` on (from >= 1) at which a[i] sorts below
// a[i - 1], or n. Arrays often come in order, so the scan looks at 16
// values at a time and tests once for them all: no branch a value, and the
// key of each read once. Time O(i - from).
template <class T, class Key>
std::size_t first_descent(const T* a, std::size_t from, std::size_t n, Key key) {
    constexpr std::size_t block = 16;
    std::size_t i = from;
    if (i < n) {
        auto before = key(a[i - 1]);
        for (; i + block <= n; i += block) {
            bool down = false;
            for (std::size_t j = 0; j < block; ++j) {
                const auto k = key(a[i + j]);
                down |= k < before;
                before = k;
            }
            if (down)
                break;
        }
    }
    for (; i < n; ++i)
        if (key(a[i]) < key(a[i - 1]))
            return i;
    return n;
}

}  // namespace detail

// Sorts v stably by key(x), of which only the low `bits` bits may be set.
// Input made of a few ascending runs (already in order, or records that
// come in order but for a handful) is merged in place, two neighbouring
// runs at a time (merge_in_place): one scan and at most O(v.size() * runs),
// with memory for the shorter run of each merge, which for a long run and
// a handful of others is a handful of values. Otherwise narrow keys are sorted least significant
// digit first, 11 bits a pass, skipping passes whose digit is the same
// throughout, each pass over a long array on two threads, a half each:
// time O(v.size() * bits / 11). Keys wider than three digits,
// which are sparse for any size that fits in memory, are split by their top
// digits until the pieces are small: time O(v.size() * d) for the d levels
// it takes to tell the keys apart. Memory: one copy of v. The first
// `ascending` values (at least 1) are known to be in order already, so
// that the scan for runs starts after them.
template <class T, class Key>
void radix_sort(buffer<T>& v, unsigned bits, Key key, std::size_t ascending = 1) {
    constexpr std::size_t few_runs = 8;
    const std::size_t size = v.size();
    std::vector<std::size_t> runs{0};
    for (std::size_t i = detail::first_descent(v.data(), std::max<std::size_t>(ascending, 1), size, key);
         i < size && runs.size() <= few_runs;
         i = detail::first_descent(v.data(), i + 1, size, key))
        runs.push_back(i);
    if (runs.size() == 1)
        return;
    if (runs.size() <= few_runs) {
        // The two neighbouring runs with the fewest values between them
        // first, so that a long run is moved once, with everything else
        // merged already.
        runs.push_back(size);
        buffer<T> scratch;
        while (runs.size() > 2) {
            std::size_t r = 0;
            for (std::size_t q = 1; q + 2 < runs.size(); ++q)
                if (runs[q + 2] - runs[q] < runs[r + 2] - runs[r])
                    r = q;
            detail::merge_in_place(v.data() + runs[r], runs[r + 1] - runs[r], runs[r + 2] - runs[r + 1],
                                   scratch, key);
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(r) + 1);
        }
        return;
    }
    buffer<T> tmp(size);
    if (bits > 3 * detail::digit) {
        detail::msd(v.data(), tmp.data(), size, bits, key, false);
        return;
    }
    for (unsigned shift = 0; shift < bits; shift += detail::digit) {
        if (size >= detail::two_threads_from) {
            if (detail::pass_in_halves(v.data(), tmp.data(), size, shift, key))
                v.swap(tmp);
            continue;
        }
        detail::offsets start;
        detail::histogram(v.data(), size, shift, detail::buckets, key, start);
        if (detail::one_bucket(start, detail::buckets))
            continue;
        detail::scatter(v.data(), tmp.data(), size, shift, detail::buckets, key, start);
        v.swap(tmp);
    }
}

}  // namespace ferrow
