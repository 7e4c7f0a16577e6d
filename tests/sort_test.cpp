// The radix sort against std::stable_sort, for narrow and wide keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "sort.h"

namespace {

struct item {
    std::uint64_t key;
    std::uint32_t order;
    bool operator==(const item&) const = default;
};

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
                std::vector<item> want = v;
                std::stable_sort(want.begin(), want.end(),
                                 [](const item& a, const item& b) { return a.key < b.key; });
                ferrow::radix_sort(v, bits, [](const item& x) { return x.key; });
                ASSERT_TRUE(v == want) << "bits " << bits << ", size " << size << ", spread " << spread;
            }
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
        std::vector<item> want = v;
        std::stable_sort(want.begin(), want.end(),
                         [](const item& a, const item& b) { return a.key < b.key; });
        ferrow::radix_sort(v, 20, [](const item& x) { return x.key; });
        ASSERT_TRUE(v == want) << runs << " runs";
    }
}

}  // namespace
