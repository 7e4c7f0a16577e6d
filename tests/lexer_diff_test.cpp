// The lexer against the one it replaced, which read a byte at a time and is
// kept as the oracle (reference_lexer.h): on random and adversarial input,
// read whole and a few bytes at a time, through every path of the byte
// classification, both must give the same items, failures, places, texts
// and looks ahead. A failure prints the seed, the input and the call.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "classify.h"
#include "lexer.h"
#include "reference_lexer.h"
#include "trickle_buf.h"

namespace {

using ferrow::lex;
using ferrow::classify::path;

constexpr std::int64_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();

const char* name_of(path p) {
    switch (p) {
    case path::portable:
        return "portable";
    case path::sse2:
        return "sse2";
    case path::avx2:
        return "avx2";
    }
    return "?";
}

std::vector<path> supported_paths() {
    std::vector<path> out;
    for (const path p : {path::portable, path::sse2, path::avx2})
        if (ferrow::classify::supported(p))
            out.push_back(p);
    return out;
}

// Sets the classification path for the life of a test step.
class on_path {
public:
    explicit on_path(path p) : before_(ferrow::classify::use(p)) {}
    ~on_path() { ferrow::classify::use(before_); }
    on_path(const on_path&) = delete;
    on_path& operator=(const on_path&) = delete;

private:
    path before_;
};

// Text that looks like instances, with every kind of fault mixed in: the
// numbers at the edges of the conversion (7, 8, 9, 15, 16, 17, 19 and 20
// digits, 32 and 64 bits), signs alone and glued, letters glued to lengths
// and to the next number, bytes of every value, whitespace of every kind in
// runs long and short and none at all.
class generator {
public:
    explicit generator(std::uint64_t seed) : rng_(seed) {}

    // A header and records, a record in a thousand `faults` times made of
    // any numbers at all, or followed by noise.
    std::string instance(std::size_t records, int faults) {
        std::string out = number() + gap() + number() + gap() + number();
        for (std::size_t i = 0; i < records; ++i) {
            const bool wild = pick(0, 999) < faults;
            out += gap() + (wild ? number() : plain()) + gap() + (wild ? number() : plain()) + gap() +
                   (wild ? number() : plain());
            out += pick(0, 9) == 0 ? "" : gap();
            out += letter();
            if (pick(0, 999) < faults)
                out += noise();
        }
        if (pick(0, 1) == 0)
            out += gap();
        return out;
    }

private:
    std::int64_t pick(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_);
    }

    std::string digits(std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += static_cast<char>('0' + pick(0, 9));
        return s;
    }

    // A number within 32 bits, of any number of digits to 19 with leading
    // zeros, with or without a sign.
    std::string plain() {
        const std::int64_t roll = pick(0, 99);
        const std::int64_t v = roll < 40 ? pick(-9, 40) : roll < 80 ? pick(-99999999, 99999999) : pick(i32_min, i32_max);
        std::string digits = std::to_string(v < 0 ? -v : v);
        if (pick(0, 19) == 0)
            digits.insert(0, static_cast<std::size_t>(pick(1, 19 - static_cast<std::int64_t>(digits.size()) + 1)), '0');
        return (v < 0 ? "-" : pick(0, 29) == 0 ? "+" : "") + digits;
    }

    std::string number() {
        const std::int64_t roll = pick(0, 99);
        std::string sign = roll % 17 == 0 ? "-" : roll % 23 == 0 ? "+" : "";
        if (roll < 50)
            return sign + std::to_string(pick(0, 30));
        if (roll < 70)
            return sign + std::to_string(pick(0, 99999999));
        if (roll < 75)
            return sign + std::string(static_cast<std::size_t>(pick(1, 20)), '0') + std::to_string(pick(0, 999));
        if (roll < 85) {
            static const char* edges[] = {"2147483647", "2147483648", "2147483649", "4294967296", "9223372036854775807",
                                          "9223372036854775808", "18446744073709551616", "99999999", "100000000",
                                          "9999999", "10000000", "999999999999999", "1000000000000000",
                                          "9999999999999999", "0000000000000000001", "00000000000000000001"};
            return sign + edges[pick(0, std::size(edges) - 1)];
        }
        if (roll < 92) {
            static const std::size_t lengths[] = {7, 8, 9, 10, 15, 16, 17, 19, 20, 21};
            const std::size_t n = lengths[pick(0, std::size(lengths) - 1)];
            return sign + static_cast<char>('1' + pick(0, 8)) + digits(n - 1);
        }
        if (roll < 95)
            return sign + digits(static_cast<std::size_t>(pick(30, 200)));
        if (roll < 97)
            return pick(0, 1) == 0 ? "-" : "+";
        return noise();
    }

    std::string letter() {
        const std::int64_t roll = pick(0, 99);
        if (roll < 80)
            return std::string(1, "DURL"[pick(0, 3)]);
        if (roll < 90)
            return std::string(1, static_cast<char>(pick(0, 255)));
        return std::string(1, static_cast<char>('0' + pick(0, 9)));
    }

    // Any bytes, whitespace among them.
    std::string noise() {
        std::string s;
        for (auto n = pick(1, 20); n > 0; --n)
            s += static_cast<char>(pick(0, 255));
        return s;
    }

    std::string gap() {
        static const char ws[] = " \t\n\v\f\r";
        const std::int64_t roll = pick(0, 999);
        if (roll < 800)
            return std::string(1, roll < 500 ? ' ' : ws[pick(0, 5)]);
        if (roll < 990) {
            std::string s;
            for (auto n = pick(2, roll < 950 ? 5 : 300); n > 0; --n)
                s += ws[pick(0, 5)];
            return s;
        }
        // Past a window of token starts, or a chunk's end.
        return std::string(static_cast<std::size_t>(pick(roll < 998 ? 60 : 4000, roll < 998 ? 140 : 9000)),
                           ws[pick(0, 5)]);
    }

    std::mt19937_64 rng_;
};

// Everything either lexer says of where it stands, asked from the oldest
// place on, as line feeds are counted forward.
template <class L>
std::string places(const L& lex) {
    std::ostringstream out;
    for (unsigned back = ferrow::lexer::remembered; back-- > 0;) {
        const ferrow::spot s = lex.start(back);
        out << "start(" << back << ") " << s.line << ':' << s.column << " @" << lex.start_offset(back) << "; ";
    }
    const ferrow::spot a = lex.after_last();
    out << "after " << a.line << ':' << a.column << "; ";
    if (const auto p = lex.peek_after())
        out << "peek " << p->line << ':' << p->column;
    else
        out << "peek none";
    return out.str();
}

template <class L>
std::string failure(const L& lex) {
    return "found \"" + lex.found() + "\"" + (lex.found_more() ? "..." : "") + ", glued \"" + lex.glued_before() +
           "\", error \"" + lex.error() + "\"";
}

// Reads text as ferrow's reader does, the new lexer taking whole records
// where it can, and compares every step with the reference reading item by
// item (the places after every `every` records, and at the end); returns
// what differs first, or nothing.
std::string compare(const std::string& text, std::size_t piece, std::size_t every = 1) {
    trickle_buf a{text, piece}, b{text, piece};
    ferrow::lexer got(a);
    ferrow::reference::lexer want(b);
    std::ostringstream where;
    const auto differ = [&](const std::string& what, const std::string& g, const std::string& w) {
        return where.str() + what + ": lexer " + g + ", reference " + w;
    };
    const auto item = [&](std::int64_t lo, std::int64_t hi) -> std::string {
        std::int64_t gv = 0, wv = 0;
        const lex gh = got.integer(lo, hi, gv), wh = want.integer(lo, hi, wv);
        if (gh != wh || (gh == lex::ok && gv != wv))
            return differ("integer", std::to_string(static_cast<int>(gh)) + " " + std::to_string(gv),
                          std::to_string(static_cast<int>(wh)) + " " + std::to_string(wv));
        if (gh != lex::ok && failure(got) != failure(want))
            return differ("failure", failure(got), failure(want));
        return gh == lex::ok ? "" : "stop";
    };
    where << "header: ";
    for (const std::int64_t hi : {i32_max, i32_max, i64_max})
        if (std::string d = item(hi == i64_max ? i64_min : 0, hi); !d.empty())
            return d == "stop" ? (places(got) == places(want) ? "" : differ("places", places(got), places(want))) : d;
    for (std::size_t record = 0;; ++record) {
        where.str("");
        where << "record " << record << ": ";
        std::int64_t v[3];
        char c = 0;
        if (got.plain_record(v, c)) {
            std::int64_t w[3];
            char d = 0;
            for (std::int64_t& x : w)
                if (want.integer(i32_min, i32_max, x) != lex::ok)
                    return where.str() + "read plain, the reference fails";
            if (want.character(d) != lex::ok)
                return where.str() + "read plain, the reference fails at the letter";
            if (v[0] != w[0] || v[1] != w[1] || v[2] != w[2] || c != d)
                return differ("values", std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) +
                                            " " + std::to_string(c),
                              std::to_string(w[0]) + " " + std::to_string(w[1]) + " " + std::to_string(w[2]) + " " +
                                  std::to_string(d));
        } else {
            bool stop = false;
            for (int k = 0; k < 3 && !stop; ++k) {
                const std::string d = item(i32_min, i32_max);
                if (d == "stop")
                    stop = true;
                else if (!d.empty())
                    return d;
            }
            if (!stop) {
                char gc = 0, wc = 0;
                const lex gh = got.character(gc), wh = want.character(wc);
                if (gh != wh || (gh == lex::ok && gc != wc))
                    return differ("character", std::to_string(static_cast<int>(gh)) + " " + std::to_string(gc),
                                  std::to_string(static_cast<int>(wh)) + " " + std::to_string(wc));
                stop = gh != lex::ok;
            }
            if (stop)
                return places(got) == places(want) ? "" : differ("places", places(got), places(want));
        }
        if (record % every == 0 && places(got) != places(want))
            return differ("places", places(got), places(want));
    }
}

// Calls in any order and with any range, the way no reader calls them.
std::string compare_calls(const std::string& text, std::size_t piece, std::uint64_t seed) {
    trickle_buf a{text, piece}, b{text, piece};
    ferrow::lexer got(a);
    ferrow::reference::lexer want(b);
    std::mt19937_64 rng(seed);
    for (int call = 0;; ++call) {
        const std::string at = "call " + std::to_string(call) + ": ";
        if (rng() % 4 == 0) {
            char gc = 0, wc = 0;
            const lex gh = got.character(gc), wh = want.character(wc);
            if (gh != wh || gc != wc)
                return at + "character differs";
            if (gh != lex::ok)
                return "";
        } else {
            static const std::int64_t ranges[][2] = {{i32_min, i32_max}, {i64_min, i64_max}, {0, 9}, {-5, 100000}};
            const auto& r = ranges[rng() % 4];
            std::int64_t gv = 0, wv = 0;
            const lex gh = got.integer(r[0], r[1], gv), wh = want.integer(r[0], r[1], wv);
            if (gh != wh || (gh == lex::ok && gv != wv))
                return at + "integer differs: " + std::to_string(static_cast<int>(gh)) + " " + std::to_string(gv) +
                       " against " + std::to_string(static_cast<int>(wh)) + " " + std::to_string(wv);
            if (gh == lex::end || gh == lex::read_error)
                return places(got) == places(want) ? "" : at + "places differ at the end";
            if (gh != lex::ok && failure(got) != failure(want))
                return at + "failure differs: " + failure(got) + " against " + failure(want);
        }
        if (places(got) != places(want))
            return at + "places differ: " + places(got) + " against " + places(want);
    }
}

std::string shown(const std::string& text) {
    return text.size() <= 600 ? testing::PrintToString(text)
                              : testing::PrintToString(text.substr(0, 600)) + "... (" +
                                    std::to_string(text.size()) + " bytes)";
}

TEST(lexer_against_reference, random_instances_on_every_path) {
    for (const path p : supported_paths()) {
        const on_path use(p);
        for (std::uint64_t seed = 1; seed <= 150; ++seed) {
            generator gen(seed);
            const std::string text = gen.instance(static_cast<std::size_t>(seed % 40) * 3, static_cast<int>(seed % 7) * 15);
            std::mt19937_64 rng(seed);
            for (const std::size_t piece : {text.size() + 1, std::size_t{1} + rng() % 97, std::size_t{1} + rng() % 9}) {
                const std::string d = compare(text, piece);
                ASSERT_EQ(d, "") << "path " << name_of(p) << ", seed " << seed << ", pieces of " << piece
                                 << "\ninput: " << shown(text);
                const std::string e = compare_calls(text, piece, seed);
                ASSERT_EQ(e, "") << "path " << name_of(p) << ", seed " << seed << ", pieces of " << piece
                                 << ", calls seeded " << seed << "\ninput: " << shown(text);
            }
        }
    }
}

// Inputs of several blocks, read whole, so that records are read in one go
// up to each block's end and the windows of token starts run out many
// times; and a few bytes at a time.
TEST(lexer_against_reference, long_inputs_across_blocks) {
    for (const path p : supported_paths()) {
        const on_path use(p);
        for (std::uint64_t seed = 1000; seed < 1002; ++seed) {
            generator gen(seed);
            const std::string text = gen.instance(150000, static_cast<int>(seed % 2));
            for (const std::size_t piece : {text.size(), std::size_t{65537}}) {
                const std::string d = compare(text, piece, 997);
                ASSERT_EQ(d, "") << "path " << name_of(p) << ", seed " << seed << ", pieces of " << piece << " of "
                                 << text.size() << " bytes";
            }
        }
    }
}

// Every byte value in every position around items and at a chunk's end:
// a record, then a byte, then more, the byte moved through 70 places.
TEST(lexer_against_reference, every_byte_everywhere) {
    for (const path p : supported_paths()) {
        const on_path use(p);
        for (int byte = 0; byte < 256; ++byte)
            for (std::size_t at = 0; at < 70; ++at) {
                std::string text = "3 4 5\n1 22 333 R\n12345678 123456789 2R 7 -8 +9 x\n";
                while (text.size() < 140)
                    text += "1 2 3 D ";
                text[at] = static_cast<char>(byte);
                for (const std::size_t piece : {text.size(), std::size_t{1} + at % 7}) {
                    const std::string d = compare(text, piece);
                    ASSERT_EQ(d, "") << "path " << name_of(p) << ", byte " << byte << " at " << at << ", pieces of "
                                     << piece << "\ninput: " << shown(text);
                }
            }
    }
}

// The masks of each path against their definition, on bytes of every
// value, and the line feeds counted.
TEST(classify, every_path_gives_the_masks_of_the_definition) {
    std::mt19937_64 rng(7);
    std::string bytes(64 * 40, '\0');
    for (int round = 0; round < 50; ++round) {
        for (char& b : bytes)
            b = round % 2 == 0 ? static_cast<char>(rng()) : " \t\n\v\f\r09/:\x80\xff"[rng() % 13];
        const std::size_t n = bytes.size() / 64;
        for (const path p : supported_paths()) {
            std::vector<ferrow::classify::chunk> masks(n);
            std::vector<std::uint32_t> lines(n + 1);
            ferrow::classify::bytes(p, bytes.data(), n, masks.data(), lines.data());
            std::uint32_t feeds = 0;
            ASSERT_EQ(lines[0], 0u);
            for (std::size_t c = 0; c < n; ++c) {
                std::uint64_t space = 0, digit = 0;
                for (std::size_t i = 0; i < 64; ++i) {
                    const auto b = static_cast<unsigned char>(bytes[64 * c + i]);
                    space |= std::uint64_t{b == ' ' || b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r'} << i;
                    digit |= std::uint64_t{b >= '0' && b <= '9'} << i;
                    feeds += b == '\n' ? 1 : 0;
                }
                ASSERT_EQ(masks[c].space, space) << name_of(p) << " round " << round << " chunk " << c;
                ASSERT_EQ(masks[c].digit, digit) << name_of(p) << " round " << round << " chunk " << c;
                ASSERT_EQ(lines[c + 1], feeds) << name_of(p) << " round " << round << " chunk " << c;
            }
        }
    }
}

}  // namespace
