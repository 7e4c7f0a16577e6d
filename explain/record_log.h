// ferrow-explain: the records read, kept for the explanation of a verdict.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "buffer.h"
#include "lexer.h"
#include "segment.h"

namespace ferrow {

// Every record read, in input order, with the line on which it starts: 17
// bytes a record. Lines ascend, so only their low 32 bits are kept for
// each record, and their high bits where those change.
class record_log {
public:
    // Keeps record r, which starts at `start`.
    void add(const record& r, spot start) {
        const std::int64_t line = start.line;
        const auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(line) >> 32);
        if (high != (highs_.empty() ? 0 : highs_.back().second))
            highs_.emplace_back(items_.size(), high);
        items_.push_back({r.x, r.y, r.len, static_cast<std::uint32_t>(line)});
        dirs_.push_back(r.dir);
    }

    std::size_t size() const { return items_.size(); }

    record at(std::size_t i) const { return {items_[i].x, items_[i].y, items_[i].len, dirs_[i]}; }

    std::int64_t line(std::size_t i) const {
        const auto after = std::upper_bound(highs_.begin(), highs_.end(), i,
                                            [](std::size_t v, const auto& h) { return v < h.first; });
        const std::uint64_t high = after == highs_.begin() ? 0 : std::prev(after)->second;
        return static_cast<std::int64_t>(high << 32 | items_[i].line);
    }

private:
    struct items {
        std::int32_t x, y, len;
        std::uint32_t line;  // its low 32 bits
    };
    buffer<items> items_;
    buffer<char> dirs_;
    std::vector<std::pair<std::size_t, std::uint32_t>> highs_;  // from record i on, the lines' high bits
};

}  // namespace ferrow
