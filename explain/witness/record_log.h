// ferrow-explain: the records read, kept for the explanation of a verdict.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "buffer.h"
#include "lexer.h"
#include "reading.h"
#include "segment.h"

namespace ferrow {

// Every record read, in input order, with the byte offset at which it
// starts, and its line and column: 25 bytes a record when those are kept
// as the records are read, 17 when they are found later, for the few
// records shown, by one pass over the input read again (see place()).
// Lines and offsets ascend, so only their low 32 bits are kept for each
// record, and their high bits where those change; a column beyond 32 bits
// (a line of more than 4 GiB) is kept apart.
class record_log {
public:
    // Keeps record r, which starts at `at`, `offset` bytes into the input.
    void add(const record& r, spot at, std::int64_t offset) {
        const auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(at.line) >> 32);
        if (high != (highs_.empty() ? 0 : highs_.back().second))
            highs_.emplace_back(items_.size(), high);
        if (at.column >= wide)
            wide_.emplace_back(items_.size(), at.column);
        lines_.push_back(static_cast<std::uint32_t>(at.line));
        columns_.push_back(static_cast<std::uint32_t>(std::min<std::int64_t>(at.column, wide)));
        add(r, offset);
    }

    // Keeps record r, which starts `offset` bytes into the input, without
    // its line and column: place() gives those of the records that need
    // them.
    void add(const record& r, std::int64_t offset) {
        const auto offset_high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset) >> 32);
        if (offset_high != (offset_highs_.empty() ? 0 : offset_highs_.back().second))
            offset_highs_.emplace_back(items_.size(), offset_high);
        offsets_.push_back(static_cast<std::uint32_t>(offset));
        items_.push_back({r.x, r.y, r.len});
        dirs_.push_back(r.dir);
    }

    // Keeps record r as `read` has just read it, with its line and column
    // when `with_place` (finding them costs a scan of its line).
    void add(const record& r, const reader& read, bool with_place) {
        if (with_place)
            add(r, read.record_start(), read.record_offset());
        else
            add(r, read.record_offset());
    }

    // Record i, kept without its line and column, starts at `at`; records
    // are placed in ascending order.
    void place(std::size_t i, spot at) {
        const bool fits = at.line < wide && at.column < wide;
        places_.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(fits ? at.line : wide),
                           static_cast<std::uint32_t>(fits ? at.column : wide)});
        if (!fits)
            wide_places_.emplace_back(i, at);
    }

    // Room for n records, with their lines and columns when `with_places`,
    // made once where memory allows it, as the checker makes its own:
    // growing would copy what is kept into pages touched anew. (The room is
    // address space: pages no record reaches are never touched.) Without
    // it, the arrays grow as they fill.
    void reserve(std::size_t n, bool with_places) noexcept {
        try {
            items_.reserve(n);
            dirs_.reserve(n);
            offsets_.reserve(n);
            if (with_places) {
                lines_.reserve(n);
                columns_.reserve(n);
            }
        } catch (const std::bad_alloc&) {
        }
    }

    // Room for n more records placed.
    void reserve_places(std::size_t n) { places_.reserve(places_.size() + n); }

    // Whether lines and columns were kept as the records were read.
    bool placed_all() const { return lines_.size() == items_.size(); }

    std::size_t size() const { return items_.size(); }

    record at(std::size_t i) const { return {items_[i].x, items_[i].y, items_[i].len, dirs_[i]}; }

    // Record i's letter alone.
    char dir(std::size_t i) const { return dirs_[i]; }

    // Record i's line and column: 0 for a record kept without them and not
    // placed since (the input could not be read again).
    std::int64_t line(std::size_t i) const {
        if (placed_all())
            return widen(highs_, i, lines_[i]);
        return place_of(i).line;
    }

    // Record i's line and column at once, as line() and column() give them.
    spot where(std::size_t i) const { return placed_all() ? spot{line(i), column(i)} : place_of(i); }

    // As where(i), looked for first next to `near`, which it updates: the
    // records of a chain, one after the other, cost no search each.
    spot where(std::size_t i, std::size_t& near) const {
        if (placed_all())
            return where(i);
        for (const std::size_t k : {near, near + 1, near - 1})
            if (k < places_.size() && places_[k].record == i && places_[k].line < wide) {
                near = k;
                return {places_[k].line, places_[k].column};
            }
        const auto found = std::lower_bound(places_.begin(), places_.end(), i,
                                            [](const placed& p, std::size_t v) { return p.record < v; });
        near = static_cast<std::size_t>(found - places_.begin());
        return place_of(i);
    }

    std::int64_t offset(std::size_t i) const { return widen(offset_highs_, i, offsets_[i]); }

    std::int64_t column(std::size_t i) const {
        if (!placed_all())
            return place_of(i).column;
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

    spot place_of(std::size_t i) const {
        const auto found = std::lower_bound(places_.begin(), places_.end(), i,
                                            [](const placed& p, std::size_t v) { return p.record < v; });
        if (found == places_.end() || found->record != i)
            return {0, 0};
        if (found->line < wide)
            return {found->line, found->column};
        return std::lower_bound(wide_places_.begin(), wide_places_.end(), i,
                                [](const auto& w, std::size_t v) { return w.first < v; })
            ->second;
    }

    static constexpr std::int64_t wide = 0xffffffff;
    struct items {
        std::int32_t x, y, len;
    };
    buffer<items> items_;
    buffer<char> dirs_;
    buffer<std::uint32_t> lines_;    // their low 32 bits, when kept as read
    buffer<std::uint32_t> columns_;  // when kept as read
    // The records placed later: 12 bytes each, or a place too wide for
    // them kept apart.
    struct placed {
        std::uint32_t record, line, column;
    };
    buffer<placed> places_;
    std::vector<std::pair<std::size_t, spot>> wide_places_;
    std::vector<std::pair<std::size_t, std::int64_t>> wide_;  // columns too wide for columns_
    buffer<std::uint32_t> offsets_;
    highs highs_, offset_highs_;
};

}  // namespace ferrow
