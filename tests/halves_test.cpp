// A regular file read in two halves at once against the same bytes read as
// a stream: random instances, clean and broken at random places (in either
// half, at the split, inside a number, a letter glued to its length at the
// split), with line breaks of either kind, must come to the same verdict or
// the same status and message, wherever the split is put. Clean instances
// must be read in two halves indeed, and the record's start found past the
// split must be one (split.h). A clash among the first records read stops
// the second half before it places any. A view of a stretch tells its
// place in the file. A file too short for two is read in one.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ferrow.h"
#include "file_view.h"
#include "halves.h"
#include "memory_file.h"
#include "outcome.h"
#include "split.h"
#include "two_halves.h"

namespace {

ferrow::outcome streamed(const std::string& bytes) {
    std::stringbuf in(bytes);
    return ferrow::solve(in);
}

ferrow::file_outcome in_halves(const memory_file& f, std::int64_t split) {
    const auto o = ferrow::solve_file(f.fd(), {0, split});
    EXPECT_TRUE(o.has_value());
    return o.value_or(ferrow::file_outcome{});
}

struct maker {
    std::mt19937_64 rng;
    std::int64_t pick(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    }
    bool chance(int percent) { return pick(0, 99) < percent; }

    std::string space(bool crlf) {
        if (crlf && chance(30))
            return "\r\n";
        static const char ws[] = " \t\n\v\f\r";
        std::string s(1, chance(70) ? ' ' : '\n');
        if (chance(10))
            s += ws[pick(0, 5)];
        return s;
    }

    // An instance on a small grid, so that verdicts go both ways; letters
    // glued to their lengths where `glue` says. Its segments may leave the
    // grid, unless `inside`; in the far corner of a grid `corner` rows and
    // columns larger; the first two clash, where `clash` says, which decides
    // before any break in the format after them.
    std::string instance(std::int64_t records, bool crlf, bool glue, bool inside = false, std::int64_t corner = 0,
                         bool clash = false) {
        const std::int64_t n = inside || clash ? 9 : pick(1, 9), m = inside || clash ? 9 : pick(1, 9);
        std::string s = std::to_string(n + corner) + space(crlf) + std::to_string(m + corner) + space(crlf) +
                        std::to_string(records);
        static const char dirs[] = "DURL";
        for (std::int64_t i = 0; i < records; ++i) {
            if (clash && i < 2) {
                s += space(crlf) + "2 1 3 R";
                continue;
            }
            const char d = chance(2) ? 'Q' : dirs[pick(0, 3)];
            const std::int64_t x = inside ? pick(3, 7) : pick(1, n), y = inside ? pick(3, 7) : pick(1, m);
            s += space(crlf) + std::to_string(x + corner) + space(crlf) + std::to_string(y + corner) + space(crlf) +
                 std::to_string(pick(1, 3)) + (glue && chance(30) ? "" : space(crlf)) + d;
        }
        return s + (chance(50) ? space(crlf) : "");
    }

    // Records along the rows of a grid `corner` rows and columns larger
    // than 9 x 9, each starting where the last one ended or a cell on, so
    // that their ends come in order of their cells; now and then one that
    // stays on its cell, so that a cell may carry too many ends.
    std::string in_order(std::int64_t records, bool crlf, std::int64_t corner) {
        std::string s = std::to_string(9 + corner) + space(crlf) + std::to_string(9 + corner) + space(crlf) +
                        std::to_string(records);
        std::int64_t at = 0;  // the cursor's cell, row by row, 8 columns a row
        for (std::int64_t i = 0; i < records; ++i) {
            at += pick(0, 1);
            const bool stays = chance(30);
            s += space(crlf) + std::to_string(at / 8 % 9 + 1 + corner) + space(crlf) + std::to_string(at % 8 + 1 + corner) +
                 space(crlf) + (stays ? "1 Q" : "2 R");
            at += stays ? 0 : 1;
        }
        return s;
    }

    // The instance broken at a random place, or given more or fewer
    // records than it announces.
    std::string broken(std::string s) {
        if (s.empty())
            return "7";
        const auto at = static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(s.size()) - 1));
        static const std::vector<std::string> bad = {"x", "1.0", "+", "-", "99999999999", "\xEF\xBB\xBF", "R", "7R",
                                                     " ", "\n", "3-4", "", "0", "D5"};
        switch (pick(0, 4)) {
        case 0:
            return s.substr(0, at) + bad[static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(bad.size()) - 1))] +
                   s.substr(at);
        case 1:
            return s.erase(at, 1);
        case 2:
            return s.substr(0, at);
        case 3:
            // Records past those announced, which are never read: one that
            // would break the format, a pair that would clash.
            return s + (chance(50) ? " 1 1 1 D" : " 1 1 3 R 1 1 3 R") + (chance(50) ? " junk" : "");
        default:
            s[at] = static_cast<char>(pick(0, 255));
            return s;
        }
    }
};

// Every split of the input: the two readings agree.
void agree_everywhere(const std::string& input, std::uint64_t seed) {
    const ferrow::outcome want = streamed(input);
    const memory_file f(input);
    for (std::size_t split = 0; split <= input.size(); ++split) {
        const ferrow::file_outcome got = in_halves(f, static_cast<std::int64_t>(split));
        ASSERT_EQ(got.result, want) << "seed " << seed << ", split at " << split << ", input:\n" << input;
    }
}

TEST(halves, clean_instances_agree_at_every_split) {
    for (std::uint64_t seed = 1; seed <= 150; ++seed) {
        maker make{std::mt19937_64(seed)};
        agree_everywhere(make.instance(make.pick(0, 12), make.chance(50), make.chance(50)), seed);
    }
}

// In the far corners of large grids: cell keys of 32 bits, the widest kept
// alone, their top bits set; of 34 bits, kept with the end numbers; and of
// the largest grid, where cell keys and end numbers take more than 64 bits
// together, and the second half's end numbers move up by the first half's.
TEST(halves, far_corner_instances_agree_at_every_split) {
    for (const std::int64_t corner : {(1 << 16) - 9, (1 << 17) - 9, 2147483647 - 9})
        for (std::uint64_t seed = 1; seed <= 30; ++seed) {
            maker make{std::mt19937_64(seed)};
            agree_everywhere(make.instance(make.pick(4, 12), make.chance(50), make.chance(50), true, corner), seed);
        }
}

// Ends that come in order of their cells are linked where the halves put
// them, without a sort; some cells carry too many, and the verdict goes
// both ways.
TEST(halves, instances_in_order_agree_at_every_split) {
    int yes = 0, no = 0;
    for (const std::int64_t corner : {0, (1 << 16) - 9, (1 << 17) - 9, 2147483647 - 9})
        for (std::uint64_t seed = 1; seed <= 30; ++seed) {
            maker make{std::mt19937_64(seed)};
            const std::string input = make.in_order(make.pick(1, 14), make.chance(50), corner);
            (streamed(input).verdict ? yes : no) += 1;
            agree_everywhere(input, seed);
        }
    EXPECT_GT(yes, 20);
    EXPECT_GT(no, 20);
}

TEST(halves, broken_instances_agree_at_every_split) {
    for (std::uint64_t seed = 1; seed <= 600; ++seed) {
        maker make{std::mt19937_64(seed)};
        std::string input = make.instance(make.pick(1, 12), make.chance(50), make.chance(50), false, 0,
                                          make.chance(30));
        for (auto faults = make.pick(1, 2); faults > 0; --faults)
            input = make.broken(input);
        agree_everywhere(input, seed);
    }
}

// A file read from past its start, as when some of the standard input was
// read before: both readings begin where its offset stands.
TEST(halves, begins_at_the_files_offset) {
    const std::string skipped = "junk that is not read\n";
    const std::string input = "3 3 2\n1 1 3 R\n3 1 3 R\n";
    const memory_file f(skipped + input, static_cast<off_t>(skipped.size()));
    for (std::size_t split = 0; split <= input.size(); ++split)
        EXPECT_EQ(in_halves(f, static_cast<std::int64_t>(split)).result, streamed(input)) << split;
}

// A view of a stretch of a file tells where it stands in the file, the
// byte read ahead by underflow not yet taken, and takes no other seek.
TEST(halves, a_view_tells_its_place_in_the_file) {
    const memory_file f("0123456789abcdefghij");
    for (const std::int64_t from : {0, 3, 7}) {
        ferrow::file_view view(f.fd(), from, 20, 4);
        const auto here = [&] { return std::streamoff(view.pubseekoff(0, std::ios_base::cur, std::ios_base::in)); };
        EXPECT_EQ(here(), from);
        char bytes[5] = {};
        EXPECT_EQ(view.sgetn(bytes, 3), 3);
        EXPECT_EQ(here(), from + 3);
        EXPECT_EQ(view.sgetc(), "0123456789abcdefghij"[from + 3]);
        EXPECT_EQ(here(), from + 3) << "the byte read ahead is not taken yet";
        EXPECT_EQ(view.sgetn(bytes, 2), 2);
        EXPECT_EQ(here(), from + 5);
        EXPECT_EQ(std::streamoff(view.pubseekoff(1, std::ios_base::cur, std::ios_base::in)), -1);
        EXPECT_EQ(std::streamoff(view.pubseekoff(0, std::ios_base::beg, std::ios_base::in)), -1);
        EXPECT_EQ(here(), from + 5);
    }
}

// Where the split lies past the header and before the letter of the record
// before the last, a clean instance is read in two halves: the record's
// start found is one.
TEST(halves, clean_instances_are_read_in_two) {
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        maker make{std::mt19937_64(seed)};
        const std::string input = make.instance(make.pick(3, 12), make.chance(50), make.chance(50), true);
        const memory_file f(input);
        const std::size_t last_letter = input.find_last_of("DURLQ");
        const std::size_t last_record = input.find_last_not_of(" \t\n\v\f\r0123456789", last_letter - 1);
        const char* const ws = " \t\n\v\f\r";
        std::size_t header_end = 0;
        for (int item = 0; item < 3; ++item)
            header_end = input.find_first_of(ws, input.find_first_not_of(ws, header_end));
        for (std::size_t split = header_end; split + 1 < last_record; ++split)
            ASSERT_TRUE(in_halves(f, static_cast<std::int64_t>(split)).halves)
                << "seed " << seed << ", split at " << split << ", input:\n" << input;
    }
}

// A file shorter than the least for two halves is read in one, from its
// offset on, to what the stream gives; only what is no regular file is
// left to the caller.
TEST(halves, a_short_file_is_read_in_one) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        maker make{std::mt19937_64(seed)};
        const std::string input = make.instance(make.pick(0, 12), make.chance(50), make.chance(50));
        const memory_file f("junk " + input, 5);
        const auto got = ferrow::solve_file(f.fd());
        ASSERT_TRUE(got.has_value()) << "seed " << seed;
        EXPECT_FALSE(got->halves) << "seed " << seed;
        EXPECT_EQ(got->result, streamed(input)) << "seed " << seed << ", input:\n" << input;
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_FALSE(ferrow::solve_file(ends[0]).has_value());
    close(ends[0]);
    close(ends[1]);
}

// Whitespace after the split: the record's start past it is looked for in
// a page, then in stretches four times longer up to 64 KiB; one farther
// than that is not looked for, and the input is read in one.
TEST(halves, a_record_start_far_past_the_split) {
    struct case_ {
        std::size_t gap;
        bool halves;
    };
    const case_ cases[] = {{10, true}, {4090, true}, {5000, true}, {20000, true}, {65000, true}, {70000, false}};
    for (const case_& c : cases) {
        const std::string head = "4 4 3\n1 1 2 R\n";
        const std::string input = head + std::string(c.gap, ' ') + "3 1 2 R\n4 1 2 R\n";
        const memory_file f(input);
        const ferrow::file_outcome got = in_halves(f, static_cast<std::int64_t>(head.size()));
        EXPECT_EQ(got.halves, c.halves) << c.gap;
        EXPECT_EQ(got.result, streamed(input)) << c.gap;
    }
}

// The record's start found past a split, by what its first tokens hold.
TEST(halves, record_start_by_the_items_a_token_can_hold) {
    struct case_ {
        const char* bytes;
        std::optional<std::size_t> start;
    };
    const case_ cases[] = {
        {"2 3 4 R\n5 6 7 L\n", 8},        // the letter settles it
        {"9 2 3 4 R\n5 6 7 L\n", 10},     // the first token may be cut: skipped
        {"1 2 3R 4 5 6R\n", 7},           // glued: only a length takes a letter
        {"1 2 3 4 5 6 7 8 9", std::nullopt},  // digits alone settle nothing
        {"1 2 3 D5 6 7 R 1", 15},         // a letter glued to the next x
        {"1 2 3 R", std::nullopt},        // nothing after the letter
        {"1 R5x 2", std::nullopt},        // no way of reading gets through
        {"1 x y z 2", 4},                 // x a letter: the next is an x
        {"1 2 3-4 R 5", 10},              // an x and a signed y as one token
    };
    for (const case_& c : cases)
        EXPECT_EQ(ferrow::split::record_start(c.bytes), c.start) << c.bytes;
}

// Many records, so that the first half meets the reader's checkpoints: a
// clash found there decides before a format error in the second half, and
// an error before the first checkpoint decides before a clash after it.
TEST(halves, checkpoints_decide_before_a_later_error) {
    std::string body;
    const int records = 600000;
    for (int i = 0; i < records; ++i)
        body += std::to_string(i % 1000 + 1) + ' ' + std::to_string(i / 1000 * 3 + 1) + " 3 R\n";
    const std::string head = "1000 1800 " + std::to_string(records) + "\n";
    const std::string clash = "5 1 3 R\n";
    const std::size_t late = body.size() * 3 / 4, early = 1000;
    const auto cut = [&](std::size_t from, std::size_t to) { return body.substr(from, to - from); };
    const std::string inputs[] = {
        head + clash + body,
        head + cut(0, 100) + clash + cut(100, late) + "x" + cut(late, body.size()),
        head + cut(0, early) + "1.5" + cut(early, late) + clash + cut(late, body.size()),
        head + body,
    };
    for (const std::string& input : inputs) {
        const memory_file f(input);
        EXPECT_EQ(in_halves(f, static_cast<std::int64_t>(input.size() / 2)).result, streamed(input));
    }
}

// A tracer that counts the records the second half places; the count is
// read once both halves are done.
struct second_count : ferrow::no_trace {
    std::int64_t* placed = nullptr;
    void record(std::int64_t, const ferrow::record&, const ferrow::reader&) { ++*placed; }
};
struct counting : ferrow::no_trace {
    std::int64_t second = 0;
    using half = second_count;
    second_count second_half(std::int64_t) { return second_count{{}, &second}; }
    void join(second_count&&) {}
};

// A clash among the records before the first half's early look stops the
// second half before it places a record, whatever the first half then
// finds at its checkpoint; a clash after the look, or none, leaves the
// second half to read its records. Either way the outcome is the stream's.
TEST(halves, an_early_clash_stops_the_second_half) {
    const int records = 3 * static_cast<int>(ferrow::halves::early_look);
    std::string body;
    for (int i = 0; i < records; ++i)
        body += std::to_string(i % 1000 + 1) + ' ' + std::to_string(i / 1000 * 3 + 1) + " 3 R\n";
    const std::string head = "1000 1800 " + std::to_string(records + 1) + "\n";
    const std::string clash = "5 1 3 R\n";
    // After record 100, and after a record past the look and before the
    // split.
    const std::size_t early = [&] {
        std::size_t at = 0;
        for (int i = 0; i < 100; ++i)
            at = body.find('\n', at) + 1;
        return at;
    }();
    const std::size_t after_look = body.find('\n', body.size() * 2 / 5) + 1;
    struct case_ {
        std::string input;
        bool stops;
    };
    const case_ cases[] = {
        {head + clash + body, true},
        {head + body.substr(0, early) + clash + body.substr(early), true},
        {head + body.substr(0, after_look) + clash + body.substr(after_look), false},
        {head + body + "999 1799 1 D\n", false},
    };
    for (const case_& c : cases) {
        const memory_file f(c.input);
        counting trace;
        const ferrow::halves_options options{0, static_cast<std::int64_t>(c.input.size() / 2)};
        (void)ferrow::solve_halves(f.fd(), trace, options);
        if (c.stops)
            EXPECT_EQ(trace.second, 0) << c.input.substr(0, 40);
        else
            EXPECT_GT(trace.second, records / 3) << c.input.substr(0, 40);
        EXPECT_EQ(in_halves(f, options.split.value_or(0)).result, streamed(c.input));
    }
}

}  // namespace
