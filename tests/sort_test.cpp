// The radix sort against std::stable_sort, and the sorted index against
// std::lower_bound and std::upper_bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "buffer.h"
#include "radix_sort.h"
#include "sorted_index.h"

namespace {

struct item {
    std::uint64_t key;
    std::uint32_t order;
    bool operator==(const item&) const = default;
};

// Sorts a copy of v with the radix sort, told that its first `ascending`
// values are in order, and compares it with std::stable_sort.
bool sorts_like_stable_sort(const std::vector<item>& v, unsigned bits, std::size_t ascending = 1) {
    ferrow::buffer<item> got;
    for (const item& x : v)
        got.push_back(x);
    ferrow::radix_sort(got, bits, [](const item& x) { return x.key; }, ascending);
    std::vector<item> want = v;
    std::stable_sort(want.begin(), want.end(), [](const item& a, const item& b) { return a.key < b.key; });
    return std::equal(want.begin(), want.end(), got.begin(), got.end());
}

TEST(radix_sort, matches_stable_sort) {
    std::mt19937_64 rng(42);
    const std::size_t sizes[] = {0, 1, 2, 63, 65, 1000, 70000};
    for (const unsigned bits : {0u, 1u, 11u, 12u, 22u, 33u, 34u, 45u, 62u, 64u})
        for (const std::size_t size : sizes) {
            // Few distinct keys as well as many, so that ties are common.
            for (const std::uint64_t spread : {std::uint64_t{3}, ~std::uint64_t{0}}) {
                const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
                std::vector<item> v(size);
                for (std::size_t i = 0; i < size; ++i)
                    v[i] = {(rng() % spread * 0x9e3779b97f4a7c15ULL) & mask, static_cast<std::uint32_t>(i)};
                ASSERT_TRUE(sorts_like_stable_sort(v, bits)) << "bits " << bits << ", size " << size << ", spread " << spread;
            }
        }
}

// Long enough that each pass runs in two halves at once, one of odd length.
// Keys of few values and of many; and keys half of which fall in one bucket
// of the low digit, the rest in the others: a pass that took the first
// half's count for the whole would find everything in that bucket and skip
// the digit.
TEST(radix_sort, long_arrays_sorted_in_halves_match_stable_sort) {
    std::mt19937_64 rng(7);
    const std::uint64_t spread = 0x9e3779b97f4a7c15ULL;
    const std::uint64_t digit = ferrow::detail::digit, buckets = ferrow::detail::buckets;
    const std::pair<const char*, std::function<std::uint64_t(std::size_t)>> keys[] = {
        {"few", [&](std::size_t) { return rng() % 3 * spread; }},
        {"many", [&](std::size_t) { return rng() * spread; }},
        {"half in one bucket",
         [&](std::size_t i) { return rng() << digit | (i % 2 != 0 ? 7 : (8 + rng() % (buckets - 1)) % buckets); }},
    };
    for (const std::size_t size : {ferrow::detail::two_threads_from, ferrow::detail::two_threads_from + 3})
        for (const unsigned bits : {12u, 33u})
            for (const auto& [name, key] : keys) {
                const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
                std::vector<item> v(size);
                for (std::size_t i = 0; i < size; ++i)
                    v[i] = {key(i) & mask, static_cast<std::uint32_t>(i)};
                ASSERT_TRUE(sorts_like_stable_sort(v, bits)) << "bits " << bits << ", size " << size << ", keys " << name;
            }
}

TEST(radix_sort, merges_a_few_ascending_runs) {
    std::mt19937_64 rng(7);
    for (std::size_t runs = 2; runs <= 10; ++runs) {
        std::vector<item> v;
        for (std::size_t r = 0; r < runs; ++r) {
            std::uint64_t key = rng() % 50;
            for (std::size_t i = 0, n = rng() % 300; i < n; ++i, key += rng() % 3)
                v.push_back({key, static_cast<std::uint32_t>(v.size())});
        }
        ASSERT_TRUE(sorts_like_stable_sort(v, 20)) << runs << " runs";
        // Told where the first run ends, the scan starts there.
        std::size_t first = 1;
        while (first < v.size() && v[first].key >= v[first - 1].key)
            ++first;
        ASSERT_TRUE(sorts_like_stable_sort(v, 20, first)) << runs << " runs, the first " << first << " in order";
    }
}

// Arrays in order but for one value or two set below the value before
// them, at every place, for lengths around the 16 values the scan for runs
// tests at once: the scan finds each place where a value falls below the
// one before, from the start and from just past the first, and the sort
// then matches std::stable_sort. A scan that skipped the first value of a
// block, or the rest of a block where it saw a fall, would miss some and
// leave the array unsorted.
TEST(radix_sort, finds_every_value_out_of_order) {
    const auto key = [](const item& x) { return x.key; };
    // The naive scan the fast one must agree with.
    const auto naive = [](const std::vector<item>& v, std::size_t from) {
        while (from < v.size() && !(v[from].key < v[from - 1].key))
            ++from;
        return from;
    };
    for (const std::size_t n : {2u, 3u, 15u, 16u, 17u, 18u, 31u, 32u, 33u, 34u, 48u, 50u})
        for (std::size_t d = 1; d < n; ++d)
            for (std::size_t e = d; e < n; e += 7) {
                // Keys 10, 10, 20, 20, ...: ties throughout; a[d] and a[e]
                // set one below the key before them.
                std::vector<item> v(n);
                for (std::size_t i = 0; i < n; ++i)
                    v[i] = {10 * (i / 2 + 1), static_cast<std::uint32_t>(i)};
                v[d].key = v[d - 1].key - 1;
                v[e].key = v[e - 1].key - 1;
                const std::size_t first = naive(v, 1);
                ASSERT_EQ(first, d);
                ASSERT_EQ(ferrow::detail::first_descent(v.data(), 1, n, key), first) << "length " << n << ", at " << d;
                const std::size_t from = std::min(first + 1, n);
                ASSERT_EQ(ferrow::detail::first_descent(v.data(), from, n, key), naive(v, from))
                    << "length " << n << ", after " << d;
                ASSERT_TRUE(sorts_like_stable_sort(v, 20)) << "length " << n << ", at " << d << " and " << e;
            }
}

// Runs laid out as records come when they are in order but for a few:
// each run {first key, values, step between keys}. A step of 0 makes ties
// within a run, and runs that share keys make ties across runs, which must
// keep their order.
TEST(radix_sort, merges_runs_of_every_layout_in_place) {
    struct run {
        std::uint64_t first;
        std::size_t values;
        std::uint64_t step;
    };
    struct layout {
        const char* name;
        std::vector<run> runs;
    };
    const layout layouts[] = {
        {"a long run, then a few values below all of it", {{100, 5000, 1}, {3, 2, 7}, {50, 2, 1}}},
        {"a few values above all of a long run, then it", {{9000, 3, 1}, {0, 5000, 1}}},
        {"a long run, then values landing at its far end", {{0, 5000, 2}, {9990, 1, 1}, {9998, 3, 1}}},
        {"a long run, then one value in its middle", {{0, 5000, 2}, {5001, 1, 0}}},
        {"two runs interleaved value by value", {{0, 3000, 2}, {1, 3000, 2}}},
        {"two runs of one key each, the same key", {{7, 500, 0}, {7, 800, 0}}},
        {"runs of few keys sharing them", {{0, 700, 0}, {0, 300, 0}, {0, 40, 0}}},
        {"ties at both edges of each merge", {{10, 400, 1}, {10, 5, 0}, {409, 30, 0}, {0, 11, 1}}},
        {"eight runs of one length, descending", {{700, 100, 1}, {600, 100, 1}, {500, 100, 1}, {400, 100, 1},
                                                 {300, 100, 1}, {200, 100, 1}, {100, 100, 1}, {0, 100, 1}}},
        {"eight runs of lengths doubling", {{64, 1, 1}, {32, 2, 3}, {16, 4, 5}, {8, 8, 1},
                                           {4, 16, 2}, {2, 32, 1}, {1, 64, 3}, {0, 128, 1}}},
        {"nine runs: sorted by digits", {{8, 9, 1}, {7, 9, 1}, {6, 9, 1}, {5, 9, 1}, {4, 9, 1},
                                         {3, 9, 1}, {2, 9, 1}, {1, 9, 1}, {0, 9, 1}}},
    };
    for (const layout& l : layouts) {
        std::vector<item> v;
        for (const run& r : l.runs)
            for (std::size_t i = 0; i < r.values; ++i)
                v.push_back({r.first + i * r.step, static_cast<std::uint32_t>(v.size())});
        ASSERT_TRUE(sorts_like_stable_sort(v, 20)) << l.name;
    }
}

// Sorted keys of every kind of spread: evenly over the range, crowded into
// one bucket, repeated, at both ends of the range; and values asked at, just
// around and far from the keys.
TEST(sorted_index, ranks_like_lower_and_upper_bound) {
    std::mt19937_64 rng(2026);
    const auto key = [](std::uint64_t x) { return x; };
    for (const unsigned bits : {1u, 5u, 20u, 31u, 40u, 63u})
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{100}, std::size_t{5000}})
            for (int shape = 0; shape < 4; ++shape) {
                const std::uint64_t top = (std::uint64_t{1} << bits) - 1;
                std::vector<std::uint64_t> keys(size);
                for (auto& k : keys) {
                    const std::uint64_t r = rng() & top;
                    k = shape == 0 ? r : shape == 1 ? r % 16 : shape == 2 ? top - r % 3 : (r & ~std::uint64_t{0xff});
                }
                std::sort(keys.begin(), keys.end());
                const std::span<const std::uint64_t> all(keys);
                const ferrow::sorted_index index(all, key, bits);
                std::vector<std::uint64_t> asked{0, top, top / 2};
                for (const std::uint64_t k : keys) {
                    asked.push_back(k);
                    if (k > 0)
                        asked.push_back(k - 1);
                    if (k < top)
                        asked.push_back(k + 1);
                }
                for (int i = 0; i < 200; ++i)
                    asked.push_back(rng() & top);
                for (const std::uint64_t x : asked) {
                    const auto lower = static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), x) - keys.begin());
                    const auto upper = static_cast<std::size_t>(std::upper_bound(keys.begin(), keys.end(), x) - keys.begin());
                    ASSERT_EQ(index.below(all, key, x), lower) << "bits " << bits << ", size " << size << ", shape " << shape << ", x " << x;
                    ASSERT_EQ(index.upto(all, key, x), upper) << "bits " << bits << ", size " << size << ", shape " << shape << ", x " << x;
                }
            }
}

}  // namespace
