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

// Every record read, in input order, with the line, column and byte offset
// at which it starts: 25 bytes a record. Lines and offsets ascend, so only
// their low 32 bits are kept for each record, and their high bits where
// those change; a column beyond 32 bits (a line of more than 4 GiB) is kept
// apart.
class record_log {
public:
    // Keeps record r, which starts at `at`, `offset` bytes into the input.
    void add(const record& r, spot at, std::int64_t offset) {
        const auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(at.line) >> 32);
        if (high != (highs_.empty() ? 0 : highs_.back().second))
            highs_.emplace_back(items_.size(), high);
        const auto offset_high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset) >> 32);
        if (offset_high != (offset_highs_.empty() ? 0 : offset_highs_.back().second))
            offset_highs_.emplace_back(items_.size(), offset_high);
        offsets_.push_back(static_cast<std::uint32_t>(offset));
        if (at.column >= wide)
            wide_.emplace_back(items_.size(), at.column);
        items_.push_back({r.x, r.y, r.len, static_cast<std::uint32_t>(at.line)});
        dirs_.push_back(r.dir);
        columns_.push_back(static_cast<std::uint32_t>(std::min<std::int64_t>(at.column, wide)));
    }

    std::size_t size() const { return items_.size(); }

    record at(std::size_t i) const { return {items_[i].x, items_[i].y, items_[i].len, dirs_[i]}; }

    std::int64_t line(std::size_t i) const { return widen(highs_, i, items_[i].line); }

    std::int64_t offset(std::size_t i) const { return widen(offset_highs_, i, offsets_[i]); }

    std::int64_t column(std::size_t i) const {
        if (columns_[i] < wide)
            return columns_[i];
        return std::lower_bound(wide_.begin(), wide_.end(), i, [](const auto& w, std::size_t v) { return w.first < v; })
            ->second;
    }

private:
    using highs = std::vector<std::pair<std::size_t, std::uint32_t>>;  // from record i on, the high bits

    static std::int64_t widen(const highs& h, std::size_t i, std::uint32_t low) {
        const auto after =
            std::upper_bound(h.begin(), h.end(), i, [](std::size_t v, const auto& x) { return v < x.first; });
        const std::uint64_t high = after == h.begin() ? 0 : std::prev(after)->second;
        return static_cast<std::int64_t>(high << 32 | low);
    }

    static constexpr std::int64_t wide = 0xffffffff;
    struct items {
        std::int32_t x, y, len;
        std::uint32_t line;  // its low 32 bits
    };
    buffer<items> items_;
    buffer<char> dirs_;
    buffer<std::uint32_t> columns_;
    std::vector<std::pair<std::size_t, std::int64_t>> wide_;  // columns too wide for columns_
    buffer<std::uint32_t> offsets_;
    highs highs_, offset_highs_;
};

}  // namespace ferrow
