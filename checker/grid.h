// ferrow: the cell store: what the segment records leave on the grid, kept
// per record rather than per cell, so that its size follows the records and
// not the grid's area or the segments' lengths.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "instance.h"

namespace ferrow {

// A straight run of inner cells: the key of its first cell and the column
// (across) or row (down) of its last.
struct stretch {
    std::uint64_t start;
    std::uint32_t last;
};

// A segment end whose cell key is too wide to share 64 bits with the end's
// number, in 12 bytes: sorting moves every byte several times.
struct wide_end {
    std::uint32_t low, high, end;
    std::uint64_t key() const { return std::uint64_t{high} << 32 | low; }
};

// The bits that hold every number below count.
inline unsigned bits_below(std::int64_t count) {
    return count > 1 ? static_cast<unsigned>(std::bit_width(static_cast<std::uint64_t>(count - 1))) : 0;
}

// The grid as the records leave it. A cell is named by its key: the row
// above the column bits, so that keys ascend in row-major order.
struct grid {
    explicit grid(const header& h)
        : rb(bits_below(h.n)), cb(bits_below(h.m)),
          wide(rb + cb + bits_below(2 * std::clamp<std::int64_t>(h.k, 1, std::int64_t{1} << 31)) > 64) {}

    std::uint64_t key(std::int32_t r, std::int32_t c) const {
        return static_cast<std::uint64_t>(r) << cb | static_cast<std::uint32_t>(c);
    }
    std::uint32_t row(std::uint64_t key) const { return static_cast<std::uint32_t>(key >> cb); }
    std::uint32_t col(std::uint64_t key) const {
        return static_cast<std::uint32_t>(key & ((std::uint64_t{1} << cb) - 1));
    }

    // Records a placed segment: its two ends, and its inner cells as a run.
    // A segment that stays on its start cell has at most one inner cell
    // here: a second one would be the first again.
    void add(const segment& s) {
        push_end(key(s.row, s.col));
        push_end(key(s.far_row, s.far_col));
        if (s.inner == 0)
            return;
        if (s.dr == 0) {
            const std::int32_t a = s.col + s.dc, b = s.col + s.dc * s.inner;
            across.push_back({key(s.row, std::min(a, b)), static_cast<std::uint32_t>(std::max(a, b))});
        } else {
            const std::int32_t a = s.row + s.dr, b = s.row + s.dr * s.inner;
            down.push_back({static_cast<std::uint64_t>(s.col) << rb | static_cast<std::uint32_t>(std::min(a, b)),
                            static_cast<std::uint32_t>(std::max(a, b))});
        }
    }

    // Appends the next segment end, numbered in placement order.
    void push_end(std::uint64_t key) {
        if (wide)
            wide_ends.push_back({static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32),
                                 static_cast<std::uint32_t>(wide_ends.size())});
        else
            ends.push_back(key);
    }

    unsigned rb, cb;  // bits of a row index and of a column index
    // Whether cell keys and end numbers, as many as the header announces,
    // take more than 64 bits together.
    bool wide;

    // The segment ends in placement order: end 2i is the start cell of
    // record i, end 2i + 1 its far end. Their cell keys, or, when wide,
    // each key with its end number.
    std::vector<std::uint64_t> ends;
    std::vector<wide_end> wide_ends;
    // Inner cells: runs along a row, keyed row-major, and runs down a
    // column, keyed column-major (column above the row bits).
    std::vector<stretch> across, down;
};

}  // namespace ferrow
