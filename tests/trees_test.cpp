// The Fenwick tree and the segment tree of minima against the plainest
// brute force: many thousands of random tiny cases, sizes 0 to 9.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "fenwick.h"
#include "min_tree.h"

namespace {

// Each round builds a tree and a zeroed vector of the same size and gives both the same adds, so
// every prefix asked in between must equal a plain sum over the vector. The fixed seed repeats the
// draws, so a failing round comes up again.
TEST(fenwick, prefix_sums_match_a_plain_array) {
    std::mt19937_64 rng(1);
    const auto pick = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng); };
    for (int round = 0; round < 20000; ++round) {
        const auto n = static_cast<std::size_t>(pick(0, 9));
        ferrow::fenwick tree(n);
        std::vector<std::int32_t> plain(n, 0);
        for (int op = 0; op < 20; ++op) {
            // With n at 0 the short circuit skips the add, whose index would be drawn from 0 to
            // -1; such rounds only ask for prefix(0).
            if (n > 0 && pick(0, 1) == 0) {
                const auto i = static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(n) - 1));
                const auto d = static_cast<std::int32_t>(pick(-3, 3));
                tree.add(i, d);
                plain[i] += d;
            } else {
                // The bound n is included because prefix takes a count of entries, not an index: 0
                // asks for the empty sum and n for the total.
                const auto i = static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(n)));
                ASSERT_EQ(tree.prefix(i), std::accumulate(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(i), 0))
                    << "size " << n << ", prefix " << i << ", round " << round;
            }
        }
    }
}

TEST(min_tree, least_matches_a_plain_array) {
    std::mt19937_64 rng(2);
    const auto pick = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng); };
    // The largest 32-bit value lies above the 0 to 9 drawn below, so an unset entry never wins a
    // minimum over a set one.
    constexpr std::uint32_t none = ~std::uint32_t{0};
    for (int round = 0; round < 20000; ++round) {
        const auto n = static_cast<std::size_t>(pick(0, 9));
        ferrow::explain::min_tree tree(n, none);
        std::vector<std::uint32_t> plain(n, none);
        for (int op = 0; op < 20; ++op) {
            if (n > 0 && pick(0, 1) == 0) {
                const auto i = static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(n) - 1));
                // About one set in five writes none over what was there, so a range's minimum must
                // be able to rise again as well as fall.
                const auto v = pick(0, 4) == 0 ? none : static_cast<std::uint32_t>(pick(0, 9));
                tree.set(i, v);
                plain[i] = v;
            } else {
                const auto lo = static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(n)));
                const auto hi = static_cast<std::size_t>(pick(static_cast<std::int64_t>(lo), static_cast<std::int64_t>(n)));
                // On an empty range min_element returns the end iterator, which must not be
                // dereferenced, so lo == hi is answered apart.
                const std::uint32_t want = lo == hi ? none
                                                    : *std::min_element(plain.begin() + static_cast<std::ptrdiff_t>(lo),
                                                                        plain.begin() + static_cast<std::ptrdiff_t>(hi));
                ASSERT_EQ(tree.least(lo, hi), want) << "size " << n << ", range [" << lo << ", " << hi << "), round " << round;
            }
        }
    }
}

}  // namespace
