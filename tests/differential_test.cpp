// ferrow against the model: thousands of seeded random instances must get
// the same outcome (verdict, or status and message) from both.
#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>
#include <variant>

#include "explain.h"
#include "explain_run.h"
#include "ferrow.h"
#include "mentions.h"
#include "quote.h"
#include "repair.h"
#include "scratch.h"
#include "model.h"
#include "outcome.h"
#include "trickle_buf.h"
#include "witness.h"

namespace {

struct instance_maker {
    std::mt19937_64 rng;

    std::int64_t pick(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    }
    bool chance(int percent) { return pick(0, 99) < percent; }

    std::string space() {
        static const char ws[] = " \t\n\v\f\r";
        std::string s(1, ' ');
        if (chance(20))
            for (auto i = pick(1, 3); i > 0; --i)
                s += ws[pick(0, 5)];
        return s;
    }

    // A length for a segment from (r, c) going (dr, dc) on an n x m grid:
    // mostly short, sometimes the longest that fits, one too long, or
    // extreme.
    std::int64_t length(std::int64_t r, std::int64_t c, int dr, int dc, std::int64_t n, std::int64_t m) {
        std::int64_t fits = LLONG_MAX;
        if (dr > 0) fits = n - r;
        if (dr < 0) fits = r + 1;
        if (dc > 0) fits = m - c;
        if (dc < 0) fits = c + 1;
        const auto roll = pick(0, 999);
        if (roll < 600) return pick(1, std::min<std::int64_t>(4, std::max<std::int64_t>(fits, 1)));
        if (roll < 750 && fits != LLONG_MAX) return fits;
        if (roll < 760 && fits != LLONG_MAX) return fits + 1;
        if (roll < 900) return pick(-3, 0);
        if (roll < 950) return INT_MIN;
        if (roll < 955) return INT_MAX;
        return pick(2, 9);
    }

    // A random instance on a grid of at most max_side by max_side cells.
    // When far is given, it receives the same instance moved to the far
    // edge of the largest grid: rows, columns or both (far_rows, far_cols)
    // grown to 2147483647 and the segments shifted to their end.
    std::string make(std::int64_t max_side, std::int64_t max_k, std::string* far = nullptr,
                     bool far_rows = true, bool far_cols = true) {
        const std::int64_t n = chance(5) ? 0 : pick(1, max_side);
        const std::int64_t m = chance(5) ? 0 : pick(1, max_side);
        const std::int64_t k = chance(3) ? -pick(1, 5) : pick(0, max_k);
        const std::int64_t largest = 2147483647;
        const std::int64_t dx = far_rows ? largest - n : 0, dy = far_cols ? largest - m : 0;
        std::ostringstream out, shifted;
        std::string sp[2] = {space(), space()};
        out << n << sp[0] << m << sp[1] << k;
        shifted << (far_rows ? largest : n) << sp[0] << (far_cols ? largest : m) << sp[1] << k;
        const std::int64_t written = chance(5) ? pick(0, std::max<std::int64_t>(k, 0)) : k;
        for (std::int64_t i = 0; i < written; ++i) {
            const std::int64_t r = pick(0, 999) < 5 ? pick(-1, n) : pick(0, std::max<std::int64_t>(n - 1, 0));
            const std::int64_t c = pick(0, 999) < 5 ? pick(-1, m) : pick(0, std::max<std::int64_t>(m - 1, 0));
            static const char letters[] = "DURLDURLDURLx*r0";
            char dir = letters[pick(0, 15)];
            // A segment steps at least one cell, so mostly take a direction
            // with room for that step.
            for (int tries = 0; tries < 8 && pick(0, 99) < 97; ++tries) {
                const bool room = dir == 'D' ? r + 1 < n : dir == 'U' ? r > 0
                                : dir == 'R' ? c + 1 < m : dir == 'L' ? c > 0 : true;
                if (room)
                    break;
                dir = letters[pick(0, 15)];
            }
            const int dr = dir == 'D' ? 1 : dir == 'U' ? -1 : 0;
            const int dc = dir == 'R' ? 1 : dir == 'L' ? -1 : 0;
            const std::string s1 = space(), s2 = space(), s3 = space();
            const std::string s4 = chance(20) ? "" : space();
            const std::int64_t len = length(r, c, dr, dc, n, m);
            out << s1 << r + 1 << s2 << c + 1 << s3 << len << s4 << dir;
            shifted << s1 << r + 1 + dx << s2 << c + 1 + dy << s3 << len << s4 << dir;
        }
        if (chance(10)) {
            const std::string junk = space() + "trailing junk " + std::to_string(pick(0, 9));
            out << junk;
            shifted << junk;
        }
        if (far)
            *far = shifted.str();
        return out.str();
    }
};

// How many instances of one test ended in each kind of outcome, and how
// many explanations each rule decided, placement to balance.
struct tally {
    int yes = 0, no = 0, bad = 0;
    int decided_by[4] = {};
};

ferrow::outcome model_outcome(const std::string& input) {
    std::stringbuf in{input};
    const model::result r = model::solve(in);
    return {r.status, r.verdict, r.message};
}

// Each record's text as written: the input's bytes where the record
// starts, and when whole, they read as the record's values and end at its
// letter.
void texts_as_written(const std::string& input, const ferrow::explain::explanation& later, const std::string& where) {
    for (std::size_t i = 0; i < later.records.size(); ++i) {
        const std::optional<ferrow::explain::quoted> q = ferrow::explain::text_of(later, i);
        ASSERT_TRUE(q) << where;
        const std::string text(q->text());
        const auto at = static_cast<std::size_t>(later.records.offset(i));
        ASSERT_EQ(input.compare(at, text.size(), text), 0) << where << "\nrecord " << i + 1 << " quoted as " << text;
        const ferrow::record r = later.records.at(i);
        if (q->cut) {
            ASSERT_EQ(text.size(), ferrow::explain::quoted_most) << where;
            continue;
        }
        long long x = 0, y = 0, len = 0;
        char dir = 0;
        int used = 0;
        const int got = std::sscanf(text.c_str(), "%lld %lld %lld %c%n", &x, &y, &len, &dir, &used);
        ASSERT_TRUE(got == 4 && x == r.x && y == r.y && len == r.len && dir == r.dir &&
                    static_cast<std::size_t>(used) == text.size())
            << where << "\nrecord " << i + 1 << " quoted as " << text;
    }
}

// Every record's line and column, and every note's place, found by reading
// the input again (as ferrow-explain does when it can) must be those kept
// as the records were read.
void places_found_later(const std::string& input, const ferrow::explain::explanation& kept, const std::string& where) {
    if (kept.result.status != ferrow::exit_verdict)
        return;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(input.data(), 1, input.size(), file), input.size());
    ASSERT_EQ(std::fflush(file), 0);
    std::stringbuf in{input};
    ferrow::explain::explanation later = ferrow::explain::explain(in, true, true);
    std::vector<std::size_t> all(later.records.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    // Placed and quoted in one pass, as for the JSON; quoted alone, as for
    // the text.
    const std::optional<std::string> wrong = ferrow::explain::place_records(fileno(file), 0, later, all, true);
    ASSERT_FALSE(wrong) << where << "\n" << *wrong;
    texts_as_written(input, later, where);
    const std::optional<std::string> unquoted = ferrow::explain::quote_records(fileno(file), 0, later, all);
    std::fclose(file);
    ASSERT_FALSE(unquoted) << where << "\n" << *unquoted;
    texts_as_written(input, later, where);
    ASSERT_EQ(later.records.size(), kept.records.size()) << where;
    for (std::size_t i = 0; i < all.size(); ++i)
        ASSERT_TRUE(later.records.line(i) == kept.records.line(i) && later.records.column(i) == kept.records.column(i))
            << where << "\nrecord " << i + 1 << " placed later at line " << later.records.line(i) << ", column "
            << later.records.column(i) << ", kept at line " << kept.records.line(i) << ", column "
            << kept.records.column(i);
    ASSERT_EQ(later.notes.size(), kept.notes.size()) << where;
    for (std::size_t i = 0; i < kept.notes.size(); ++i)
        ASSERT_TRUE(later.notes[i].at.line == kept.notes[i].at.line && later.notes[i].at.column == kept.notes[i].at.column)
            << where << "\nnote " << i + 1 << " placed otherwise";
}

// The walk over each list a witness mentions records in gives, in order,
// what asking for each mention by its place gives: the forms take them one
// way or the other (the text by place, cutting long lists; the JSON and the
// pictures by the walk).
void walks_agree(const ferrow::explain::explanation& e, const std::string& where) {
    for (const ferrow::explain::mention_list& l : ferrow::explain::mentions_of(e.why)) {
        std::size_t i = 0;
        l.each([&](const ferrow::explain::mention& m) {
            ASSERT_LT(i, l.size()) << where;
            const ferrow::explain::mention at = l[i];
            ASSERT_TRUE(m.record == at.record && m.what == at.what && m.at == at.at && m.from == at.from)
                << where << "\nmention " << i + 1 << " of list " << static_cast<int>(l.which()) << ": record "
                << m.record + 1 << " walked, record " << at.record + 1 << " by its place";
            ++i;
        });
        ASSERT_EQ(i, l.size()) << where << "\nlist " << static_cast<int>(l.which());
    }
}

// The explanation must give ferrow's outcome, and a witness that the
// independent check accepts.
void explained(const std::string& input, const ferrow::outcome& got, const std::string& where, tally& seen) {
    std::stringbuf in{input};
    const ferrow::explain::explanation e = ferrow::explain::explain(in, true);
    if (const auto r = ferrow::explain::rule_of(e.why))
        ++seen.decided_by[static_cast<int>(*r)];
    ASSERT_EQ(e.result, got) << where << " (the explanation, then ferrow)";
    if (auto wrong = check_witness(input, e))
        FAIL() << where << ": " << *wrong;
    walks_agree(e, where);
    places_found_later(input, e, where);
}

void compare(const std::string& input, const char* what, std::uint64_t seed, int i, tally& seen) {
    std::stringbuf in{input};
    const ferrow::outcome got = ferrow::solve(in);
    (got.status != ferrow::exit_verdict ? seen.bad : got.verdict ? seen.yes : seen.no)++;
    const std::string where = std::string(what) + " instance " + std::to_string(i) + " of seed " + std::to_string(seed) +
                              "\n" + (input.size() < 4000 ? "input:\n" + input : "input of " + std::to_string(input.size()) + " bytes");
    ASSERT_EQ(got, model_outcome(input)) << where << "\n(ferrow, then the model)";
    explained(input, got, where, seen);
}

TEST(differential, small_instances) {
    const std::uint64_t seed = 20261215;
    instance_maker make{std::mt19937_64(seed)};
    tally seen;
    for (int i = 0; i < 20000; ++i) {
        // Small grids crowd the ends together, where the rules meet.
        const std::string input = make.make(i % 2 ? 8 : 3, i % 4 == 0 ? 30 : 10);
        compare(input, "small", seed, i, seen);
        if (HasFatalFailure())
            return;
    }
    // The mix shows that every kind of outcome, and every rule, is exercised.
    std::printf("outcomes: %d Yes, %d No, %d errors; No by placement %d, ends %d, forced ends %d, balance %d\n",
                seen.yes, seen.no, seen.bad, seen.decided_by[0], seen.decided_by[1], seen.decided_by[2],
                seen.decided_by[3]);
    for (const int n : seen.decided_by)
        EXPECT_GT(n, 200);
    EXPECT_GT(seen.yes, 4000);
    EXPECT_GT(seen.no, 6000);
    EXPECT_GT(seen.bad, 3000);
}

// Instances with one whitespace byte turned into a byte that no item may
// begin with, or a byte order mark put in front: the two items around it
// become one token, and ferrow, read whole or a few bytes at a time, must
// word the message as the model does.
TEST(differential, glued_tokens) {
    const std::uint64_t seed = 20261216;
    instance_maker make{std::mt19937_64(seed)};
    static const char glue[] = ",.x#;/";
    int glued = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string input = make.make(3, 4);
        if (make.chance(5)) {
            input.insert(0, "\xEF\xBB\xBF");
        } else {
            const auto at = static_cast<std::size_t>(make.pick(0, static_cast<std::int64_t>(input.size()) - 1));
            const std::size_t space = input.find_first_of(" \t\n\v\f\r", at);
            if (space == std::string::npos)
                continue;
            input[space] = glue[make.pick(0, 5)];
        }
        const ferrow::outcome want = model_outcome(input);
        for (const std::size_t piece : {input.size(), std::size_t{3}}) {
            trickle_buf in{input, piece};
            const ferrow::outcome got = ferrow::solve(in);
            ASSERT_EQ(got, want) << "instance " << i << " of seed " << seed << " in pieces of " << piece
                                 << " bytes\ninput:\n" << input << "\n(ferrow, then the model)";
            if (piece == input.size() && got.error && std::holds_alternative<ferrow::format_error::glued>(got.error->form))
                ++glued;
        }
    }
    EXPECT_GT(glued, 1000);
}

// The same instances moved to the far edge of the largest grid, where cell
// keys take up to 62 bits, must get the same verdicts: the rules look only
// at how the cells lie to one another.
TEST(differential, far_edge_of_the_largest_grid) {
    const std::uint64_t seed = 314159;
    instance_maker make{std::mt19937_64(seed)};
    int compared = 0;
    tally seen;
    for (int i = 0; i < 20000; ++i) {
        std::string far;
        const std::string input = make.make(i % 2 ? 8 : 3, i % 4 == 0 ? 30 : 10, &far, i % 3 != 1, i % 3 != 2);
        const ferrow::outcome want = model_outcome(input);
        if (want.status != ferrow::exit_verdict)
            continue;  // records off the small grid may lie on the large one
        std::stringbuf far_in{far};
        const ferrow::outcome got = ferrow::solve(far_in);
        ASSERT_EQ(got, want) << "instance " << i << " of seed " << seed
                             << ": ferrow on the large grid, then the model on the small one\nsmall:\n"
                             << input << "\nlarge:\n" << far;
        explained(far, got, "instance " + std::to_string(i) + " of seed " + std::to_string(seed) + " at the far corner:\n" + far, seen);
        if (HasFatalFailure() || HasFailure())
            return;
        ++compared;
    }
    EXPECT_GT(compared, 10000);
}

// Large enough to pass the checkpoints at which placement is checked while
// reading. Each instance has a fate: clean, a clash injected at some record,
// a record off the grid, or input that ends early; and a clash may be
// followed by a broken record later on, which must not turn No into an error.
TEST(differential, many_records) {
    const std::uint64_t seed = 7;
    instance_maker make{std::mt19937_64(seed)};
    tally seen;
    for (int i = 0; i < 16; ++i) {
        const std::int64_t side = 1000, k = make.pick(60000, 300000);
        const int fate = i % 4;
        const std::int64_t at = make.pick(1, k - 1);
        std::ostringstream out;
        out << side << ' ' << side << ' ' << k << '\n';
        std::string long_one = "1 1 2 R";
        std::unordered_set<std::int64_t> used;
        for (std::int64_t j = 0; j < k; ++j) {
            if (j == at && fate == 1)
                out << long_one << '\n';  // retraces an earlier segment
            else if (j == at && fate == 2)
                out << side << " 1 2 D\n";  // steps off the grid
            else if (j == at && fate == 3)
                break;
            else if (j > at && fate == 1 && make.chance(1))
                out << "0 0 0 0\n";
            else {
                // Dominoes that share no cell, and now and then a longer
                // segment whose inner cells may force a domino's far end.
                const bool longer = make.pick(0, 10000) < 2;
                std::ostringstream rec;
                if (longer) {
                    rec << make.pick(4, side - 3) << ' ' << make.pick(4, side - 3) << ' '
                        << make.pick(3, 4) << ' ' << "DURL"[make.pick(0, 3)];
                    long_one = rec.str();
                } else {
                    std::int64_t r = 0, c = 0;
                    do {
                        r = make.pick(1, side);
                        c = 2 * make.pick(0, side / 2 - 1) + 1;
                    } while (!used.insert(r * side + c).second);
                    rec << r << ' ' << c << (make.chance(50) ? " 2 R" : " -1 R");
                }
                out << rec.str() << '\n';
            }
        }
        compare(out.str(), "large", seed, i, seen);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(seen.yes, 0);
    EXPECT_GT(seen.no, 3);
    EXPECT_GT(seen.bad, 3);
}

// The model's own limit: a grid too large to hold is refused, so that the
// harnesses can hand it any header.
TEST(model, refuses_a_grid_too_large_to_hold) {
    EXPECT_EQ(model_outcome("100000 100000 0"),
              (ferrow::outcome{ferrow::exit_system, false, "a grid of 100000 rows and 100000 columns is too large to hold"}));
}

}  // namespace

namespace {

using ferrow::explain::problem;

// The instance of `records` with only those in `kept`, each written plainly.
std::string instance_of(const ferrow::explain::whole_instance& w, const std::vector<std::size_t>& kept) {
    std::string s = std::to_string(w.head.n) + ' ' + std::to_string(w.head.m) + ' ' + std::to_string(kept.size()) + '\n';
    for (const std::size_t i : kept) {
        const ferrow::record r = w.records.at(i);
        s += std::to_string(r.x) + ' ' + std::to_string(r.y) + ' ' + std::to_string(r.len) + ' ' + r.dir + '\n';
    }
    return s;
}

// One problem as the lists compare them: the rule, the cell, the culprit,
// and for a crowded cell how many ends it carries and the records of the
// last six (numbered by `number`, as the reference numbers the records left
// anew).
template <class Number>
std::string summary_of(const ferrow::explain::answer& why, std::size_t culprit, Number number) {
    const auto c = ferrow::explain::deciding_cell(why);
    std::string out = "rule#" + std::to_string(why.index()) + " at " +
                      (c ? std::to_string(c->row) + ',' + std::to_string(c->col) : "-") + " out " + std::to_string(culprit + 1);
    if (const auto* crowd = std::get_if<ferrow::explain::crowd>(&why)) {
        out += " ends " + std::to_string(crowd->ends) + ":";
        for (const std::size_t r : crowd->last)
            out += ' ' + std::to_string(number(r) + 1);
    }
    out += " names";
    for (const std::size_t r : ferrow::explain::records_named(why))
        out += ' ' + std::to_string(number(r) + 1);
    return out;
}

// Whether record r has an end cell at `at` (from 0): its start cell, or the
// cell len - 1 steps on (at least one) along D, U, R or L; any other letter
// keeps both ends on the start cell.
bool has_end_at(const ferrow::record& r, ferrow::cell at) {
    const std::int64_t row = at.row + 1, col = at.col + 1, steps = std::max<std::int64_t>(r.len, 2) - 1;
    std::int64_t far_x = r.x, far_y = r.y;
    switch (r.dir) {
    case 'D': far_x += steps; break;
    case 'U': far_x -= steps; break;
    case 'R': far_y += steps; break;
    case 'L': far_y -= steps; break;
    default: break;
    }
    return (r.x == row && r.y == col) || (far_x == row && far_y == col);
}

// The culprit of an objection by the repair's table, read off the witness
// and the records left (`kept`) here rather than asked of the repair: the
// record that meets the inner cell (or covers it twice); the last record
// left with an end on the crowded cell; the record of the forcing chain's
// last step; the last record of the unbalanced part in input order.
std::size_t culprit_by_table(const ferrow::explain::answer& why, const ferrow::explain::whole_instance& w,
                             const std::vector<std::size_t>& kept) {
    if (const auto* c = std::get_if<ferrow::explain::clash>(&why))
        return c->later;
    if (const auto* c = std::get_if<ferrow::explain::crowd>(&why)) {
        std::size_t last = kept.size();
        for (std::size_t j = 0; j < kept.size(); ++j)
            if (has_end_at(w.records.at(kept[j]), c->at))
                last = j;
        return last;
    }
    if (const auto* b = std::get_if<ferrow::explain::blocked_end>(&why))
        return b->forcing.steps[b->forcing.steps.size() - 1].record;
    const auto& part = std::get<ferrow::explain::imbalance>(why).records;
    std::size_t last = 0;
    for (const std::size_t r : part)
        last = std::max(last, r);
    return last;
}

// The slow reference of the greedy repair: explain the records left from
// scratch, take out the culprit (by the table above), and again, until they
// pass or `most` problems are found.
std::vector<std::string> repair_by_rechecking(const ferrow::explain::whole_instance& w, std::size_t most = SIZE_MAX) {
    std::vector<std::string> out;
    std::vector<std::size_t> kept(w.records.size());
    std::iota(kept.begin(), kept.end(), std::size_t{0});
    while (out.size() < most) {
        std::stringbuf in(instance_of(w, kept));
        const ferrow::explain::explanation e = ferrow::explain::explain(in, false);
        if (e.result.verdict)
            return out;
        const std::size_t local = culprit_by_table(e.why, w, kept);
        if (local >= kept.size()) {
            out.push_back("no record left has an end on the crowded cell");
            return out;
        }
        out.push_back(summary_of(e.why, kept[local], [&kept](std::size_t r) { return kept[r]; }));
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(local));
    }
    return out;
}

// An instance of the greedy repair's comparison, read.
struct repair_case {
    int index = 0;
    std::string input;
    ferrow::explain::whole_instance w;
};

// The problems the greedy repair finds with room for `limit`, as the lists
// compare them; and whether it says the records left pass.
std::vector<std::string> greedy_problems(const ferrow::record_log& records, std::size_t limit, bool& passes) {
    const ferrow::explain::repair r = ferrow::explain::repair_all(records, limit);
    std::vector<std::string> got;
    for (const problem& p : r.problems)
        got.push_back(summary_of(p.why, p.culprit, [](std::size_t i) { return i; }));
    passes = r.passes;
    return got;
}

// Both lists side by side, for a failure.
std::string side_by_side(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    std::string both = "greedy  |  rechecked:\n";
    for (std::size_t j = 0; j < std::max(got.size(), want.size()); ++j)
        both += "  " + (j < got.size() ? got[j] : std::string("-")) + "  |  " + (j < want.size() ? want[j] : "-") + '\n';
    return both;
}

// The greedy repair, which checks only what a removal can change, against
// the slow reference, on 7,000 seeded instances read once for each test:
// the differential test's instances, and dense knots of short segments and
// a few long ones, with many balance and forcing problems in one part,
// which a removal splits or leaves whole; the last thousand knots on grids
// of up to 72 cells, whose end cells outnumber the 32 nodes that share a
// first slot in the repair's graph.
class repair_against_rechecking : public ::testing::Test {
protected:
    static constexpr std::uint64_t seed = 20261219;

    static void SetUpTestSuite() {
        instance_maker make{std::mt19937_64(seed)};
        for (int i = 0; i < 7000; ++i) {
            repair_case c;
            c.index = i;
            c.input = i < 4000 ? make.make(i % 2 ? 8 : 4, i % 4 == 0 ? 40 : 14)
                      : i < 6000 ? knot(make, 4, 5, 24)
                                 : knot(make, 6, 12, 90);
            std::stringbuf in(c.input);
            c.w = ferrow::explain::read_whole(in);
            if (c.w.result.status == ferrow::exit_verdict)
                cases().push_back(std::move(c));
        }
    }
    static void TearDownTestSuite() { cases().clear(); }

    static std::vector<repair_case>& cases() {
        static std::vector<repair_case> read;
        return read;
    }

    static std::string where(const repair_case& c) {
        return "seed " + std::to_string(seed) + ", instance " + std::to_string(c.index) + ":\n" + c.input;
    }

private:
    // A few rows and columns densely covered by segments of length 2, and a
    // few of 3 and staying ones: up to `rows` by `cols` cells, `most`
    // records.
    static std::string knot(instance_maker& make, std::int64_t rows, std::int64_t cols, std::int64_t most) {
        const std::int64_t n = make.pick(2, rows), m = make.pick(2, cols), k = make.pick(4, most);
        std::string input = std::to_string(n) + ' ' + std::to_string(m) + ' ' + std::to_string(k) + '\n';
        for (std::int64_t j = 0; j < k; ++j) {
            const std::int64_t x = make.pick(1, n), y = make.pick(1, m);
            const char dir = "DURLx"[make.pick(0, 4)];
            const std::int64_t room = dir == 'D' ? n - x : dir == 'U' ? x - 1 : dir == 'R' ? m - y : dir == 'L' ? y - 1 : 1;
            const std::int64_t len = room < 1 ? 1 : make.chance(85) ? 2 : std::min<std::int64_t>(room + 1, 3);
            input += std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::to_string(room < 1 && dir != 'x' ? 2 : len) +
                     ' ' + (room < 1 ? 'x' : dir) + '\n';
        }
        return input;
    }
};

}  // namespace

// Every problem in the same order, with the same rule, cell and culprit
// (and for a crowded cell the same count and last six ends), and the
// records left passing.
TEST_F(repair_against_rechecking, finds_the_problems_rechecking_finds) {
    std::size_t problems = 0;
    for (const repair_case& c : cases()) {
        bool passes = false;
        const std::vector<std::string> got = greedy_problems(c.w.records, 1000, passes);
        const std::vector<std::string> want = repair_by_rechecking(c.w);
        ASSERT_TRUE(passes && got == want) << where(c) << "\n" << side_by_side(got, want);
        problems += want.size();
    }
    std::printf("repair: %zu instances, %zu problems\n", cases().size(), problems);
    EXPECT_GT(problems, 2000u);
}

// The records the greedy repair leaves pass ferrow and the model.
TEST_F(repair_against_rechecking, leaves_records_that_pass_ferrow_and_the_model) {
    for (const repair_case& c : cases()) {
        const ferrow::explain::repair r = ferrow::explain::repair_all(c.w.records, 1000);
        std::vector<bool> out(c.w.records.size(), false);
        for (const problem& p : r.problems)
            out[p.culprit] = true;
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (!out[i])
                kept.push_back(i);
        const std::string left = instance_of(c.w, kept);
        std::stringbuf a(left), b(left);
        ASSERT_TRUE(ferrow::solve(a).verdict) << where(c) << "\nleft:\n" << left;
        ASSERT_TRUE(model::solve(b).verdict) << where(c) << "\nleft:\n" << left;
    }
}

// A small limit gives the first problems of the same order, and the limit
// reached exactly when more problems follow.
TEST_F(repair_against_rechecking, a_small_limit_gives_the_first_problems) {
    for (const repair_case& c : cases()) {
        const std::size_t limit = static_cast<std::size_t>(c.index % 3) + 1;
        bool passes = false;
        const std::vector<std::string> first = greedy_problems(c.w.records, limit, passes);
        std::vector<std::string> want = repair_by_rechecking(c.w, limit + 1);
        const bool more = want.size() > limit;
        want.resize(std::min(limit, want.size()));
        ASSERT_TRUE(first == want && passes == !more)
            << where(c) << "\nlimit " << limit << ", passes " << passes << "\n" << side_by_side(first, want);
    }
}

// Read up to the rule-1 culprit past the limit, with a record that breaks
// the format after every other: when the reference's first limit + 1
// problems are all of rule 1, the reading ends before the break and gives
// the same problems; otherwise the break is found.
TEST_F(repair_against_rechecking, reading_stops_at_the_rule_1_culprit_past_the_limit) {
    const auto clash_rule = "rule#" + std::to_string(ferrow::explain::answer(ferrow::explain::clash{}).index()) + ' ';
    int stopped = 0;
    for (const repair_case& c : cases()) {
        const std::size_t limit = static_cast<std::size_t>(c.index % 3) + 1;
        std::vector<std::string> want = repair_by_rechecking(c.w, limit + 1);
        bool stops = want.size() > limit;
        for (std::size_t j = 0; stops && j <= limit; ++j)
            stops = want[j].starts_with(clash_rule);
        std::vector<std::size_t> every(c.w.records.size());
        std::iota(every.begin(), every.end(), std::size_t{0});
        const std::string whole = instance_of(c.w, every);
        const std::string broken = std::to_string(c.w.head.n) + ' ' + std::to_string(c.w.head.m) + ' ' +
                                   std::to_string(c.w.records.size() + 1) + whole.substr(whole.find('\n')) + "junk\n";
        std::stringbuf broken_in(broken);
        const ferrow::explain::whole_instance cut = ferrow::explain::read_whole(broken_in, false, limit);
        ASSERT_EQ(cut.result.status == ferrow::exit_verdict, stops) << where(c) << "\nlimit " << limit << ", read:\n" << broken;
        ASSERT_EQ(cut.stopped, stops) << where(c) << "\nlimit " << limit;
        if (!stops)
            continue;
        ++stopped;
        bool passes = true;
        const std::vector<std::string> first = greedy_problems(cut.records, limit, passes);
        want.resize(limit);
        ASSERT_TRUE(first == want && !passes) << where(c) << "\nlimit " << limit << ", read:\n" << broken << "\n"
                                              << side_by_side(first, want);
    }
    std::printf("repair: %d read up to the culprit past a small limit\n", stopped);
    EXPECT_GT(stopped, 100);
}

// The text of --all names each problem's records in short, the first five
// and how many more, read off one bit a record for a long witness: the
// same records as the witness's list, on long forcing and balance
// witnesses, and on the last six ends of a cell that carries thousands.
TEST(repair, short_lists_of_long_witnesses_name_every_record_once) {
    const auto chain_of = [](int cells, bool crossed) {
        // A 3-row grid, row 2 one chain of length-2 segments from column 1
        // to `cells`, under the inner cell of a vertical segment at each
        // end (forcing from both ends meets in the middle), or looping back
        // on itself at both ends (one record too many for its cells).
        std::string s = "3 " + std::to_string(cells) + ' ';
        std::string body;
        int k = 0;
        if (crossed) {
            body += "1 1 3 D\n1 " + std::to_string(cells) + " 3 D\n";
            k += 2;
        } else {
            body += "2 1 2 R\n2 " + std::to_string(cells) + " 2 L\n";
            k += 2;
        }
        for (int c = 1; c < cells; ++c, ++k)
            body += "2 " + std::to_string(c) + " 2 R\n";
        return s + std::to_string(k) + '\n' + body;
    };
    std::string crowd = "1 2 3000\n";
    for (int i = 0; i < 3000; ++i)
        crowd += i % 7 == 3 ? "1 1 1 x\n" : "1 1 2 R\n";
    const std::string inputs[] = {chain_of(3000, true), chain_of(3000, false), crowd};
    for (const std::string& input : inputs) {
        std::stringbuf whole(input);
        const ferrow::explain::whole_instance w = ferrow::explain::read_whole(whole);
        ASSERT_EQ(w.result.status, ferrow::exit_verdict) << input.substr(0, 60);
        const ferrow::explain::repair r = ferrow::explain::repair_all(w.records, 4);
        ASSERT_FALSE(r.problems.empty());
        std::string want = "No\n";
        for (const problem& p : r.problems) {
            const std::vector<std::size_t> named = ferrow::explain::records_named(p.why);
            std::string list = named.size() == 1 ? "record " : "records ";
            for (std::size_t i = 0; i < std::min<std::size_t>(named.size(), 5); ++i)
                list += (i == 0 ? "" : i + 1 == named.size() ? " and " : ", ") + std::to_string(named[i] + 1);
            if (named.size() > 5)
                list += " and " + std::to_string(named.size() - 5) + " more";
            want += "; " + list + "; takes out record " + std::to_string(p.culprit + 1) + '\n';
        }
        std::string a0 = "ferrow-explain", a1 = "--all", a2 = "--limit", a3 = "4";
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data()};
        std::istringstream in(input);
        std::ostringstream out, err;
        ASSERT_EQ(ferrow::explain::run(4, argv, in, out, err), 0) << err.str();
        // Each problem's line from its records on, and the verdict.
        std::string got;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            if (line == "No" || line == "Yes")
                got += line + '\n';
            else if (const std::size_t at = line.find("; record"); at != std::string::npos)
                got += line.substr(at) + '\n';
        EXPECT_EQ(got, want) << input.substr(0, 60);
    }
}

// --all --repaired end to end, on instances written with every kind of
// whitespace, glued letters and extreme lengths: the file it writes holds
// the records left, each as written, and passes ferrow and the model.
TEST(repair, repaired_file_passes_and_keeps_each_record_as_written) {
    const std::uint64_t seed = 20261220;
    instance_maker make{std::mt19937_64(seed)};
    const scratch input_file("repair-input.txt"), fixed_file("repair-fixed.txt");
    const std::string &input_path = input_file.path, &fixed_path = fixed_file.path;
    int written = 0;
    for (int i = 0; i < 600; ++i) {
        const std::string input = make.make(i % 2 ? 8 : 4, i % 3 == 0 ? 40 : 14);
        std::stringbuf whole(input);
        const ferrow::explain::whole_instance w = ferrow::explain::read_whole(whole);
        if (w.result.status != ferrow::exit_verdict)
            continue;
        std::ofstream(input_path, std::ios::binary) << input;
        std::string a0 = "ferrow-explain", a1 = "--all", a2 = "--repaired", a3 = fixed_path, a4 = input_path;
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()};
        std::istringstream none;
        std::ostringstream out, err;
        ASSERT_EQ(ferrow::explain::run(5, argv, none, out, err), 0) << input << err.str();
        std::ifstream fixed_in(fixed_path, std::ios::binary);
        const std::string fixed((std::istreambuf_iterator<char>(fixed_in)), std::istreambuf_iterator<char>());
        std::stringbuf a(fixed), b(fixed), c(fixed);
        ASSERT_TRUE(ferrow::solve(a).verdict) << input << "\nrepaired:\n" << fixed;
        ASSERT_TRUE(model::solve(b).verdict) << input << "\nrepaired:\n" << fixed;
        // The records left, in order, each the bytes of the input from where
        // it starts.
        const ferrow::explain::repair r = ferrow::explain::repair_all(w.records, 100);
        std::vector<bool> out_of(w.records.size(), false);
        for (const auto& p : r.problems)
            out_of[p.culprit] = true;
        const ferrow::explain::whole_instance left = ferrow::explain::read_whole(c);
        ASSERT_EQ(left.result.status, ferrow::exit_verdict) << fixed;
        std::size_t j = 0;
        for (std::size_t i2 = 0; i2 < w.records.size(); ++i2) {
            if (out_of[i2])
                continue;
            ASSERT_LT(j, left.records.size()) << fixed;
            const auto from = static_cast<std::size_t>(left.records.offset(j));
            const std::string_view text = std::string_view(fixed).substr(from, fixed.find('\n', from) - from);
            EXPECT_EQ(std::string_view(input).substr(static_cast<std::size_t>(w.records.offset(i2)), text.size()), text)
                << input << "\nrepaired:\n" << fixed;
            ++j;
        }
        EXPECT_EQ(j, left.records.size());
        ++written;
    }
    EXPECT_GT(written, 200);
}
