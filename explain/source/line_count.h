// Lines and columns of places in an input read again, counted forward.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "record_log.h"

namespace ferrow::explain {

// Fills `block` from byte `at` of fd, short only at the end of the input:
// the bytes read, or -1 on a read error.
inline ssize_t fill(int fd, std::int64_t at, std::string& block) {
    std::size_t got = 0;
    while (got < block.size()) {
        const ssize_t n = pread(fd, block.data() + got, block.size() - got, at + static_cast<std::int64_t>(got));
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Reads the input again from fd (where it began at byte `start`) in blocks,
// counting line feeds up to each place asked for, in increasing order, as
// the reader counts them: a line ends at each line feed, a column is a
// byte's place in its line, from 1. Time linear in the input up to the
// last place asked; memory one block.
class line_count {
public:
    line_count(int fd, std::int64_t start, std::size_t block_size) : fd_(fd), start_(start), block_(block_size, '\0') {}

    // Counts on up to byte `at`: 1 when there, 0 when the input ends before
    // it, -1 on a read error (errno says which).
    int reach(std::int64_t at) {
        while (read_ < at) {
            if (read_ == block_end_) {
                const ssize_t got = fill(fd_, start_ + read_, block_);
                if (got <= 0)
                    return got < 0 ? -1 : 0;
                block_at_ = read_;
                block_end_ = read_ + got;
            }
            const std::int64_t upto = std::min(at, block_end_);
            const char* const end = block_.data() + (upto - block_at_);
            for (const char* p = block_.data() + (read_ - block_at_);
                 (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
                 ++p) {
                ++line_;
                line_start_ = block_at_ + (p - block_.data()) + 1;
            }
            read_ = upto;
        }
        return 1;
    }

    // The place of byte `at`, once reached.
    spot at(std::int64_t at) const { return {line_, at - line_start_ + 1}; }

    // The input from byte `at` to the end of the block, where the block
    // holds it (empty where not).
    std::string_view from(std::int64_t at) const {
        return at >= block_at_ && at < block_end_
                   ? std::string_view(block_.data() + (at - block_at_), static_cast<std::size_t>(block_end_ - at))
                   : std::string_view();
    }

private:
    int fd_;
    std::int64_t start_;
    std::string block_;
    std::int64_t block_at_ = 0, block_end_ = 0;  // the part of the input in the block
    std::int64_t read_ = 0;                      // bytes counted so far
    std::int64_t line_ = 1, line_start_ = 0;     // the line at byte read_, and where it begins
};

}  // namespace ferrow::explain
