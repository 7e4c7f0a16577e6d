// ferrow: numbering the end cells and linking them. The segment ends are
// sorted by cell; equal cells form one node, whose links keep the order of
// placement because the sort is stable (or the end number breaks ties).
#include "end_cells.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "radix_sort.h"

namespace ferrow {

namespace {

static_assert(std::endian::native == std::endian::little, "the linking passes read entries by their words");

std::uint32_t load32(const std::byte* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store32(std::byte* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

end_list::end_list(const cell_keys& keys, std::int64_t k)
    : keys_(keys),
      wide_(keys.bits() + bits_below(static_cast<std::uint64_t>(2 * std::clamp<std::int64_t>(k, 1, max_records))) > 64) {}

void end_list::push(cell c) {
    const std::uint64_t key = keys_.row_major(c);
    if (wide_)
        wide_ends_.push_back({static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32),
                              static_cast<std::uint32_t>(wide_ends_.size())});
    else
        narrow_.push_back(key);
}

void end_list::add(const segment& s) {
    push({static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.col)});
    push({static_cast<std::uint32_t>(s.far_row), static_cast<std::uint32_t>(s.far_col)});
}

// Links the ends sorted by cell; key(x) is the cell key of a sorted entry
// and end(x) its end number. The links are worked out in the sorted
// entries' own storage, which then holds them: no array beyond the state
// bytes is needed.
template <class Entry, class Key, class End>
std::variant<end_cells, crowded_cell> end_cells::link(buffer<Entry> sorted, Key key, End end, entry_words w,
                                                      const placement& place, bool why) {
    const std::size_t size = sorted.size();
    state_.assign(size, 0);
    if (why)
        why_ends_.resize(size);
    placement::inner_cells inner_cells(place);
    for (std::size_t p = 0; p < size;) {
        const std::uint64_t k = key(sorted[p]);
        std::size_t q = p + 1;
        while (q < size && key(sorted[q]) == k)
            ++q;
        if (q - p > max_ends) {
            crowded_cell c{keys_.of_row_major(k), {}};
            if (why)
                for (std::size_t i = p; i < q; ++i)
                    c.records.push_back(static_cast<std::uint32_t>(end(sorted[i]) >> 1));
            return c;
        }
        const bool inner = inner_cells.has(keys_.of_row_major(k));
        state_[p] = static_cast<std::uint8_t>(head_bit | (q - p) | (inner ? occupied_bit : 0));
        if (why)
            for (std::size_t i = p; i < q; ++i)
                why_ends_[i] = static_cast<std::uint32_t>(end(sorted[i]));
        p = q;
    }

    // The cell keys are read; three passes over the entries, as bytes, turn
    // them into links. First each end's node goes to the spare word of the
    // entry at the position of the end's number (positions and end numbers
    // both run from 0 to size - 1); then each entry reads the node of its
    // end's other end (e ^ 1) there, into its link word; last the link words
    // close up into an array of nodes at the front of the storage.
    std::byte* const bytes = reinterpret_cast<std::byte*>(sorted.data());
    const auto at = [&](std::size_t i, std::size_t word) { return bytes + i * w.size + word; };
    node u = 0;
    for (std::size_t p = 0; p < size; ++p) {
        if (state_[p] & head_bit)
            u = static_cast<node>(p);
        store32(at(load32(at(p, w.end)) & w.end_mask, w.spare), u);
    }
    for (std::size_t p = 0; p < size; ++p)
        store32(at(p, w.link), load32(at((load32(at(p, w.end)) & w.end_mask) ^ 1, w.spare)));
    // The link of entry p lands on bytes of an entry at or before p, whose
    // link has been moved already.
    for (std::size_t p = 0; p < size; ++p)
        store32(bytes + p * sizeof(node), load32(at(p, w.link)));
    adj_ = std::move(sorted).template recast<node>(size);
    return std::move(*this);
}

std::variant<end_cells, crowded_cell> end_cells::build(end_list ends, const placement& place, bool why) {
    end_cells cells(ends.keys_);
    const unsigned kb = ends.keys_.bits();
    if (ends.wide_) {
        const auto key = [](const end_list::wide_end& x) { return x.key(); };
        radix_sort(ends.wide_ends_, kb, key);
        // The key's low word is spare once read, and the high word takes the link.
        static_assert(sizeof(end_list::wide_end) == 12);
        return cells.link(std::move(ends.wide_ends_), key, [](const end_list::wide_end& x) { return x.end; },
                          {12, offsetof(end_list::wide_end, end), 0, 4, ~std::uint32_t{0}}, place, why);
    }
    // The cell key above the end number, in the end list's own storage:
    // sorting by the key alone keeps equal keys in end order.
    buffer<std::uint64_t>& sorted = ends.narrow_;
    const std::size_t size = sorted.size();
    const unsigned eb = bits_below(size);
    for (std::size_t e = 0; e < size; ++e)
        sorted[e] = sorted[e] << eb | e;
    const std::uint64_t mask = (std::uint64_t{1} << eb) - 1;
    const auto key = [eb](std::uint64_t x) { return x >> eb; };
    radix_sort(sorted, kb, key);
    // The end number is in the low word (below the key's lowest bits), the
    // high word is spare once the key is read, and the low word takes the link.
    return cells.link(std::move(sorted), key, [mask](std::uint64_t x) { return x & mask; },
                      {8, 0, 4, 0, static_cast<std::uint32_t>(mask)}, place, why);
}

void end_cells::drop(node w, node u) {
    const std::size_t last = count(w) - 1;
    for (std::size_t j = 0; j <= last; ++j)
        if (adj_[w + j] == u) {
            adj_[w + j] = adj_[w + last];
            if (!why_ends_.empty())
                why_ends_[w + j] = why_ends_[w + last];
            --state_[w];  // the count is the low bits of the state byte
            return;
        }
}

}  // namespace ferrow
