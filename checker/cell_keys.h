// ferrow: cell keys: a cell of the grid named by one integer, in row-major
// or in column-major order.
#pragma once

#include <bit>
#include <cstdint>

namespace ferrow {

// The bits that hold every number below count.
inline unsigned bits_below(std::uint64_t count) {
    return count > 1 ? static_cast<unsigned>(std::bit_width(count - 1)) : 0;
}

// A cell, by its row and column counted from 0.
struct cell {
    std::uint32_t row = 0, col = 0;
    bool operator==(const cell&) const = default;
};

// Keys of the cells of a grid: the row above the column bits, so that keys
// ascend in row-major order, or the column above the row bits, so that they
// ascend in column-major order. Either takes bits() bits.
class cell_keys {
public:
    cell_keys(std::uint64_t rows, std::uint64_t cols) : rb_(bits_below(rows)), cb_(bits_below(cols)) {}

    unsigned bits() const { return rb_ + cb_; }
    unsigned row_bits() const { return rb_; }
    unsigned col_bits() const { return cb_; }

    std::uint64_t row_major(cell c) const { return std::uint64_t{c.row} << cb_ | c.col; }
    std::uint64_t col_major(cell c) const { return std::uint64_t{c.col} << rb_ | c.row; }

    cell of_row_major(std::uint64_t key) const {
        return {static_cast<std::uint32_t>(key >> cb_), static_cast<std::uint32_t>(key & low(cb_))};
    }
    cell of_col_major(std::uint64_t key) const {
        return {static_cast<std::uint32_t>(key & low(rb_)), static_cast<std::uint32_t>(key >> rb_)};
    }

    // The line a key lies on: the row of a row-major key, the column of a
    // column-major one.
    std::uint64_t line_of_row_major(std::uint64_t key) const { return key >> cb_; }
    std::uint64_t line_of_col_major(std::uint64_t key) const { return key >> rb_; }

private:
    static std::uint64_t low(unsigned bits) { return (std::uint64_t{1} << bits) - 1; }

    unsigned rb_, cb_;  // bits of a row index and of a column index
};

}  // namespace ferrow
