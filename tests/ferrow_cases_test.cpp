// ferrow: verdicts and input errors, as tables of instances.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

#include "examples.h"
#include "failing_stream.h"
#include "ferrow.h"
#include "memory_file.h"
#include "outcome.h"
#include "trickle_buf.h"

namespace {

// One row of a verdict table. The input holds the rows, the columns and the number of records,
// then a start row, start column, length and letter for each record, with rows and columns counted
// from 1. Thus "5 5 1 2 2 4 R" is a 5 by 5 grid with one segment from row 2, column 2 to row 2,
// column 5, whose inner cells are columns 3 and 4.
struct verdict_case {
    const char* name;
    std::string input;
    // True stands for the printed Yes, false for No; both come with the same exit status.
    bool verdict;
};

// Compares the whole outcome, not the verdict alone: a right answer with another status or with a
// message left in it still fails. The check does not stop at a failing row, so one run shows each
// row that is wrong, and the name and input are printed because the source line is the same for
// all of them.
void check_verdicts(const verdict_case* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto& c = cases[i];
        // Reading uses up the buffer, so each row gets a fresh one.
        std::stringbuf in{c.input};
        EXPECT_EQ(ferrow::solve(in), (ferrow::outcome{ferrow::exit_verdict, c.verdict, {}}))
            << c.name << "\ninput: " << c.input;
    }
}

// The count comes from dividing sizes, so `table` must be an array in scope at the call. A pointer
// or a vector would compile to a wrong count or not at all.
#define CHECK_VERDICTS(table) check_verdicts(table, sizeof table / sizeof table[0])

// In "inner cell claimed twice", the first segment covers row 2, columns 1 to 5, with inner
// columns 2 to 4; the second runs down column 3 from row 1 to row 4, with inner rows 2 and 3. Both
// claim row 2, column 3, which settles the No, so the junk standing where the third record should
// be raises no format error.
TEST(verdict, worked_examples) {
    const verdict_case cases[] = {
        {"typical run", example("typical"), true},
        {"one segment, two inner cells", "5 5 1 2 2 4 R", true},
        {"far end on an inner cell", "6 6 3 2 1 5 R 1 3 2 D 3 3 3 D", true},
        {"inner cell claimed twice, junk after", "6 6 3 2 1 5 R 1 3 4 D @@ junk", false},
        {"forced end already occupied", example("forced-end-taken"), false},
        {"three cells, six link entries", "1 3 3 1 1 2 R 1 2 2 R 1 3 2 L", true},
        {"three cells, eight link entries", example("unbalanced"), false},
    };
    CHECK_VERDICTS(cases);
}

// A number of records of zero or below asks for none, and whatever follows the announced records
// is left alone, even bytes that are no text. A grid may have no rows or no columns as long as no
// record is placed on it. A length may touch its letter, as in "3R", since a letter cannot
// continue a number.
TEST(verdict, header_and_reading) {
    const verdict_case cases[] = {
        {"all zero", example("empty-grid"), true},
        {"no records", "3 3 0", true},
        {"negative k, junk after", "3 3 -5 this is not read", true},
        {"every kind of whitespace", "2\t4\v3\f\r\n2 1 3 R\n\n\n2\n2\n2\nU 1 2 2\tR", true},
        {"signs and leading zeros", "+2 +0004 3 +2 01 0003 R 2 2 2 U 0001 +2 2 R", true},
        {"length glued to its letter", "2 4 3 2 1 3R 2 2 2U 1 2 2R", true},
        {"text after the last record", "2 4 3 2 1 3 R 2 2 2 U 1 2 2 R 7 x\n\x01\xff", true},
        {"all items on one line vs k 0 m 0", "5 0 0", true},
        {"rows without columns", "0 5 0", true},
    };
    CHECK_VERDICTS(cases);
}

// A segment of length L has L - 2 inner cells, and no cell may be inner twice. Length 3 retraced
// claims its middle cell twice and gives No; length 2 has no middle and gives Yes. Lengths below 2
// still link the start cell to its neighbour. A letter other than D, U, R and L keeps the segment
// on its start cell: length 2 is a loop there, length 3 occupies the very cell that both its ends
// need, and length 4 claims that cell twice.
TEST(verdict, placement) {
    const verdict_case cases[] = {
        {"len 3 retraced the other way", "6 6 2 2 2 3 R 2 4 3 L", false},
        {"len 2 retraced the other way", "6 6 2 2 2 2 R 2 3 2 L", true},
        {"len 1, 0, negative link neighbours", "6 6 3 3 3 1 R 3 3 0 D 3 3 -5 U", true},
        {"most negative len", "6 6 1 3 3 -2147483648 L", true},
        {"crossing inner cells", "5 5 2 3 1 5 R 1 3 5 D", false},
        {"touching ends only", "5 5 2 3 1 3 R 3 3 3 R", true},
        {"other letter, len 2: self loop", "3 3 1 2 2 2 r", true},
        {"other letter, len 3: occupied self loop", "3 3 1 2 2 3 x", false},
        {"other letter, len 4: clash on itself", "3 3 1 2 2 4 ?", false},
        {"lower-case r stays: len 3 occupies its own start cell", "3 3 1 2 1 3 r", false},
        {"lower-case r stays: len 2 on a grid of one cell", "1 1 1 1 1 2 r", true},
        {"lower-case r stays: two of them on one cell", "1 2 2 1 1 2 r 1 1 2 r", false},
        {"end cell on an inner cell, its other end free", "6 6 2 2 2 2 R 1 3 3 D", true},
    };
    CHECK_VERDICTS(cases);
}

// A segment with one end on an inner cell must take its other end, and a cell can be taken once.
// In "same two ends twice", row 2, column 2 is inner, so both short segments are forced to row 1,
// column 2, and the second finds it taken. In "one cell forces two ends", row 3, column 2 pushes
// one segment up and one down to different cells, which is fine. A loop counts as two links on its
// cell: the first row has 1 + 1 + 1 + 2 = 5.
TEST(verdict, link_limit_and_propagation) {
    const verdict_case cases[] = {
        {"five links on a cell", "5 5 4 3 3 2 R 3 3 2 L 3 3 2 U 3 3 1 *", true},
        {"six links on a cell, balance would pass", example("six-ends"), false},
        {"six links on a cell far from the rest", "9 9 7 9 9 2 L 9 9 2 U 9 9 1 x 9 9 1 x 1 1 2 R 2 2 2 R 9 9 2 L", false},
        {"chain forced from an inner cell", example("forced-chain"), true},
        {"both ends on inner cells", "5 5 3 2 1 3 R 4 1 3 R 2 2 3 D", false},
        {"same two ends twice, one queued", "3 4 3 2 1 3 R 2 2 2 U 1 2 2 D", false},
        {"forced end is a seeded cell", "3 5 3 2 1 3 R 1 1 3 R 2 2 2 U", false},
        {"one cell forces two ends", "5 5 3 3 1 3 R 3 2 2 U 3 2 2 D", true},
    };
    CHECK_VERDICTS(cases);
}

// A segment leaves one link entry at each end, and a loop leaves both on one cell. These rows sit
// on either side of the limit of two entries per cell: one cell passes with 2 and fails with 4,
// two cells pass with 4 and fail with 6.
TEST(verdict, balance_edges) {
    const verdict_case cases[] = {
        {"self loop: 1 cell, 2 entries", "1 1 1 1 1 2 .", true},
        {"two self loops: 1 cell, 4 entries", "1 1 2 1 1 2 . 1 1 0 .", false},
        {"two cells, two segments", "1 2 2 1 1 2 R 1 2 2 L", true},
        {"two cells, three segments", "1 2 3 1 1 2 R 1 2 2 L 1 1 2 R", false},
        {"one-way link into an earlier group", "3 3 3 2 1 3 R 2 2 2 U 1 2 1 L", true},
    };
    CHECK_VERDICTS(cases);
}

// One row of the error table. It has no verdict field, since each row expects false beside the
// input status.
struct error_case {
    const char* name;
    // A std::string, so that an instance can hold a NUL byte; such a row must pass its length,
    // because building from a plain literal would stop at the NUL.
    std::string input;
    std::string message;
};

// Every message must come out the same whether the input is read whole or
// arrives a few bytes at a time, so that items, tokens and line feeds fall
// on both sides of the ends of the blocks the reader takes.
TEST(errors, input_that_breaks_the_format) {
    // With the two bytes that follow them, the first three give 64, 65 and 66 bytes from the start
    // of the number to the end of the input. The last, with the digit 2 behind it, makes a number
    // of 71 digits.
    const std::string zeros_62(62, '0'), zeros_63(63, '0'), zeros_64(64, '0'), zeros_70(70, '0');
    // Long enough to put a record far from the line feed before it: with 100 spaces in front of "1
    // 1 3 U", the letter is at column 107.
    const std::string spaces(100, ' ');
    // The shared tail of four messages. The doubled backslash is meant: the message spells the
    // byte out as four visible characters, while the input holds the byte itself.
    const std::string cut_glued = "is not an integer: x ends at \"\\xFF\" and y cannot begin there";
    // Literals are split after a hexadecimal escape because the escape swallows each hex digit
    // that follows, so "\xBF2" would not be the byte BF and a 2. A number may be followed directly
    // by whatever can begin the next item: "1-99999999999" is x and then a y out of range, while
    // in "1+x" the sign begins no number and the token is refused. Leaving the grid is blamed on
    // dir where not even one step fits, otherwise on len with the largest that fits: going D from
    // row 2 of 3, at most 2.
    const error_case cases[] = {
        {"empty input", "", "line 1, column 1: n: expected an integer, found the end of the input"},
        {"whitespace only", "\n\t\r\n ", "line 1, column 1: n: expected an integer, found the end of the input"},
        {"truncated header", "2 4", "line 1, column 4: k: expected an integer, found the end of the input"},
        {"header ends with its line", "2 2\n", "line 1, column 4: k: expected an integer, found the end of the input"},
        {"word for a number", "2 four 3", "line 1, column 3: m: expected an integer, found \"four\""},
        {"commas between numbers", "2,4,3",
         "line 1, column 1: n: \"2,4,3\" is not an integer: n ends at \",\" and m cannot begin there"},
        {"byte order mark", "\xEF\xBB\xBF" "2 2 0",
         "line 1, column 1: n: found a UTF-8 byte order mark (the bytes EF BB BF) before the number; "
         "save the file as UTF-8 without a byte order mark"},
        {"byte order mark alone", "\xEF\xBB\xBF",
         "line 1, column 1: n: found a UTF-8 byte order mark (the bytes EF BB BF) before the number; "
         "save the file as UTF-8 without a byte order mark"},
        {"byte order mark after whitespace", " \xEF\xBB\xBF" "2 2 0",
         "line 1, column 2: n: expected an integer, found \"\\xEF\\xBB\\xBF2\""},
        {"byte order mark later", "2 \xEF\xBB\xBF" "2 0",
         "line 1, column 3: m: expected an integer, found \"\\xEF\\xBB\\xBF2\""},
        {"a letter glued in the header", "5x5 1",
         "line 1, column 1: n: \"5x5\" is not an integer: n ends at \"x\" and m cannot begin there"},
        {"a decimal point", "2 2 1\n1.0 1 3 R",
         "line 2, column 1: record 1: x: \"1.0\" is not an integer: x ends at \".\" and y cannot begin there"},
        {"a record written with commas", "2 2 1\n1,1,3,R",
         "line 2, column 1: record 1: x: \"1,1,3,R\" is not an integer: x ends at \",\" and y cannot begin there"},
        {"k glued to the first record", "2 2 1,1 1 2 R",
         "line 1, column 5: k: \"1,1\" is not an integer: k ends at \",\" and x of record 1 cannot begin there"},
        {"a direction glued to the next record", "2 2 2\n1 1 2 R,1 1 2 D",
         "line 2, column 7: record 1: dir: \"R,1\" is not a direction letter: dir ends at \",\" and x of record 2 "
         "cannot begin there"},
        {"a sign glued after a number", "2 2 1\n1 1+x 2 R",
         "line 2, column 3: record 1: y: \"1+x\" is not an integer: y ends at \"+\" and len cannot begin there"},
        {"a glued token cut at 16 bytes", "2 2 1\n00000000000000000001x 1 2 R",
         "line 2, column 1: record 1: x: \"0000000000000000\"... is not an integer: x ends at \"x\" and y cannot "
         "begin there"},
        {"a glued token of 15 bytes", "2 2 1\n00000000000001x 1 2 R",
         "line 2, column 1: record 1: x: \"00000000000001x\" is not an integer: x ends at \"x\" and y cannot begin "
         "there"},
        {"a glued token of 16 bytes", "2 2 1\n000000000000001x 1 2 R",
         "line 2, column 1: record 1: x: \"000000000000001x\" is not an integer: x ends at \"x\" and y cannot begin "
         "there"},
        {"a glued token of 17 bytes", "2 2 1\n0000000000000001x 1 2 R",
         "line 2, column 1: record 1: x: \"0000000000000001\"... is not an integer: x ends at \"x\" and y cannot begin "
         "there"},
        // The number and what follows it, to the end of the input, about as
        // long as the 64 bytes the reader once kept of the blocks behind it.
        {"a glued token of 62 digits and 2 bytes", "9 9 6 " + zeros_62 + "\xFF" "x",
         "line 1, column 7: record 1: x: \"0000000000000000\"... " + cut_glued},
        {"a glued token of 63 digits and 2 bytes", "9 9 6 " + zeros_63 + "\xFF" "x",
         "line 1, column 7: record 1: x: \"0000000000000000\"... " + cut_glued},
        {"a glued token of 64 digits and 2 bytes", "9 9 6 " + zeros_64 + "\xFF" "x",
         "line 1, column 7: record 1: x: \"0000000000000000\"... " + cut_glued},
        {"a glued token of 63 digits, whitespace after", "9 9 6 " + zeros_63 + "\xFF" "x 1 2 R",
         "line 1, column 7: record 1: x: \"0000000000000000\"... " + cut_glued},
        {"a glued token of 71 digits on line 2", "9 9 1\n1 " + zeros_70 + "2\xFF" "x",
         "line 2, column 3: record 1: y: \"0000000000000000\"... is not an integer: y ends at \"\\xFF\" and len "
         "cannot begin there"},
        {"a glued number out of range is read as two", "2 2 1\n1-99999999999 1 2 R",
         "line 2, column 2: record 1: y: expected an integer from -2147483648 to 2147483647, found \"-99999999999\""},
        {"a word of 15 bytes for a number", "2 abcdefghijklmno 3",
         "line 1, column 3: m: expected an integer, found \"abcdefghijklmno\""},
        {"a word of 16 bytes for a number", "2 abcdefghijklmnop 3",
         "line 1, column 3: m: expected an integer, found \"abcdefghijklmnop\""},
        {"a word of 17 bytes for a number", "2 abcdefghijklmnopq 3",
         "line 1, column 3: m: expected an integer, found \"abcdefghijklmnop\"..."},
        {"a word of 16 bytes ends the input", "2 abcdefghijklmnop",
         "line 1, column 3: m: expected an integer, found \"abcdefghijklmnop\""},
        {"quote and backslash found", "2 \"\\ 3", "line 1, column 3: m: expected an integer, found \"\\\"\\\\\""},
        {"lone sign", "2 - 3", "line 1, column 3: m: expected an integer, found \"-\""},
        {"negative rows", "-1 4 0", "line 1, column 1: n: expected an integer from 0 to 2147483647, found \"-1\""},
        {"rows one past", "2147483648 4 0",
         "line 1, column 1: n: expected an integer from 0 to 2147483647, found \"2147483648\""},
        {"columns beyond 32 bits", "1 2147483648 0",
         "line 1, column 3: m: expected an integer from 0 to 2147483647, found \"2147483648\""},
        {"columns far past", "4 99999999999999999999999999 0",
         "line 1, column 3: m: expected an integer from 0 to 2147483647, found \"9999999999999999\"..."},
        {"k one past", "1 1 9223372036854775808",
         "line 1, column 5: k: expected an integer from -9223372036854775808 to 9223372036854775807, "
         "found \"9223372036854775\"..."},
        {"k one below", "1 1 -9223372036854775809",
         "line 1, column 5: k: expected an integer from -9223372036854775808 to 9223372036854775807, "
         "found \"-922337203685477\"..."},
        {"k far beyond 64 bits", "1 1 -99999999999999999999999",
         "line 1, column 5: k: expected an integer from -9223372036854775808 to 9223372036854775807, "
         "found \"-999999999999999\"..."},
        {"fewer records than k", "2 4 3\n2 1 3 R\n2 2 2 U\n",
         "line 3, column 8: record 3: x: expected an integer, found the end of the input after 2 of 3 records"},
        {"huge k, few records", "2 4 9223372036854775807\n2 1 3 R\n",
         "line 2, column 8: record 2: x: expected an integer, found the end of the input after 1 of "
         "9223372036854775807 records"},
        {"record without its letter", "2 4 1\n2 1 3",
         "line 2, column 6: record 1: dir: expected a direction letter, found the end of the input after 0 of 1 records"},
        {"not a number in a record", "2 4 3\n2 1 3 R\n2 2 Q U\n",
         "line 3, column 5: record 2: len: expected an integer, found \"Q\""},
        {"a letter glued to a number", "2 2 1\n1x 1 2 R",
         "line 2, column 1: record 1: x: \"1x\" is not an integer: x ends at \"x\" and y cannot begin there"},
        {"x one past", "1 1 1\n2147483648 1 2 R",
         "line 2, column 1: record 1: x: expected an integer from -2147483648 to 2147483647, found \"2147483648\""},
        {"x of 16 digits", "1 1 1\n1000000000000000 1 2 R",
         "line 2, column 1: record 1: x: expected an integer from -2147483648 to 2147483647, found "
         "\"1000000000000000\""},
        {"x of 17 digits", "1 1 1\n10000000000000000 1 2 R",
         "line 2, column 1: record 1: x: expected an integer from -2147483648 to 2147483647, found "
         "\"1000000000000000\"..."},
        {"k of 19 digits, the largest, and no record", "1 1 9223372036854775807",
         "line 1, column 24: record 1: x: expected an integer, found the end of the input after 0 of "
         "9223372036854775807 records"},
        {"k of 19 significant digits after zeros, and no record", "1 1 0009223372036854775807",
         "line 1, column 27: record 1: x: expected an integer, found the end of the input after 0 of "
         "9223372036854775807 records"},
        {"k of 20 significant digits after zeros", "1 1 00010000000000000000000",
         "line 1, column 5: k: expected an integer from -9223372036854775808 to 9223372036854775807, "
         "found \"0001000000000000\"..."},
        {"len beyond 32 bits", "2 4 1\n2 1 2147483648 R",
         "line 2, column 5: record 1: len: expected an integer from -2147483648 to 2147483647, found \"2147483648\""},
        {"len far below", "1 1 1\n1 1 -99999999999999999999 R",
         "line 2, column 5: record 1: len: expected an integer from -2147483648 to 2147483647, "
         "found \"-999999999999999\"..."},
        {"len of many digits", "2 4 1\n1 1 9999999999999999999999",
         "line 2, column 5: record 1: len: expected an integer from -2147483648 to 2147483647, "
         "found \"9999999999999999\"..."},
        {"start row 0", "3 3 1\n0 1 2 R", "line 2, column 1: record 1: x: expected a row from 1 to 3, found 0"},
        {"start row past the edge", "3 3 1\n4 1 2 U", "line 2, column 1: record 1: x: expected a row from 1 to 3, found 4"},
        {"start column 0", "3 3 1\n1 0 2 R", "line 2, column 3: record 1: y: expected a column from 1 to 3, found 0"},
        {"start column past the edge", "3 3 1\n1 4 2 L",
         "line 2, column 3: record 1: y: expected a column from 1 to 3, found 4"},
        {"grid without cells", "0 5 1\n1 1 2 x",
         "line 2, column 1: record 1: x: expected no record, since the grid of 0 rows and 5 columns has no cells, "
         "found a record at row 1, column 1"},
        {"far end above the grid", "3 3 1\n1 1 3 U\n",
         "line 2, column 7: record 1: dir: expected a direction that stays on the grid of 3 rows and 3 columns "
         "from row 1, column 1, found \"U\""},
        {"short len steps above the grid", "3 3 1\n1 1 2 U",
         "line 2, column 7: record 1: dir: expected a direction that stays on the grid of 3 rows and 3 columns "
         "from row 1, column 1, found \"U\""},
        {"a grid of one cell", "1 1 1\n1 1 2 R",
         "line 2, column 7: record 1: dir: expected a direction that stays on the grid of 1 row and 1 column "
         "from row 1, column 1, found \"R\""},
        {"far end below the grid", "3 3 1\n2 1 3 D",
         "line 2, column 5: record 1: len: expected at most 2 going D from row 2, column 1 on the grid of 3 rows and "
         "3 columns, found 3"},
        {"far end right of the grid", "3 3 1\n1 2 3 R",
         "line 2, column 5: record 1: len: expected at most 2 going R from row 1, column 2 on the grid of 3 rows and "
         "3 columns, found 3"},
        {"short len steps left of the grid", "3 3 1\n1 1 -4 L",
         "line 2, column 8: record 1: dir: expected a direction that stays on the grid of 3 rows and 3 columns "
         "from row 1, column 1, found \"L\""},
        {"huge len does not wrap", "3 3 1\n1 1 2147483647 D",
         "line 2, column 5: record 1: len: expected at most 3 going D from row 1, column 1 on the grid of 3 rows and "
         "3 columns, found 2147483647"},
        {"huge len does not wrap across", "3 3 1 1 1 2147483647 R",
         "line 1, column 11: record 1: len: expected at most 3 going R from row 1, column 1 on the grid of 3 rows and "
         "3 columns, found 2147483647"},
        {"a record apart from its line feed by 100 spaces", "3 3 1\n\n" + spaces + "1 1 3 U",
         "line 3, column 107: record 1: dir: expected a direction that stays on the grid of 3 rows and 3 columns "
         "from row 1, column 1, found \"U\""},
        {"lines ended by carriage return and line feed", "3 3 1\r\n1 1 3 U\r\n",
         "line 2, column 7: record 1: dir: expected a direction that stays on the grid of 3 rows and 3 columns "
         "from row 1, column 1, found \"U\""},
        {"a record's items 100 spaces apart, x at fault", "3 3 1\n4" + spaces + "1" + spaces + "2" + spaces + "R",
         "line 2, column 1: record 1: x: expected a row from 1 to 3, found 4"},
        {"bad record after a good one", "3 3 2\n1 1 2 R\n\n1 1 3 L",
         "line 4, column 7: record 2: dir: expected a direction that stays on the grid of 3 rows and 3 columns "
         "from row 1, column 1, found \"L\""},
        {"NUL where a number belongs", std::string("2 4 1\n2 \0 1 3 R", 13),
         "line 2, column 3: record 1: y: expected an integer, found \"\\x00\""},
        {"byte beyond ASCII where a number belongs", "2 4 1\n\xff 1 3 R",
         "line 2, column 1: record 1: x: expected an integer, found \"\\xFF\""},
    };
    // Each row is solved whole first, then once for each piece size, so the cost grows with the
    // square of the input's length; keep new rows short.
    for (const auto& c : cases) {
        std::stringbuf in{c.input};
        EXPECT_EQ(ferrow::solve(in), (ferrow::outcome{ferrow::exit_input, false, c.message}))
            << c.name << "\ninput: " << c.input;
        // Stops short of the full size, which would be the whole read again. An input of "2 4" is
        // tried in pieces of 1 and 2 bytes; an empty one is not tried in pieces.
        for (std::size_t piece = 1; piece < c.input.size(); ++piece) {
            trickle_buf trickle{c.input, piece};
            // ASSERT rather than EXPECT: one fault would often repeat for many piece sizes. It
            // leaves the whole test, so the rows after a failing one are not tried in that run.
            ASSERT_EQ(ferrow::solve(trickle), (ferrow::outcome{ferrow::exit_input, false, c.message}))
                << c.name << " in pieces of " << piece << " bytes\ninput: " << c.input;
        }
    }
}

// A No already certain from the records read outranks an error that comes after them, so the
// outcome must carry the verdict status and an empty message.
TEST(errors, objection_before_bad_text_stays_no) {
    // The first two clash at row 2, column 3, and then the input ends after 2 of 9 records, or
    // goes on with a number beyond 32 bits. In the third, a length of 4 that stays on its cell
    // clashes with itself, and the next record starts at row 0. Each remainder would be an input
    // error if the records before it were sound.
    for (const char* input : {"6 6 9 2 1 5 R 1 3 4 D", "6 6 9 2 1 5 R 1 3 4 D 99999999999 x",
                              "3 3 5 2 2 4 * 0 0 0 0"}) {
        std::stringbuf in{std::string(input)};
        EXPECT_EQ(ferrow::solve(in), (ferrow::outcome{ferrow::exit_verdict, false, {}})) << input;
    }
}

// Two records that clash come first; the placement is checked when the
// records read reach the first checkpoint, so the reading stops there and
// the records after it are never asked for, even where they would go on
// cleanly to the end.
TEST(verdict, clash_stops_the_reading_at_a_checkpoint) {
    const int records = 1000000;
    // Both records lie in row 1: the first has inner columns 2 and 3, the second 3 and 4, so
    // column 3 is claimed twice.
    std::string input = "2001 1000 " + std::to_string(records) + "\n1 1 4 R\n1 2 4 R\n";
    // Fills rows 2 to 2001 with 500 separate pairs of cells each, at columns 1-2, 3-4 and so on to
    // 999-1000. Length 2 has no inner cells and row 1 is never touched, so the clash above stays
    // the sole reason for the No. Starting at 2 makes the total match the announced number; i =
    // 999999 gives row 2001, column 999.
    for (int i = 2; i < records; ++i)
        input += std::to_string(i / 500 + 2) + ' ' + std::to_string(i % 500 * 2 + 1) + " 2 R\n";
    // Handed over in pieces of 64 KiB, so that how far the reader went can be measured; a buffer
    // offering all its bytes at once would tell nothing.
    trickle_buf in{input, std::size_t{64} << 10};
    EXPECT_EQ(ferrow::solve(in), (ferrow::outcome{ferrow::exit_verdict, false, {}}));
    // The verdict alone would be No after a full read too, so this line is what proves the early
    // stop. Half of the input is a loose bound, which leaves room to move the checkpoint without
    // touching the test.
    EXPECT_LT(in.handed(), input.size() / 2);
}

// The three runs share `err`, which has to stay empty through the first two: the exact comparison
// at the end would also show anything the second had written.
TEST(run, verdict_line_and_write_error) {
    std::istringstream in(example("typical"));
    std::ostringstream out, err;
    EXPECT_EQ(ferrow::run(in, out, err), ferrow::exit_verdict);
    EXPECT_EQ(out.str(), "Yes\n");
    EXPECT_EQ(err.str(), "");

    std::istringstream no("1 1 2 1 1 2 . 1 1 0 .");
    std::ostringstream out2;
    EXPECT_EQ(ferrow::run(no, out2, err), ferrow::exit_verdict);
    EXPECT_EQ(out2.str(), "No\n");

    // A sound instance, so that the failure can come only from writing. The status then changes
    // from verdict to system error, although the answer itself was found.
    std::istringstream again("0 0 0");
    failing_buf full;
    std::ostream broken(&full);
    EXPECT_EQ(ferrow::run(again, broken, err), ferrow::exit_system);
    EXPECT_EQ(err.str(), "ferrow: write error: output stream failed\n");
}

// Nothing may reach the output when the input is bad, so that a caller reading it never sees half
// an answer; the message goes to the error stream, with the program's name in front and a line
// feed behind.
TEST(run, bad_input_message_and_status) {
    std::istringstream in("2 4 x");
    std::ostringstream out, err;
    EXPECT_EQ(ferrow::run(in, out, err), ferrow::exit_input);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "ferrow: line 1, column 5: k: expected an integer, found \"x\"\n");
}

// ferrow on a regular file: read through a view of it from its offset, the
// line written with write(2); the same status and the same bytes on the
// same outputs as the streams give on the bytes from that offset.
TEST(run, a_regular_file_gives_what_the_streams_give) {
    const std::string typical = example("typical");
    const struct {
        const char* name;
        std::string bytes;
        // Where the descriptor stands before the run. The 5 below is the length of "junk\n", so
        // reading from the start of the file instead would meet a word where a number belongs.
        off_t offset;
    } cases[] = {
        {"Yes", typical, 0},
        {"No", "1 1 2 1 1 2 . 1 1 0 .", 0},
        {"breaks the format", "2 4 x", 0},
        {"read from the file's offset", "junk\n" + typical, 5},
        {"an offset past the end reads nothing", "1 1 0", 9},
    };
    for (const auto& c : cases) {
        memory_file in(c.bytes, c.offset), out(""), err("");
        // Empty when the descriptor is declined. An empty optional equals no int, so the
        // comparison below also fails if this regular file is not taken.
        const std::optional<int> status = ferrow::run_file(in.fd(), out.fd(), err.fd());
        // The clamp is needed because substr throws when its position lies past the end: for
        // offset 9 in 5 bytes it becomes substr(5), an empty string. Both ways must then report
        // the same missing number.
        std::istringstream stream(c.bytes.substr(std::min(c.bytes.size(), static_cast<std::size_t>(c.offset))));
        std::ostringstream want_out, want_err;
        EXPECT_EQ(status, ferrow::run(stream, want_out, want_err)) << c.name;
        EXPECT_EQ(out.bytes(), want_out.str()) << c.name;
        EXPECT_EQ(err.bytes(), want_err.str()) << c.name;
    }
}

// The stream version can say only that its output failed; writing to a descriptor leaves an error
// number, and the message must give its text.
TEST(run, a_regular_file_with_a_full_output_says_why) {
    memory_file in(example("typical")), err("");
    // On Linux, opening this device succeeds and each write to it fails with ENOSPC, so the error
    // arises at the write, as on a full disk.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(ferrow::run_file(in.fd(), full, err.fd()), ferrow::exit_system);
    close(full);
    // The text is taken from strerror because its wording belongs to the C library and may differ
    // between systems.
    EXPECT_EQ(err.bytes(), std::string("ferrow: write error: ") + std::strerror(ENOSPC) + "\n");
}

// A pipe or a device is left to the streams, unread: a pipe's bytes stay
// in it, and the endless zeros of /dev/zero, which has a size of 0 and an
// offset, are no empty input.
TEST(run, only_a_regular_file_is_read_by_descriptor) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Five bytes fit in the pipe's own buffer, so this write does not wait for a reader.
    ASSERT_EQ(write(ends[1], "0 0 0", 5), 5);
    const int zeros = open("/dev/zero", O_RDONLY);
    ASSERT_GE(zeros, 0);
    for (const int fd : {ends[0], zeros}) {
        memory_file out(""), err("");
        // Declining must also be silent: the caller goes on with the streams, and anything written
        // here would appear beside their output.
        EXPECT_EQ(ferrow::run_file(fd, out.fd(), err.fd()), std::nullopt) << fd;
        EXPECT_EQ(out.bytes() + err.bytes(), "") << fd;
    }
    char left[8];
    // The buffer is larger than what was written, so 5 means that exactly those bytes are left.
    // The write end must still be open or closed with care here: while it is open, a pipe that had
    // been emptied would make this read wait instead of returning 0, and the test would hang
    // rather than fail.
    EXPECT_EQ(read(ends[0], left, sizeof left), 5);
    close(zeros);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
