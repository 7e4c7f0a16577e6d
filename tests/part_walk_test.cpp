// The walk along a balance witness's part (walk_along): its order on small
// parts of every shape, its contract on many random ones, and the same
// walk however the cells are numbered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "part_walk.h"

namespace {

using ferrow::explain::record_ends;
using ferrow::explain::walk_along;

std::vector<std::uint32_t> walk_of(const std::vector<record_ends>& ends, std::size_t cells) {
    const auto walk = walk_along(ends, cells);
    return {walk.begin(), walk.end()};
}

std::size_t cells_of(const std::vector<record_ends>& ends) {
    std::size_t n = 0;
    for (const record_ends& e : ends)
        n = std::max<std::size_t>(n, std::max(e.first, e.second) + 1u);
    return n;
}

// Each cell's degree, a record that stays counting twice.
std::vector<std::size_t> degrees(const std::vector<record_ends>& ends, std::size_t cells) {
    std::vector<std::size_t> d(cells, 0);
    for (const record_ends& e : ends) {
        ++d[e.first];
        ++d[e.second];
    }
    return d;
}

// Where the contract says the walk starts: the first cell, by the list's
// order, met by an odd number of records; else the first record's first.
std::uint32_t start_of(const std::vector<record_ends>& ends, std::size_t cells) {
    const std::vector<std::size_t> d = degrees(ends, cells);
    for (const record_ends& e : ends) {
        if (d[e.first] % 2 == 1)
            return e.first;
        if (d[e.second] % 2 == 1)
            return e.second;
    }
    return ends[0].first;
}

// The contract, checked on `walk`: each record once; from the start cell,
// each record of the trail has an end where the one before left the walk,
// and the trail holds every record reachable from the start; the records
// after it, none reachable, in the list's order. Empty when it holds, else
// what breaks it.
std::string broken(const std::vector<record_ends>& ends, std::size_t cells, const std::vector<std::uint32_t>& walk) {
    const std::size_t r = ends.size();
    if (walk.size() != r)
        return "the walk has " + std::to_string(walk.size()) + " records for " + std::to_string(r);
    std::vector<std::uint32_t> sorted = walk;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < r; ++i)
        if (sorted[i] != i)
            return "a record missing or twice";
    if (r == 0)
        return {};
    // The cells reachable from the start.
    const std::uint32_t start = start_of(ends, cells);
    std::vector<bool> reach(cells, false);
    reach[start] = true;
    for (bool grew = true; grew;) {
        grew = false;
        for (const record_ends& e : ends)
            if (reach[e.first] != reach[e.second]) {
                reach[e.first] = reach[e.second] = true;
                grew = true;
            }
    }
    std::size_t on_trail = 0;
    for (const record_ends& e : ends)
        on_trail += reach[e.first] ? 1u : 0u;
    std::uint32_t at = start;
    for (std::size_t k = 0; k < on_trail; ++k) {
        const record_ends& e = ends[walk[k]];
        if (e.first != at && e.second != at)
            return "record " + std::to_string(walk[k]) + ", step " + std::to_string(k) + ", does not meet cell " +
                   std::to_string(at);
        at = e.first == at ? e.second : e.first;
    }
    for (std::size_t k = on_trail; k < r; ++k) {
        if (reach[ends[walk[k]].first])
            return "record " + std::to_string(walk[k]) + " reachable but after the trail";
        if (k > on_trail && walk[k] < walk[k - 1])
            return "the records out of reach not in the list's order";
    }
    return {};
}

struct named_part {
    const char* name;
    std::vector<record_ends> ends;
    std::vector<std::uint32_t> walk;
};

TEST(walk_along, gives_each_shape_its_walk) {
    const named_part parts[] = {
        {"nothing", {}, {}},
        {"a record that stays", {{0, 0}}, {0}},
        {"a loop of two", {{0, 1}, {1, 0}}, {0, 1}},
        // Stuck back at the start with records left on the way: the second
        // loop is spliced in where it leaves the first.
        {"a loop met by a loop", {{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 1}}, {0, 3, 4, 1, 2}},
        {"figure eight", {{0, 1}, {1, 0}, {0, 2}, {2, 0}}, {0, 1, 2, 3}},
        // Odd cells 0 and 2: from 0, the first odd cell of the list, whose
        // loop comes first.
        {"dumbbell of records that stay", {{1, 0}, {2, 1}, {0, 0}, {2, 2}}, {2, 0, 1, 3}},
        {"records twice", {{0, 1}, {1, 2}, {0, 1}, {1, 2}}, {0, 1, 3, 2}},
        // The first record's second cell is the first odd one.
        {"odd at the second end", {{1, 0}, {1, 2}, {2, 0}, {0, 3}}, {0, 1, 2, 3}},
        {"theta", {{0, 1}, {1, 2}, {0, 2}, {0, 2}}, {0, 1, 2, 3}},
        // Records out of reach follow in the list's order.
        {"apart, the trail first", {{0, 1}, {2, 3}, {3, 2}, {1, 0}}, {0, 3, 1, 2}},
        {"apart, from the first record's cell", {{2, 3}, {0, 1}, {1, 0}, {3, 2}}, {0, 3, 1, 2}},
    };
    for (const named_part& p : parts) {
        const std::size_t cells = cells_of(p.ends);
        const std::vector<std::uint32_t> got = walk_of(p.ends, cells);
        EXPECT_EQ(got, p.walk) << p.name;
        EXPECT_EQ(broken(p.ends, cells, got), "") << p.name;
    }
}

TEST(walk_along, leaves_cells_without_records_alone) {
    // Cells 1 and 3 have no record: numbered, never met.
    const std::vector<record_ends> ends = {{0, 2}, {2, 4}, {4, 0}};
    EXPECT_EQ(walk_of(ends, 6), (std::vector<std::uint32_t>{0, 1, 2}));
}

// A random part: a walk through up to `most` cells (closed or not), its
// records shuffled, and at times a closed walk apart from it.
std::vector<record_ends> random_part(std::mt19937_64& rng, std::uint32_t most) {
    const auto pick = [&](std::uint32_t lo, std::uint32_t hi) {
        return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
    };
    std::vector<record_ends> ends;
    const auto walk_through = [&](std::uint32_t lo, std::uint32_t hi, bool closed) {
        const std::uint32_t length = pick(1, 12);
        const std::uint32_t from = pick(lo, hi);
        std::uint32_t at = from;
        for (std::uint32_t k = 0; k < length; ++k) {
            const std::uint32_t to = closed && k + 1 == length ? from : pick(lo, hi);
            ends.push_back({at, to});
            at = to;
        }
    };
    walk_through(0, most - 1, pick(0, 1) == 0);
    if (pick(0, 2) == 0)
        walk_through(most, 2 * most - 1, true);
    std::shuffle(ends.begin(), ends.end(), rng);
    for (record_ends& e : ends)
        if (pick(0, 1) == 0)
            std::swap(e.first, e.second);
    return ends;
}

TEST(walk_along, keeps_its_contract_on_random_parts) {
    std::mt19937_64 rng(7);
    for (int round = 0; round < 20000; ++round) {
        const std::uint32_t most = 1 + static_cast<std::uint32_t>(round % 6);
        const std::vector<record_ends> ends = random_part(rng, most);
        const std::size_t cells = 2 * most;
        const std::vector<std::uint32_t> walk = walk_of(ends, cells);
        ASSERT_EQ(broken(ends, cells, walk), "") << "round " << round;
        // The same walk with the cells numbered otherwise, and with room
        // for cells no record meets.
        std::vector<std::uint32_t> renamed(cells);
        std::iota(renamed.begin(), renamed.end(), 0u);
        std::shuffle(renamed.begin(), renamed.end(), rng);
        std::vector<record_ends> moved = ends;
        for (record_ends& e : moved)
            e = {renamed[e.first] + 1, renamed[e.second] + 1};
        ASSERT_EQ(walk_of(moved, cells + 2), walk) << "round " << round;
    }
}

}  // namespace
