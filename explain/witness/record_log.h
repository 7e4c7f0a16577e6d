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
#include "memory.h"
#include "packed_records.h"
#include "reading.h"
#include "segment.h"

namespace ferrow {

// Every record read, in input order, with the byte offset at which it
// starts, and its line and column: on a grid whose records pack into a
// word (packed_records.h), 17 bytes a record when those are kept as the
// records are read, 9 when they are found later, for the few records
// shown, by one pass over the input read again (see place()).
// Lines ascend, so only their low 32 bits are kept for each record, and
// their high bits where those change; a column beyond 32 bits (a line of
// more than 4 GiB) is kept apart. Offsets ascend too: each record keeps
// the gap from the record before in one byte, and every stride-th record
// its whole offset (see offset()); records joined from a log of their own
// (append()) keep their whole offsets every stride-th from the first of
// them.
class record_log {
public:
    // Keeps record r, which starts at `at`, `offset` bytes into the input.
    void add(const record& r, spot at, std::int64_t offset) {
        const auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(at.line) >> 32);
        if (high != (highs_.empty() ? 0 : highs_.back().second))
            highs_.emplace_back(size(), high);
        if (at.column >= wide)
            wide_.emplace_back(size(), at.column);
        lines_.push_back(static_cast<std::uint32_t>(at.line));
        columns_.push_back(static_cast<std::uint32_t>(std::min<std::int64_t>(at.column, wide)));
        add(r, offset);
    }

    // Keeps record r, which starts `offset` bytes into the input, without
    // its line and column: place() gives those of the records that need
    // them.
    void add(const record& r, std::int64_t offset) {
        const std::size_t i = size();
        const std::int64_t gap = offset - last_offset_;
        last_offset_ = offset;
        if (anchored(i)) {
            anchors_.push_back(offset);
            gaps_.push_back(0);
        } else if (gap >= 0 && gap < far) {
            gaps_.push_back(static_cast<std::uint8_t>(gap));
        } else {
            gaps_.push_back(far);
            far_.emplace_back(i, offset);
        }
        items_.push_back(r);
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

    // Takes the records `tail` kept, of the same grid, as if kept after
    // these: a second half of the input read apart, its offsets the
    // input's. Both keep their records without lines and columns, and this
    // log has taken none before. The pages of the records and their gaps
    // move rather than copy (buffer::append); time O(1) a page, and the
    // gaps too far for a byte.
    void append(record_log&& tail) {
        const std::size_t before = size();
        joined_ = before;
        joined_anchors_ = anchors_.size();
        items_.append(std::move(tail.items_));
        gaps_.append(std::move(tail.gaps_));
        anchors_.append(std::move(tail.anchors_));
        far_.reserve(far_.size() + tail.far_.size());
        for (const auto& [i, offset] : tail.far_)
            far_.emplace_back(before + i, offset);
        last_offset_ = tail.last_offset_;
    }

    // Records of a grid of `rows` by `cols` cells are kept from now on:
    // told before the first, it lets them pack (packed_records.h).
    void grid(std::int64_t rows, std::int64_t cols) { items_.grid(rows, cols); }

    // Room for n records, with their lines and columns when `with_places`,
    // made once where memory allows it, as the checker makes its own:
    // growing would copy what is kept into pages touched anew. (The room is
    // address space: pages no record reaches are never touched.) Without
    // it, the arrays grow as they fill.
    void reserve(std::size_t n, bool with_places) noexcept {
        try {
            items_.reserve(n);
            gaps_.reserve(n);
            // Where the gaps are many enough to live in the pool, the whole
            // offsets go there too from the first: on the heap they would
            // be copied into it once they outgrow the room, touching their
            // pages twice.
            anchors_.reserve(n >= memory::large ? std::max(n / stride + 1, memory::large / sizeof(std::int64_t))
                                                : n / stride + 1);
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
    bool placed_all() const { return lines_.size() == size(); }

    std::size_t size() const { return gaps_.size(); }

    record at(std::size_t i) const { return items_[i]; }

    // Record i's letter alone.
    char dir(std::size_t i) const { return items_.dir(i); }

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

    // Record i's offset: the whole offset kept last at or before it, and
    // the gaps after that one. Time O(stride).
    std::int64_t offset(std::size_t i) const {
        std::int64_t after = 0;
        for (; !anchored(i); --i) {
            if (gaps_[i] == far)
                return after + std::lower_bound(far_.begin(), far_.end(), i,
                                                [](const auto& f, std::size_t v) { return f.first < v; })
                                   ->second;
            after += gaps_[i];
        }
        return after + anchors_[i < joined_ ? i / stride : joined_anchors_ + (i - joined_) / stride];
    }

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

    // Whether record i keeps its whole offset: every stride-th from the
    // first, and from the first joined.
    bool anchored(std::size_t i) const { return (i < joined_ ? i : i - joined_) % stride == 0; }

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
    packed_records items_;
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
    // Offsets: every stride-th record's whole, the others' gaps from the
    // record before, a gap of `far` or more kept as `far` with the whole
    // offset in far_.
    static constexpr std::size_t stride = 32;
    static constexpr std::uint8_t far = 0xff;
    buffer<std::uint8_t> gaps_;
    buffer<std::int64_t> anchors_;
    std::vector<std::pair<std::size_t, std::int64_t>> far_;
    std::int64_t last_offset_ = 0;
    // The first record joined (append()), and its whole offset's place
    // among anchors_; none joined, no record's.
    std::size_t joined_ = static_cast<std::size_t>(-1);
    std::size_t joined_anchors_ = 0;
    highs highs_;
};

}  // namespace ferrow
