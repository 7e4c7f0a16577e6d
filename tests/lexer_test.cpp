// The lexer on long inputs that arrive a few bytes at a time, so that items
// straddle the ends of the blocks it takes: every item must come back as
// written.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lexer.h"
#include "trickle_buf.h"

namespace {

struct expected {
    ferrow::lex how;
    std::int64_t value;
};

TEST(lexer, items_across_block_ends) {
    std::mt19937_64 rng(99);
    const auto pick = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    };
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    std::string text;
    std::vector<expected> want;
    for (int i = 0; i < 20000; ++i) {
        static const char ws[] = " \t\n\v\f\r";
        for (auto n = pick(1, i % 50 == 0 ? 300 : 2); n > 0; --n)
            text += ws[pick(0, 5)];
        const std::int64_t roll = pick(0, 99);
        const std::int64_t v = roll < 5 ? (roll % 2 ? lo : hi) : pick(-100000, 100000);
        std::string digits = std::to_string(v < 0 ? -v : v);  // v > INT64_MIN
        if (roll >= 5 && roll < 15)
            digits.insert(0, static_cast<std::size_t>(pick(1, 40)), '0');
        std::string sign = v < 0 ? "-" : (roll % 3 == 0 ? "+" : "");
        if (roll >= 15 && roll < 20) {
            // One past the range, or far beyond 64 bits.
            digits = roll % 2 ? (sign == "-" ? "2147483649" : "2147483648")
                              : std::string(static_cast<std::size_t>(pick(20, 60)), '9');
            text += sign + digits;
            want.push_back({ferrow::lex::out_of_range, 0});
            continue;
        }
        text += sign + digits;
        want.push_back({ferrow::lex::ok, v});
    }
    text += " +";
    want.push_back({ferrow::lex::not_a_number, 0});

    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{4093}, text.size()}) {
        trickle_buf in{text, piece};
        ferrow::lexer lex(in);
        for (std::size_t i = 0; i < want.size(); ++i) {
            std::int64_t v = 0;
            const ferrow::lex how = lex.integer(lo, hi, v);
            ASSERT_EQ(static_cast<int>(how), static_cast<int>(want[i].how))
                << "item " << i << " arriving in pieces of " << piece << " bytes, line " << lex.line();
            if (how == ferrow::lex::ok) {
                ASSERT_EQ(v, want[i].value) << "item " << i << " arriving in pieces of " << piece << " bytes";
            }
        }
        std::int64_t v = 0;
        EXPECT_EQ(lex.integer(lo, hi, v), ferrow::lex::end);
    }
}

TEST(lexer, counts_lines_and_reads_characters) {
    trickle_buf in{"1\n\n  2\r\n3R\n\n?", 3};
    ferrow::lexer lex(in);
    std::int64_t v = 0;
    char c = 0;
    ASSERT_EQ(lex.integer(0, 9, v), ferrow::lex::ok);
    ASSERT_EQ(lex.integer(0, 9, v), ferrow::lex::ok);
    EXPECT_EQ(lex.line(), 3);
    ASSERT_EQ(lex.integer(0, 9, v), ferrow::lex::ok);
    EXPECT_EQ(v, 3);
    ASSERT_EQ(lex.character(c), ferrow::lex::ok);
    EXPECT_EQ(c, 'R');
    ASSERT_EQ(lex.character(c), ferrow::lex::ok);
    EXPECT_EQ(c, '?');
    EXPECT_EQ(lex.line(), 6);
    EXPECT_EQ(lex.character(c), ferrow::lex::end);
}

}  // namespace
