// ferrow: reading the instance: the header, then one segment record at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <streambuf>
#include <string>

#include "lexer.h"

namespace ferrow {

// Exit statuses of ferrow.
inline constexpr int exit_verdict = 0;  // Yes or No was written
inline constexpr int exit_input = 1;    // the input breaks the format
inline constexpr int exit_system = 2;   // memory, reading or writing failed

// Rows and columns are 32-bit signed, so a side holds at most this many cells.
inline constexpr std::int64_t max_side = 2147483647;

// Why a run ends without a verdict: the exit status and a message.
struct failure {
    int status;
    std::string message;
};

// The header: rows, columns and the number of records that follow.
struct header {
    std::int64_t n = 0, m = 0, k = 0;
};

// One segment record as read, with the cells it names (row, column, 0-based).
struct segment {
    std::int32_t x = 0, y = 0, len = 0;  // as read: x, y count from 1
    char dir = 0;
    std::int32_t row = 0, col = 0;       // start cell
    std::int32_t dr = 0, dc = 0;         // step from the direction letter
    std::int32_t far_row = 0, far_col = 0;
    std::int32_t inner = 0;              // inner cells: len - 2, or 0
};

// Row and column step of a direction letter: D, U, R, L move; any other
// character stays on the start cell.
inline void direction(char dir, std::int32_t& dr, std::int32_t& dc) {
    dr = dir == 'D' ? 1 : dir == 'U' ? -1 : 0;
    dc = dir == 'R' ? 1 : dir == 'L' ? -1 : 0;
}

// Reads the instance item by item and checks each record against the grid,
// so that every segment it yields lies wholly inside the grid.
class instance_reader {
public:
    explicit instance_reader(std::streambuf& in) : lex_(in) {}

    std::optional<failure> read_header(header& h);

    // Reads record number index (0-based) of the k the header announced.
    std::optional<failure> read_segment(std::int64_t index, segment& s);

private:
    std::optional<failure> item(const char* what, std::int64_t index,
                                std::int64_t lo, std::int64_t hi, std::int64_t& v);
    // A message for record index (or the header, for -1) at the current line.
    failure bad(std::int64_t index, const std::string& what) const;
    failure missing(std::int64_t index, const char* what) const;

    lexer lex_;
    header h_;
};

}  // namespace ferrow
