// ferrow-explain: records kept in one 64-bit word each where the grid allows.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "buffer.h"
#include "segment.h"

namespace ferrow {

// Records in input order, each as it was read. A record that lies in the
// grid (as every record read does) has its row and column from 0 below the
// grid's sides, so that on a grid whose sides take 40 bits or fewer
// together it packs into one word of 8 bytes: its letter in the top byte,
// then its row, its column and its length in the bits left, up to 32. A
// length those bits cannot hold (below 0, or beyond them; a moving
// record's length fits in its side) is kept apart, 8 bytes more. On a
// wider grid, or for a record that does not fit, every record is kept
// whole, in 13 bytes. Time O(1) to keep or read a record, but O(log of the
// lengths kept apart) for one of those.
class packed_records {
public:
    // Records of a grid of `rows` by `cols` cells are kept from now on;
    // asked before the first.
    void grid(std::int64_t rows, std::int64_t cols) {
        const unsigned row_bits = bits(rows), col_bits = bits(cols);
        if (row_bits + col_bits > 40)
            return;
        packed_ = true;
        len_bits_ = std::min(56 - row_bits - col_bits, 32u);
        col_shift_ = len_bits_;
        row_shift_ = len_bits_ + col_bits;
        row_mask_ = (std::uint64_t{1} << row_bits) - 1;
        col_mask_ = (std::uint64_t{1} << col_bits) - 1;
        len_far_ = len_bits_ == 32 ? 0 : (std::uint64_t{1} << len_bits_) - 1;
        rows_ = rows;
        cols_ = cols;
    }

    // Room for n records, address space until they come.
    void reserve(std::size_t n) {
        if (packed_)
            words_.reserve(n);
        else {
            whole_.reserve(n);
            dirs_.reserve(n);
        }
    }

    void push_back(const record& r) {
        if (packed_ && (r.x < 1 || r.x > rows_ || r.y < 1 || r.y > cols_))
            unpack();
        if (!packed_) {
            whole_.push_back({r.x, r.y, r.len});
            dirs_.push_back(r.dir);
            return;
        }
        std::uint64_t w = std::uint64_t{static_cast<unsigned char>(r.dir)} << 56 |
                          static_cast<std::uint64_t>(r.x - 1) << row_shift_ |
                          static_cast<std::uint64_t>(r.y - 1) << col_shift_;
        if (len_far_ == 0)
            w |= static_cast<std::uint32_t>(r.len);
        else if (r.len >= 0 && static_cast<std::uint64_t>(r.len) < len_far_)
            w |= static_cast<std::uint64_t>(r.len);
        else {
            w |= len_far_;
            far_lens_.push_back({static_cast<std::uint32_t>(words_.size()), r.len});
        }
        words_.push_back(w);
    }

    std::size_t size() const { return packed_ ? words_.size() : dirs_.size(); }

    // Takes the records `tail` kept, of the same grid, as if kept after
    // these. Time O(1) a page where both pack alike (their pages move,
    // buffer::append), plus the lengths kept apart; else O(records).
    void append(packed_records&& tail) {
        if (packed_ != tail.packed_) {
            unpack();
            tail.unpack();
        }
        if (!packed_) {
            whole_.append(std::move(tail.whole_));
            dirs_.append(std::move(tail.dirs_));
            return;
        }
        const auto before = static_cast<std::uint32_t>(words_.size());
        const std::size_t from = far_lens_.size();
        far_lens_.append(std::move(tail.far_lens_));
        for (std::size_t f = from; f < far_lens_.size(); ++f)
            far_lens_[f].record += before;
        words_.append(std::move(tail.words_));
    }

    record operator[](std::size_t i) const {
        if (!packed_)
            return {whole_[i].x, whole_[i].y, whole_[i].len, dirs_[i]};
        const std::uint64_t w = words_[i];
        return {static_cast<std::int32_t>((w >> row_shift_ & row_mask_) + 1),
                static_cast<std::int32_t>((w >> col_shift_ & col_mask_) + 1), len_of(i, w),
                static_cast<char>(w >> 56)};
    }

    // Record i's letter alone.
    char dir(std::size_t i) const { return packed_ ? static_cast<char>(words_[i] >> 56) : dirs_[i]; }

private:
    // The bits that hold every number from 0 to n - 1.
    static unsigned bits(std::int64_t n) {
        return n <= 1 ? 0u : static_cast<unsigned>(std::bit_width(static_cast<std::uint64_t>(n - 1)));
    }

    std::int32_t len_of(std::size_t i, std::uint64_t w) const {
        if (len_far_ == 0)
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(w));
        const std::uint64_t len = w & len_far_;
        if (len != len_far_)
            return static_cast<std::int32_t>(len);
        return std::lower_bound(far_lens_.begin(), far_lens_.end(), i,
                                [](const far_len& f, std::size_t v) { return f.record < v; })
            ->len;
    }

    // Keeps every record whole from now on, those kept so far too.
    void unpack() {
        if (!packed_)
            return;
        whole_.reserve(words_.size());
        dirs_.reserve(words_.size());
        for (std::size_t i = 0; i < words_.size(); ++i) {
            const record r = (*this)[i];
            whole_.push_back({r.x, r.y, r.len});
            dirs_.push_back(r.dir);
        }
        words_ = {};
        far_lens_ = {};
        packed_ = false;
    }

    struct whole {
        std::int32_t x, y, len;
    };
    struct far_len {
        std::uint32_t record;
        std::int32_t len;
    };

    bool packed_ = false;
    unsigned len_bits_ = 0, col_shift_ = 0, row_shift_ = 0;
    std::uint64_t row_mask_ = 0, col_mask_ = 0;
    std::uint64_t len_far_ = 0;  // the length bits that send to far_lens_; 0 when lengths take 32 bits
    std::int64_t rows_ = 0, cols_ = 0;
    buffer<std::uint64_t> words_;
    buffer<far_len> far_lens_;
    buffer<whole> whole_;
    buffer<char> dirs_;
};

}  // namespace ferrow
