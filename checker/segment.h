// ferrow: segment records and the cells they name.
#pragma once

#include <cstdint>

namespace ferrow {

// At most this many records, 2^31 - 1: their ends, two a record, are then
// numbered in 32 bits with ~0 left over to mean none, and so are the slots
// of the end cells and the end of the slots. A run with more stops with the
// message "more than 2147483647 records".
inline constexpr std::int64_t max_records = (std::int64_t{1} << 31) - 1;

// One segment record as read: the row and column of its start cell, counted
// from 1, its length in cells and its direction letter.
struct record {
    std::int32_t x = 0, y = 0, len = 0;
    char dir = 0;
};

// Where a record lies, rows and columns counted from 0. The arithmetic is
// 64-bit, so that a long segment cannot wrap around into the grid.
struct segment {
    std::int64_t row = 0, col = 0;         // the start cell
    std::int32_t dr = 0, dc = 0;           // one step along the segment
    std::int64_t far_row = 0, far_col = 0; // the far end
    std::int64_t inner = 0;                // inner cells, each one step on

    // Whether the segment leaves its start cell at all.
    bool moves() const { return dr != 0 || dc != 0; }
};

// Whether letter dir makes a segment leave its start cell.
inline bool moving(char dir) { return dir == 'D' || dir == 'U' || dir == 'R' || dir == 'L'; }

// D, U, R and L step down, up, right and left; any other character stays on
// the start cell. A segment of length 3 or more has len - 2 inner cells and
// its far end len - 1 steps away; a shorter one (down to the most negative
// length) has no inner cell and its far end one step away.
[[gnu::always_inline]] inline segment locate(const record& r) {
    segment s;
    // Compared, not branched on: the letters of a file's records may come
    // in any mix.
    s.dr = (r.dir == 'D') - (r.dir == 'U');
    s.dc = (r.dir == 'R') - (r.dir == 'L');
    s.row = std::int64_t{r.x} - 1;
    s.col = std::int64_t{r.y} - 1;
    const std::int64_t steps = r.len >= 3 ? std::int64_t{r.len} - 1 : 1;
    s.far_row = s.row + steps * s.dr;
    s.far_col = s.col + steps * s.dc;
    s.inner = r.len >= 3 ? std::int64_t{r.len} - 2 : 0;
    return s;
}

}  // namespace ferrow
