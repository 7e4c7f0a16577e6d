// The records ferrow-explain keeps read back as they were kept, whether
// packed into a word or kept whole: at the edges of the grid, with lengths
// that fit the word's bits and those kept apart, and after a record that
// does not fit makes every record be kept whole.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "packed_records.h"

namespace {

bool same(const ferrow::record& a, const ferrow::record& b) {
    return a.x == b.x && a.y == b.y && a.len == b.len && a.dir == b.dir;
}

TEST(packed_records, every_record_reads_back_as_kept) {
    const struct {
        const char* what;
        std::int64_t rows, cols;
    } grids[] = {
        {"one cell", 1, 1},
        {"one long row", 1, 10000001},
        {"three long rows", 3, 10000002},
        {"sides of 20 bits each: lengths in 16", 1 << 20, 1 << 20},
        {"sides of 20 bits and one more: kept whole", std::int64_t{1} << 20, std::int64_t{1} << 21 | 1},
        {"the widest", 2147483647, 2147483647},
        {"no cells", 0, 0},
    };
    const std::int32_t lens[] = {INT32_MIN, -1, 0, 1, 2, 65534, 65535, 65536, 16777215, INT32_MAX};
    const char dirs[] = {'R', 'd', '7', '\0', '\xff'};
    for (const auto& g : grids) {
        for (const bool strays : {false, true}) {
            std::vector<ferrow::record> kept;
            std::vector<std::int64_t> xs = {1, g.rows / 2 + 1, g.rows}, ys = {1, g.cols / 2 + 1, g.cols};
            for (const std::int64_t x : xs)
                for (const std::int64_t y : ys)
                    for (const std::int32_t len : lens)
                        for (const char dir : dirs)
                            if (x >= 1 && y >= 1)
                                kept.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), len, dir});
            // A record beyond the grid, which no reader keeps, halfway.
            if (strays)
                kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2),
                            ferrow::record{static_cast<std::int32_t>(std::min<std::int64_t>(g.rows + 1, INT32_MAX)), 0,
                                           -5, 'U'});
            ferrow::packed_records records;
            records.grid(g.rows, g.cols);
            records.reserve(kept.size());
            for (const ferrow::record& r : kept)
                records.push_back(r);
            ASSERT_EQ(records.size(), kept.size()) << g.what;
            for (std::size_t i = 0; i < kept.size(); ++i) {
                EXPECT_TRUE(same(records[i], kept[i])) << g.what << (strays ? ", with a stray" : "") << ": record " << i;
                EXPECT_EQ(records.dir(i), kept[i].dir) << g.what << ": record " << i;
            }
        }
    }
}

}  // namespace
