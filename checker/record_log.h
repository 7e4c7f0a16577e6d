// ferrow: the records read, kept for the explanation of a verdict.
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

// Every record read, in input order, with the line and column on which it
// starts: 21 bytes a record. Lines ascend, so only their low 32 bits are
// kept for each record, and their high bits where those change; a column
// beyond 32 bits (a line of more than 4 GiB) is kept apart.
class record_log {
public:
    void add(const record& r, spot at) {
        const auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(at.line) >> 32);
        if (high != (highs_.empty() ? 0 : highs_.back().second))
            highs_.emplace_back(items_.size(), high);
        if (at.column >= wide)
            wide_.emplace_back(items_.size(), at.column);
        items_.push_back({r.x, r.y, r.len, static_cast<std::uint32_t>(at.line)});
        dirs_.push_back(r.dir);
        columns_.push_back(static_cast<std::uint32_t>(std::min<std::int64_t>(at.column, wide)));
    }

    std::size_t size() const { return items_.size(); }

    record at(std::size_t i) const { return {items_[i].x, items_[i].y, items_[i].len, dirs_[i]}; }

    std::int64_t line(std::size_t i) const {
        const auto after = std::upper_bound(highs_.begin(), highs_.end(), i,
                                            [](std::size_t v, const auto& h) { return v < h.first; });
        const std::uint64_t high = after == highs_.begin() ? 0 : std::prev(after)->second;
        return static_cast<std::int64_t>(high << 32 | items_[i].line);
    }

    std::int64_t column(std::size_t i) const {
        if (columns_[i] < wide)
            return columns_[i];
        return std::lower_bound(wide_.begin(), wide_.end(), i, [](const auto& w, std::size_t v) { return w.first < v; })
            ->second;
    }

private:
    static constexpr std::int64_t wide = 0xffffffff;
    struct items {
        std::int32_t x, y, len;
        std::uint32_t line;  // its low 32 bits
    };
    buffer<items> items_;
    buffer<char> dirs_;
    buffer<std::uint32_t> columns_;
    std::vector<std::pair<std::size_t, std::int64_t>> wide_;  // columns too wide for columns_
    std::vector<std::pair<std::size_t, std::uint32_t>> highs_;  // from record i on, the lines' high bits
};

}  // namespace ferrow
