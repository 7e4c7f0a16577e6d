// The tests' plain reading, which the fuzz target's oracle and the witness
// check trust: what it takes of an instance, and where it stops.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "plain.h"

namespace {

TEST(plain, takes_the_records_that_read_whole_and_stops_at_the_first_that_does_not) {
    const struct {
        const char* name;
        std::string input;
        bool header;
        std::size_t records;
    } cases[] = {
        {"two records", "3 3 2\n1 1 2 R\n 2 2 2 D", true, 2},
        {"a length glued to its letter", "2 4 1 2 1 3R", true, 1},
        {"k of 0 or less reads none", "2 2 -5 1 1 2 R", true, 0},
        {"the least k", "2 2 -9223372036854775808", true, 0},
        {"k beyond 64 bits", "2 2 9223372036854775808", false, 0},
        {"a side beyond 31 bits", "2147483648 1 0", false, 0},
        {"twenty digits do not wrap around", "99999999999999999999 1 0", false, 0},
        {"2^64 + 1 is not 1", "18446744073709551617 1 0", false, 0},
        {"nor is x", "2 2 1 18446744073709551617 1 2 R", true, 0},
        {"forty digits do not wrap around", "2 2 1 1 1 1000000000000000000000000000000000000002 R", true, 0},
        {"x beyond 32 bits", "2 2 1 4294967297 1 2 R", true, 0},
        {"the second record leaves the grid", "2 2 3 1 1 2 R 2 2 2 R 1 1 2 L", true, 1},
        {"a start cell off the grid", "2 2 1 3 1 2 D", true, 0},
        {"the least length reaches the neighbour", "1 2 1 1 2 -2147483648 L", true, 1},
        {"the letter missing at the end", "2 2 1 1 1 2", true, 0},
        {"a NUL byte is no whitespace", std::string("2 2 1 1\0 1 2 R", 14), true, 0},
        {"a sign alone", "2 2 1 - 1 2 R", true, 0},
    };
    for (const auto& c : cases) {
        const plain::instance in = plain::read(c.input);
        EXPECT_EQ(in.header, c.header) << c.name;
        EXPECT_EQ(in.records.size(), c.records) << c.name;
    }
}

// Its values, where it starts and the cells of its ends, to print.
std::string shown(const plain::record& r) {
    std::string text = std::to_string(r.x) + ' ' + std::to_string(r.y) + ' ' + std::to_string(r.len) + ' ' + r.dir;
    for (const std::int64_t v : {r.line, r.column, r.offset, r.row, r.col, r.far_row, r.far_col})
        text += ' ' + std::to_string(v);
    return text;
}

TEST(plain, knows_where_each_record_starts_and_where_its_ends_lie) {
    const plain::instance in = plain::read("3 4 2\n2 1 3 R\r\n\t 3 4 2 U");
    EXPECT_EQ(in.n, 3);
    EXPECT_EQ(in.m, 4);
    EXPECT_EQ(in.k, 2);
    // x y len dir, line column offset, start row and column, far row and column
    const plain::record want[] = {{2, 1, 3, 'R', 2, 1, 6, 1, 0, 1, 2}, {3, 4, 2, 'U', 3, 3, 17, 2, 3, 1, 3}};
    ASSERT_EQ(in.records.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(shown(in.records[i]), shown(want[i])) << "record " << i + 1;
}

}  // namespace
