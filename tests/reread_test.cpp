// ferrow-explain reads the input a second time for the places and the texts
// of the records it shows: an input that is not, on that second reading,
// what was checked must give the message that says so, never a place or a
// text made up from what is there now.
#include <gtest/gtest.h>
#include "scratch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "explain.h"
#include "explain_run.h"
#include "quote.h"
#include "scene.h"

namespace {

using ferrow::explain::explanation;

// The instance checked: two dominoes and a letter in the other case, Yes.
const std::string checked = "1 6 3\n1 1 2 R\n1 3 2 R\n1 5 2 r\n";

// `text` in an unnamed temporary file, closed when the test is done.
struct temporary {
    std::FILE* file = std::tmpfile();
    explicit temporary(const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fflush(file);
    }
    ~temporary() { std::fclose(file); }
    int fd() const { return fileno(file); }
};

explanation explained(const std::string& text) {
    std::stringbuf in{text};
    explanation e = ferrow::explain::explain(in, false, true);
    EXPECT_EQ(e.result.status, ferrow::exit_verdict);
    return e;
}

std::vector<std::size_t> every(const explanation& e) {
    std::vector<std::size_t> all(e.records.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

TEST(read_again, the_same_input_gives_places_and_texts) {
    explanation e = explained(checked);
    const temporary again(checked);
    ASSERT_EQ(ferrow::explain::place_records(again.fd(), 0, e, every(e)), std::nullopt);
    ASSERT_EQ(ferrow::explain::quote_records(again.fd(), 0, e, every(e)), std::nullopt);
    EXPECT_EQ(e.records.where(2).line, 4);
    EXPECT_EQ(e.records.where(2).column, 1);
    EXPECT_EQ(ferrow::explain::text_of(e, 2)->text(), "1 5 2 r");
}

TEST(read_again, a_changed_input_is_an_error_not_a_place) {
    struct change {
        const char* what;
        std::string now;
        std::string message;
    };
    const change changes[] = {
        {"a value", "1 6 3\n1 1 2 R\n1 3 3 R\n1 5 2 r\n", "changed while it was read: record 2 is not as it was"},
        {"a letter", "1 6 3\n1 1 2 R\n1 3 2 R\n1 5 2 R\n", "changed while it was read: record 3 is not as it was"},
        {"shifted by a byte", "1 6 3\n 1 1 2 R\n1 3 2 R\n1 5 2 r\n",
         "changed while it was read: record 1 is not as it was"},
        {"cut after a record", "1 6 3\n1 1 2 R\n", "changed while it was read: it ends before record 2"},
        {"cut inside a record", "1 6 3\n1 1 2 R\n1 3 2 R\n1 5 2", "changed while it was read: it ends before record 3"},
        {"empty", "", "changed while it was read: it ends before record 1"},
    };
    for (const change& c : changes) {
        const temporary again(c.now);
        explanation placed = explained(checked);
        EXPECT_EQ(ferrow::explain::place_records(again.fd(), 0, placed, every(placed)), c.message) << c.what;
        explanation quoted = explained(checked);
        EXPECT_EQ(ferrow::explain::quote_records(again.fd(), 0, quoted, every(quoted)), c.message) << c.what;
    }
}

// The page alone finds its records' places in the input read again, as it
// writes them: an input cut short since fails the page.
TEST(read_again, a_page_of_an_input_cut_short_fails) {
    const struct {
        const char* what;
        std::string now;
        bool written;
    } cases[] = {
        {"the same", checked, true},
        {"cut after a record", "1 6 3\n1 1 2 R\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        std::stringbuf in{checked};
        const explanation e = ferrow::explain::explain(in, true, true);
        ASSERT_FALSE(e.records.placed_all());
        const temporary again(c.now);
        ferrow::explain::scene drawn = ferrow::explain::make_scene(e, "a.txt");
        drawn.input = again.fd();
        std::ostringstream page;
        EXPECT_EQ(ferrow::explain::write_html(page, drawn), c.written) << c.what;
    }
}

TEST(read_again, records_across_the_end_of_a_block_are_quoted_whole) {
    // Dominoes in one row, some of them across the end of the first 64 KiB
    // read, placed and quoted in one pass.
    std::string text = "1 40000 20000\n";
    for (int c = 1; c < 40000; c += 2)
        text += "1 " + std::to_string(c) + " 2 R\n";
    explanation e = explained(text);
    const temporary again(text);
    ASSERT_EQ(ferrow::explain::place_records(again.fd(), 0, e, every(e), true), std::nullopt);
    for (std::size_t i = 0; i < e.records.size(); ++i)
        ASSERT_EQ(ferrow::explain::text_of(e, i)->text(), "1 " + std::to_string(2 * i + 1) + " 2 R") << i;
}

// Each record keeps its offset as the gap from the record before, in a
// byte, and every so many records in whole: gaps too wide for the byte,
// around and at the records that keep the whole offset, must give every
// record its own offset, and its text read again from there.
TEST(read_again, records_after_wide_gaps_keep_their_offsets) {
    const struct {
        const char* what;
        std::size_t after;  // the record the gap follows, from 0
        std::size_t bytes;  // from its start to the next record's
    } gaps[] = {
        {"the widest a byte holds", 3, 254},
        {"one wider", 5, 255},
        {"far wider", 6, 70000},
        {"before a whole offset", 30, 300},
        {"into a whole offset", 31, 1000},
        {"after a whole offset", 32, 256},
        {"two wide in a row", 40, 400},
        {"and the next", 41, 500},
        {"before the last", 98, 255},
    };
    const std::size_t records = 100;
    std::string text = "1 " + std::to_string(2 * records + 1) + " " + std::to_string(records) + "\n";
    std::vector<std::int64_t> starts;
    for (std::size_t i = 0; i < records; ++i) {
        starts.push_back(static_cast<std::int64_t>(text.size()));
        const std::string record = "1 " + std::to_string(2 * i + 1) + " 2 R";
        std::size_t bytes = record.size() + 1 + i % 3;
        for (const auto& g : gaps)
            if (g.after == i)
                bytes = g.bytes;
        text += record + std::string(bytes - record.size() - 1, ' ') + "\n";
    }
    for (const bool places_later : {false, true}) {
        std::stringbuf in{text};
        explanation e = ferrow::explain::explain(in, false, places_later);
        ASSERT_EQ(e.result.status, ferrow::exit_verdict);
        ASSERT_EQ(e.records.size(), records);
        for (std::size_t i = 0; i < records; ++i)
            EXPECT_EQ(e.records.offset(i), starts[i]) << "record " << i << (places_later ? ", placed later" : "");
        const temporary again(text);
        ASSERT_EQ(ferrow::explain::quote_records(again.fd(), 0, e, every(e)), std::nullopt);
        for (const auto& g : gaps)
            EXPECT_EQ(ferrow::explain::text_of(e, g.after + 1)->text(), "1 " + std::to_string(2 * g.after + 3) + " 2 R")
                << g.what;
    }
}

TEST(read_again, a_record_spread_beyond_a_block_reads_whole) {
    // Whitespace inside a record, more than one block of the reading.
    const std::string wide = "1 6 1\n1" + std::string(100000, ' ') + "1 2 R\n";
    explanation e = explained(wide);
    const temporary again(wide);
    ASSERT_EQ(ferrow::explain::place_records(again.fd(), 0, e, every(e)), std::nullopt);
    ASSERT_EQ(ferrow::explain::quote_records(again.fd(), 0, e, every(e)), std::nullopt);
    EXPECT_TRUE(ferrow::explain::text_of(e, 0)->cut);
    explanation changed = explained(wide);
    std::string now = wide;
    now[now.size() - 2] = 'L';
    const temporary other(now);
    EXPECT_EQ(ferrow::explain::quote_records(other.fd(), 0, changed, every(changed)),
              "changed while it was read: record 1 is not as it was");
}

// Standard input read as ferrow-explain's main reads it: straight from the
// descriptor, not through stdio.
struct stdin_buf : std::streambuf {
    char block[4096];
    int_type underflow() override {
        const ssize_t n = read(STDIN_FILENO, block, sizeof block);
        if (n <= 0)
            return traits_type::eof();
        setg(block, block, block + n);
        return traits_type::to_int_type(block[0]);
    }
};

// The page of `text` from byte `at` of its file, which is ferrow-explain's
// standard input, opened there: the program's own run, on std::cin.
std::string page_of_stdin(const std::string& text, long at) {
    const temporary file(text);
    const scratch written("reread-stdin-page.html");
    const std::string& path = written.path;
    const int saved = dup(STDIN_FILENO);
    dup2(file.fd(), STDIN_FILENO);
    lseek(STDIN_FILENO, at, SEEK_SET);
    stdin_buf from_fd;
    std::streambuf* const was = std::cin.rdbuf(&from_fd);
    std::string a0 = "ferrow-explain", a1 = "--html", a2 = path;
    char* argv[] = {a0.data(), a1.data(), a2.data()};
    std::ostringstream out, err;
    const int status = ferrow::explain::run(3, argv, std::cin, out, err);
    std::cin.rdbuf(was);
    std::cin.clear();
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(status, ferrow::exit_verdict) << err.str();
    std::ifstream page(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>());
}

// Standard input that is a file opened past its start (the shell read a
// line of it first): the page counts its records' lines and columns from
// where the instance begins, as for the same instance at the start of a
// file. Its records stand apart (a blank line, an indent, two on a line), so
// that the page carries their places.
TEST(read_again, a_page_of_standard_input_opened_past_its_start_counts_lines_from_there) {
    const std::string instance = "1 6 3\n1 1 2 R\n\n  1 3 2 R 1 5 2 r\n";
    const std::string ahead = "read before\n";
    const std::string past = page_of_stdin(ahead + instance, static_cast<long>(ahead.size()));
    const std::string from_start = page_of_stdin(instance, 0);
    ASSERT_NE(from_start, "");
    const auto differ = std::mismatch(past.begin(), past.end(), from_start.begin(), from_start.end());
    const auto at = static_cast<std::size_t>(differ.first - past.begin());
    EXPECT_TRUE(past == from_start) << "the instance " << testing::PrintToString(instance)
                                    << ": the page from past the start differs at byte " << at << ": "
                                    << testing::PrintToString(past.substr(at, 60)) << ", from the start "
                                    << testing::PrintToString(from_start.substr(at, 60));
}

}  // namespace
