// ferrow: the sweep that meets the runs of one kind with the runs of the
// other: the rows go by from the top, the runs down open and close as they
// are reached and passed, and each run across asks after the columns it
// spans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "buffer.h"
#include "radix_sort.h"
#include "sorted_index.h"

namespace ferrow {

// The runs of one kind, each on a line (a column, for runs down) from
// position lo to position hi along it (rows), as a sweep along the
// positions meets them: a run opens at lo and closes after hi. A run has an
// index, the same for the runs on one line (`per_line`) or its own, in the
// order added; whoever sweeps keeps what is open by index (a count, or the
// least record). Time O(r * b / 11) to sort r runs by positions of b bits,
// then O(1) amortised a run opened or closed, and a table read and a
// binary search among few lines for the indexes of a range of lines (see
// sorted_index); memory 20 bytes a run, 8 a line.
class run_sweep {
public:
    explicit run_sweep(bool per_line) : per_line_(per_line) {}

    void reserve(std::size_t runs) {
        opens_.reserve(runs);
        closes_.reserve(runs);
    }

    // The next run, on `line` from lo to hi; lines must not decrease from
    // one run to the next.
    void add(std::uint32_t line, std::uint32_t lo, std::uint32_t hi) {
        if (!per_line_ || lines_.empty() || lines_.back() != line)
            lines_.push_back(line);
        const std::uint64_t index = lines_.size() - 1;
        opens_.push_back(std::uint64_t{lo} << 32 | index);
        closes_.push_back(std::uint64_t{hi} << 32 | index);
    }

    // Once every run is added: sorts the opens and the closes by position,
    // of `position_bits` bits, and indexes the lines, of `line_bits` bits.
    void sort(unsigned position_bits, unsigned line_bits) {
        const auto position = [](std::uint64_t x) { return x >> 32; };
        radix_sort(opens_, position_bits, position);
        radix_sort(closes_, position_bits, position);
        line_index_ = sorted_index(lines(), line_of, line_bits);
    }

    // The indexes run from 0 to this.
    std::size_t indexes() const { return lines_.size(); }

    // Opens the runs that start by position p, calling open(index), and
    // closes those that end before it, calling close(index). Positions must
    // not decrease from one call to the next.
    template <class Open, class Close>
    void advance(std::uint32_t p, Open&& open, Close&& close) {
        for (; next_open_ < opens_.size() && opens_[next_open_] >> 32 <= p; ++next_open_)
            open(static_cast<std::size_t>(opens_[next_open_] & 0xffffffffu));
        for (; next_close_ < closes_.size() && closes_[next_close_] >> 32 < p; ++next_close_)
            close(static_cast<std::size_t>(closes_[next_close_] & 0xffffffffu));
    }

    // The indexes of the runs on the lines from a to b: from `first` up to
    // `second`.
    std::pair<std::size_t, std::size_t> between(std::uint32_t a, std::uint32_t b) const {
        return {line_index_.below(lines(), line_of, a), line_index_.upto(lines(), line_of, b)};
    }

private:
    static std::uint32_t line_of(std::uint32_t line) { return line; }
    std::span<const std::uint32_t> lines() const { return {lines_.data(), lines_.size()}; }

    bool per_line_;
    buffer<std::uint32_t> lines_;  // the line of each index, ascending
    buffer<std::uint64_t> opens_;  // first position << 32 | index
    buffer<std::uint64_t> closes_; // last position << 32 | index
    std::size_t next_open_ = 0, next_close_ = 0;
    sorted_index line_index_;
};

}  // namespace ferrow
