// A plain reading of an instance, the tests' own: it shares no code with
// ferrow's reader, and takes the header and the records that read whole,
// each with where it starts, stopping at the first that does not. The fuzz
// target's oracle and the witness check read the input through it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace plain {

// A record as written, where it starts (line and column from 1, a column
// counting bytes; the byte offset), and the cells of its two ends, row and
// column from 0.
struct record {
    std::int64_t x = 0, y = 0, len = 0;
    char dir = 0;
    std::int64_t line = 1, column = 1, offset = 0;
    std::int64_t row = 0, col = 0, far_row = 0, far_col = 0;
};

// The header, when it reads whole (each item within its range), and the
// records up to the first that does not read whole, is beyond the 32-bit
// range, or leaves the grid.
struct instance {
    bool header = false;
    std::int64_t n = 0, m = 0, k = 0;
    std::vector<record> records;
};

// Reads text as the input format says: items apart by whitespace (space,
// tab, line feed, vertical tab, form feed, carriage return), integers an
// optional sign and decimal digits, a letter any byte. Time and memory
// linear in the text.
instance read(std::string_view text);

// The step a letter moves a segment by: one of D, U, R and L, or none.
struct step {
    int dr = 0, dc = 0;
};
step step_of(char dir);

}  // namespace plain
