// The lexer on long inputs that arrive a few bytes at a time, so that items
// straddle the ends of the blocks it takes: every item must come back as
// written, wherever in memory each block is placed to agree with its bytes'
// place in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lexer.h"
#include "trickle_buf.h"

namespace ferrow {

// gtest prints a spot through this.
inline void PrintTo(const spot& s, std::ostream* os) { *os << "line " << s.line << ", column " << s.column; }

}  // namespace ferrow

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
                << "item " << i << " arriving in pieces of " << piece << " bytes, at line " << lex.start(0).line
                << ", column " << lex.start(0).column;
            if (how == ferrow::lex::ok) {
                ASSERT_EQ(v, want[i].value) << "item " << i << " arriving in pieces of " << piece << " bytes";
            }
        }
        std::int64_t v = 0;
        EXPECT_EQ(lex.integer(lo, hi, v), ferrow::lex::end);
    }
}

// Numbers at the edges of 64 bits and of the 19 digits the lexer reads
// without testing for the block's end, with leading zeros and signs, each
// ended by the input or by one to three bytes of whitespace (around the
// room the short path needs), read whole and in pieces of every size: the
// value as written, or out of range with the first bytes as written.
TEST(lexer, numbers_at_the_edges_of_64_bits) {
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    const expected out{ferrow::lex::out_of_range, 0};
    const std::pair<std::string, expected> cases[] = {
        {"9223372036854775807", {ferrow::lex::ok, hi}},
        {"+9223372036854775807", {ferrow::lex::ok, hi}},
        {"9223372036854775808", out},
        {"-9223372036854775808", {ferrow::lex::ok, lo}},
        {"-9223372036854775809", out},
        {"999999999999999999", {ferrow::lex::ok, 999999999999999999}},  // 18 digits
        {"9999999999999999999", out},                                    // 19, beyond 63 bits
        {"10000000000000000000", out},                                   // 20
        {"18446744073709551616", out},                                   // 2^64, 0 in 64 bits
        {std::string(19, '0'), {ferrow::lex::ok, 0}},
        {std::string(20, '0'), {ferrow::lex::ok, 0}},
        {"0009223372036854775807", {ferrow::lex::ok, hi}},
        {"-0009223372036854775808", {ferrow::lex::ok, lo}},
        // 18, 19 and 20 significant digits after leading zeros.
        {"0001" + std::string(17, '0'), {ferrow::lex::ok, 100000000000000000}},
        {"0001" + std::string(18, '0'), {ferrow::lex::ok, 1000000000000000000}},
        {"0001" + std::string(19, '0'), out},
    };
    for (const auto& [number, want] : cases)
        for (const std::string tail : {"", " ", "  ", "   "}) {
            const std::string text = number + tail;
            for (std::size_t piece = 1; piece <= text.size(); ++piece) {
                trickle_buf in{text, piece};
                ferrow::lexer lex(in);
                std::int64_t v = 0;
                const ferrow::lex how = lex.integer(lo, hi, v);
                ASSERT_EQ(static_cast<int>(how), static_cast<int>(want.how))
                    << "\"" << text << "\" in pieces of " << piece;
                if (how == ferrow::lex::ok) {
                    EXPECT_EQ(v, want.value) << "\"" << text << "\" in pieces of " << piece;
                } else {
                    EXPECT_EQ(lex.found(), number.substr(0, ferrow::lexer::excerpt_size))
                        << "\"" << text << "\" in pieces of " << piece;
                    EXPECT_EQ(lex.found_more(), number.size() > ferrow::lexer::excerpt_size);
                }
                EXPECT_EQ(lex.after_last(), (ferrow::spot{1, 1 + static_cast<std::int64_t>(number.size())}))
                    << "\"" << text << "\" in pieces of " << piece;
            }
        }
}

// Where items begin and end, and what a failed item holds, with the input
// arriving in pieces of every size up to the whole, so that items and line
// feeds fall on both sides of a block's end.
TEST(lexer, knows_where_items_are) {
    const std::string text = "1\n\n  22\r\n3R\n\n?   -\t\n +12x 99999999999999999999999 ";
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        trickle_buf in{text, piece};
        ferrow::lexer lex(in);
        std::int64_t v = 0;
        char c = 0;
        const auto where = [&](unsigned back) { return lex.start(back); };
        EXPECT_EQ(lex.after_last(), (ferrow::spot{1, 1})) << "pieces of " << piece;
        ASSERT_EQ(lex.integer(0, 99, v), ferrow::lex::ok);
        ASSERT_EQ(lex.integer(0, 99, v), ferrow::lex::ok);
        EXPECT_EQ(v, 22);
        EXPECT_EQ(where(0), (ferrow::spot{3, 3})) << "pieces of " << piece;
        EXPECT_EQ(where(1), (ferrow::spot{1, 1})) << "pieces of " << piece;
        EXPECT_EQ(lex.after_last(), (ferrow::spot{3, 5})) << "pieces of " << piece;
        ASSERT_EQ(lex.integer(0, 9, v), ferrow::lex::ok);
        ASSERT_EQ(lex.character(c), ferrow::lex::ok);
        EXPECT_EQ(c, 'R');
        EXPECT_EQ(where(0), (ferrow::spot{4, 2})) << "pieces of " << piece;
        ASSERT_EQ(lex.character(c), ferrow::lex::ok);
        EXPECT_EQ(c, '?');
        EXPECT_EQ(where(3), (ferrow::spot{3, 3})) << "pieces of " << piece;
        EXPECT_EQ(where(0), (ferrow::spot{6, 1})) << "pieces of " << piece;
        // Byte offsets of the last four items: "22", "3", "R", "?".
        EXPECT_EQ(lex.start_offset(3), 5) << "pieces of " << piece;
        EXPECT_EQ(lex.start_offset(2), 9) << "pieces of " << piece;
        EXPECT_EQ(lex.start_offset(1), 10) << "pieces of " << piece;
        EXPECT_EQ(lex.start_offset(0), 13) << "pieces of " << piece;
        // What follows is seen only when the block holds it already.
        EXPECT_TRUE(piece < text.size() || lex.peek_after()) << "the whole input is in the block";
        if (const auto next = lex.peek_after()) {
            EXPECT_EQ(*next, (ferrow::spot{6, 5})) << "pieces of " << piece;
        }
        // A lone sign, then a number with a letter glued to it, then one far
        // beyond 64 bits: each failure says where and what.
        EXPECT_EQ(lex.integer(-9, 9, v), ferrow::lex::not_a_number);
        EXPECT_EQ(where(0), (ferrow::spot{6, 5})) << "pieces of " << piece;
        EXPECT_EQ(lex.found(), "-") << "pieces of " << piece;
        EXPECT_FALSE(lex.found_more());
        EXPECT_EQ(lex.integer(0, 99, v), ferrow::lex::ok);
        EXPECT_EQ(v, 12);
        EXPECT_EQ(where(0), (ferrow::spot{7, 2})) << "pieces of " << piece;
        EXPECT_EQ(lex.start_offset(0), 21) << "pieces of " << piece;
        EXPECT_EQ(lex.character(c), ferrow::lex::ok);
        EXPECT_EQ(c, 'x');
        EXPECT_EQ(lex.start_offset(0), 24) << "pieces of " << piece;
        EXPECT_EQ(lex.integer(0, 99, v), ferrow::lex::out_of_range);
        EXPECT_EQ(where(0), (ferrow::spot{7, 7})) << "pieces of " << piece;
        EXPECT_EQ(lex.found(), "9999999999999999") << "pieces of " << piece;
        EXPECT_TRUE(lex.found_more());
        EXPECT_EQ(lex.integer(0, 99, v), ferrow::lex::end);
        EXPECT_EQ(lex.after_last(), (ferrow::spot{7, 30})) << "pieces of " << piece;
        EXPECT_FALSE(lex.peek_after()) << "pieces of " << piece;
    }
}

// An item that fails reads on across blocks for its text; the places and
// offsets of the last four items, the failed one among them, stay as
// written, the oldest too.
TEST(lexer, remembers_four_items_while_a_failure_reads_on) {
    const std::string text = "1 22\n333 4444 abcdefghijklmnopqrstu";
    const ferrow::spot want[] = {{2, 10}, {2, 5}, {2, 1}, {1, 3}};
    const std::int64_t offsets[] = {14, 9, 5, 2};
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        trickle_buf in{text, piece};
        ferrow::lexer lex(in);
        std::int64_t v = 0;
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(lex.integer(0, 9999, v), ferrow::lex::ok) << "pieces of " << piece;
        ASSERT_EQ(lex.integer(0, 9999, v), ferrow::lex::not_a_number) << "pieces of " << piece;
        EXPECT_EQ(lex.found(), "abcdefghijklmnop") << "pieces of " << piece;
        for (unsigned back = 0; back < ferrow::lexer::remembered; ++back) {
            EXPECT_EQ(lex.start(back), want[back]) << back << " back, pieces of " << piece;
            EXPECT_EQ(lex.start_offset(back), offsets[back]) << back << " back, pieces of " << piece;
        }
    }
}

// The item before a failed one, when the two were written as one token,
// comes back as written however the input arrives, also when the token
// straddles the end of a block or the failed item begins with a sign that
// ends one; apart, nothing comes back. A number of any length, however far
// its start lies behind the end of the blocks read, keeps its first bytes.
TEST(lexer, glued_before_as_written) {
    const std::string zeros(40, '0');
    const auto long_zeros = [](std::size_t n) { return "9 9 6 " + std::string(n, '0') + "\xFF" "x"; };
    struct glue_case {
        std::string text;
        int good;            // items read well before the failure; the last, with 'c', a character
        bool character;
        std::string before;  // what glued_before() gives
    };
    const glue_case cases[] = {
        {"12345x", 1, false, "12345"},
        {"1 +7+x", 2, false, "+7"},
        {"4 R,", 2, true, "R"},
        {zeros + "12.5", 1, false, "00000000000000000"},
        {"-3\n+x", 1, false, ""},
        {"7 x", 1, false, ""},
        // The number and the bytes after it, read on to the end of the input,
        // about as long as the 64 bytes of the last blocks once kept.
        {long_zeros(62), 4, false, std::string(17, '0')},
        {long_zeros(63), 4, false, std::string(17, '0')},
        {long_zeros(64), 4, false, std::string(17, '0')},
        {long_zeros(300), 4, false, std::string(17, '0')},
        // Whitespace after the token: only a block that ends inside it
        // reads on, past the number's start.
        {long_zeros(63) + " 1 2 R", 4, false, std::string(17, '0')},
        {"1 " + std::string(100, '0') + "5R:", 3, true, "R"},
    };
    for (const auto& c : cases)
        for (std::size_t piece = 1; piece <= c.text.size(); ++piece) {
            trickle_buf in{c.text, piece};
            ferrow::lexer lex(in);
            std::int64_t v = 0;
            char ch = 0;
            for (int i = 0; i < c.good; ++i) {
                const bool as_char = c.character && i == c.good - 1;
                ASSERT_EQ(as_char ? lex.character(ch) : lex.integer(-99999, 99999, v), ferrow::lex::ok)
                    << testing::PrintToString(c.text) << " in pieces of " << piece;
            }
            ASSERT_EQ(lex.integer(-99999, 99999, v), ferrow::lex::not_a_number)
                << testing::PrintToString(c.text) << " in pieces of " << piece;
            EXPECT_EQ(lex.glued_before(), c.before) << testing::PrintToString(c.text) << " in pieces of " << piece;
        }
}

}  // namespace

// A stream over a text that says it stands `origin` bytes into its file
// (seekoff(0, cur)), hands out `piece` bytes a read, and keeps, for every
// read, where in memory it wrote and where in the file it read from.
class placed_buf : public std::streambuf {
public:
    placed_buf(std::string text, std::int64_t origin, std::size_t piece)
        : text_(std::move(text)), origin_(origin), piece_(piece) {}

    // The destination's place modulo 64 less the source's, for every read.
    std::vector<std::size_t> misalignments;

protected:
    std::streamsize showmanyc() override {
        const std::size_t left = text_.size() - at_;
        return left == 0 ? -1 : static_cast<std::streamsize>(std::min(piece_, left));
    }
    int_type underflow() override {
        if (at_ == text_.size())
            return traits_type::eof();
        one_ = text_[at_++];
        setg(&one_, &one_, &one_ + 1);
        return traits_type::to_int_type(one_);
    }
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        std::streamsize got = 0;
        if (gptr() < egptr() && n > 0) {
            *s = *gptr();
            gbump(1);
            got = 1;
        }
        const std::size_t take = std::min({static_cast<std::size_t>(n - got), piece_, text_.size() - at_});
        if (take > 0) {
            const auto source = static_cast<std::size_t>(origin_) + at_;
            misalignments.push_back((reinterpret_cast<std::uintptr_t>(s + got) - source) % 64);
            std::copy_n(text_.data() + at_, take, s + got);
            at_ += take;
        }
        return got + static_cast<std::streamsize>(take);
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (off != 0 || dir != std::ios_base::cur)
            return pos_type(off_type(-1));
        return pos_type(origin_ + static_cast<off_type>(at_) - (egptr() - gptr()));
    }

private:
    std::string text_;
    std::int64_t origin_;
    std::size_t piece_;
    std::size_t at_ = 0;
    char one_ = 0;
};

// Wherever its stream stands in its file, the lexer reads every block to
// the place in memory that agrees with the bytes' place in the file modulo
// 64 (where the kernel's copy runs at full speed), and the items, their
// places and offsets are the same as from a file's start.
TEST(lexer, blocks_agree_with_their_place_in_the_file) {
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += (i % 4 == 3 ? std::string("R") : std::to_string(i % 97)) + (i % 5 == 0 ? "\n" : " ");
    const auto read_all = [](std::streambuf& in) {
        ferrow::lexer lex(in);
        std::vector<std::pair<std::int64_t, std::int64_t>> items;  // value or letter, offset
        std::int64_t v = 0;
        char c = 0;
        for (int i = 0;; ++i) {
            const ferrow::lex how = i % 4 == 3 ? lex.character(c) : lex.integer(0, 99, v);
            if (how == ferrow::lex::end)
                break;
            EXPECT_EQ(how, ferrow::lex::ok);
            if (how != ferrow::lex::ok)
                break;
            items.emplace_back(i % 4 == 3 ? c : v, lex.start_offset(0));
        }
        return std::make_pair(items, lex.after_last());
    };
    std::stringbuf plain(text);
    const auto want = read_all(plain);
    for (const std::size_t piece : {std::size_t{4096}, std::size_t{1000}, std::size_t{77}})
        for (std::int64_t origin = 0; origin < 64; origin += 7) {
            placed_buf in(text, origin, piece);
            EXPECT_EQ(read_all(in), want) << "from " << origin << " in pieces of " << piece;
            ASSERT_FALSE(in.misalignments.empty());
            for (const std::size_t m : in.misalignments)
                EXPECT_EQ(m, 0u) << "from " << origin << " in pieces of " << piece;
        }
}
