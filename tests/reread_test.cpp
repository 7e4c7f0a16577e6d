// ferrow-explain reads the input a second time for the places and the texts
// of the records it shows: an input that is not, on that second reading,
// what was checked must give the message that says so, never a place or a
// text made up from what is there now.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "explain.h"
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

}  // namespace
