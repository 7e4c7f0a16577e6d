// ferrow: the end cells: the cells that carry segment ends, each linked to
// the other ends of its segments, and the builder that numbers and links
// them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>

#include "at_once.h"
#include "buffer.h"
#include "cell_keys.h"
#include "links.h"
#include "placement.h"
#include "radix_sort.h"
#include "segment.h"
#include "sorted_index.h"
#include "trace.h"

namespace ferrow {

// A cell may carry at most this many segment ends.
inline constexpr unsigned max_ends = 5;

// A node is a cell that carries segment ends, named by its first slot: its
// links fill that slot and the ones after it, one slot per end on the cell,
// in placement order. Cells without ends have no links and no node. With at
// most max_records records there are fewer than 2^32 - 1 slots, so every
// node and the end of the slots fit in 32 bits below ~0.
using node = std::uint32_t;

// A cell that carries more than max_ends ends: the first one in row-major
// order, and how many ends it carries.
struct crowded_cell {
    cell at;
    std::size_t ends = 0;
};

// The end cells and their links, with the two marks of each node: occupied
// (an inner cell, or a forced end) and visited; a view of links (links.h).
class end_cells {
public:
    // The state byte of a node's first slot, for a node of `ends` ends,
    // occupied or not.
    static std::uint8_t first_slot(std::size_t ends, bool occupied) {
        return static_cast<std::uint8_t>(head_bit | ends | (occupied ? occupied_bit : 0));
    }

    // The links, one slot per end, and a state byte per slot (first_slot()
    // at a node's first slot, 0 at the others), as end_builder makes them.
    end_cells(buffer<node> links, buffer<std::uint8_t> state) : adj_(std::move(links)), state_(std::move(state)) {}

    // The nodes in row-major order of their cells.
    class node_range;
    node_range nodes() const;

    // The first occupied node at or after `from`, or node_bound(): the
    // state bytes are read eight at a time.
    node next_occupied(node from) const {
        return next_where(from, [](std::uint64_t x) { return x >> bit_of(occupied_bit); });
    }
    // The first node at or after `from` not visited yet, or node_bound(),
    // the same way.
    node next_unvisited(node from) const {
        return next_where(from,
                          [](std::uint64_t x) { return x >> bit_of(head_bit) & ~(x >> bit_of(visited_bit)); });
    }

    // Nodes are numbers below this one; an array indexed by node has this
    // many entries.
    std::size_t node_bound() const { return state_.size(); }

    // The links u holds now, each the node of the other end of a segment.
    std::span<const node> links(node u) const { return {adj_.data() + u, count(u)}; }

    // Moves u's last link into the place of its i-th: u holds one link
    // fewer (see drop, links.h).
    void replace_by_last(node u, std::size_t i) {
        adj_[u + i] = adj_[u + count(u) - 1];
        --state_[u];  // the count is the low bits of the state byte
    }

    bool occupied(node u) const { return (state_[u] & occupied_bit) != 0; }
    void occupy(node u) { state_[u] |= occupied_bit; }

    // Marks u visited; returns whether it was not visited before.
    bool visit(node u) {
        const std::uint8_t s = state_[u];
        if ((s & visited_bit) != 0)
            return false;
        state_[u] = static_cast<std::uint8_t>(s | visited_bit);
        return true;
    }

private:
    // A node's state byte, at its first slot: how many links it holds now,
    // that a node starts there, and its marks.
    static constexpr std::uint8_t count_mask = 7;
    static constexpr std::uint8_t head_bit = 8;
    static constexpr std::uint8_t occupied_bit = 16;
    static constexpr std::uint8_t visited_bit = 32;
    // Where a flag stands in the state byte, for shifting it down.
    static constexpr unsigned bit_of(std::uint8_t flag) { return static_cast<unsigned>(std::countr_zero(flag)); }

    std::size_t count(node u) const { return state_[u] & count_mask; }

    // The first slot at or after `from` whose state byte b has bit 0 of
    // test(b) set, or node_bound(); test works on eight bytes at once, each
    // bit moving down within its byte, and a byte 0 never passes it. Time
    // O(slots scanned / 8).
    template <class Test>
    node next_where(node from, Test test) const {
        constexpr std::uint64_t low_bits = 0x0101010101010101;
        const std::size_t size = state_.size();
        std::size_t p = from;
        std::uint64_t x;
        for (; p + 8 <= size; p += 8) {
            std::memcpy(&x, state_.data() + p, 8);
            if (const std::uint64_t hit = test(x) & low_bits; hit != 0)
                return static_cast<node>(p + static_cast<std::size_t>(std::countr_zero(hit) / 8));
        }
        if (p < size) {
            x = 0;
            std::memcpy(&x, state_.data() + p, size - p);
            if (const std::uint64_t hit = test(x) & low_bits; hit != 0)
                return static_cast<node>(p + static_cast<std::size_t>(std::countr_zero(hit) / 8));
        }
        return static_cast<node>(size);
    }

    buffer<node> adj_;            // one slot per end, nodes in row-major order
    buffer<std::uint8_t> state_;  // one per slot, meaningful at a node's first
};

class end_cells::node_range {
public:
    explicit node_range(std::span<const std::uint8_t> state) : state_(state) {}

    class iterator {
    public:
        iterator(std::span<const std::uint8_t> state, node u) : state_(state), u_(u) {}
        node operator*() const { return u_; }
        iterator& operator++() {
            do
                ++u_;
            while (u_ < state_.size() && (state_[u_] & head_bit) == 0);
            return *this;
        }
        bool operator==(const iterator& o) const { return u_ == o.u_; }

    private:
        std::span<const std::uint8_t> state_;
        node u_;
    };
    iterator begin() const { return {state_, 0}; }
    iterator end() const { return {state_, static_cast<node>(state_.size())}; }

private:
    std::span<const std::uint8_t> state_;
};

inline end_cells::node_range end_cells::nodes() const { return node_range(state_); }

namespace linking {

// From this many ends on, building the end cells numbers and links them on two threads, a
// range of the sorted entries each: below it, starting a thread costs more
// than the half of a pass it takes over.
inline constexpr std::size_t two_threads_from = std::size_t{1} << 20;

}  // namespace linking

// The segment ends in placement order: end 2i is the start cell of record
// i, end 2i + 1 its far end, so the other end of end e is e ^ 1. Built,
// they become the end cells: sorted by cell (stably, so that a node's
// links keep placement order), numbered, and linked in the sorted entries'
// own storage, which then holds the links.
//
// Held in one of three forms, by the width of a cell key: a key of 32 bits
// at most is kept alone, 4 bytes an end, its end number its position
// (compact); a wider one with its end number in 8 bytes (narrow), or in
// 12 when the two take more than 64 bits (wide). Ends that come in order
// of their cells, as records along the rows do, are linked over the
// compact keys themselves; other compact keys are widened in place into
// narrow entries and sorted.
class end_builder {
public:
    // For the k records the header announces.
    end_builder(const cell_keys& keys, std::int64_t k);

    // Makes room for the ends of that many segments.
    void reserve(std::size_t segments) {
        if (form_ == form::compact)
            compact_.reserve(2 * segments);
        else if (form_ == form::wide)
            wide_ends_.reserve(2 * segments);
        else
            narrow_.reserve(2 * segments);
    }

    // Adds the two ends of the next segment: inline, as the reading loop
    // calls it for every record.
    void add(const segment& s) {
        const cell start{static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.col)};
        const cell far{static_cast<std::uint32_t>(s.far_row), static_cast<std::uint32_t>(s.far_col)};
        // Both ends at once: one test for room, one size stored.
        if (form_ == form::compact) {
            compact_.push_back(static_cast<std::uint32_t>(keys_.row_major(start)),
                               static_cast<std::uint32_t>(keys_.row_major(far)));
            return;
        }
        if (form_ == form::wide) {
            push(start);
            push(far);
            return;
        }
        const std::uint64_t a = keys_.row_major(start), b = keys_.row_major(far);
        narrow_.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32)},
                          {static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)});
    }

    // Takes the ends of the segments `tail` was given, as if they followed
    // these: their end numbers move up by the ends held here.
    void append(end_builder&& tail) {
        if (form_ == form::compact) {
            compact_.append(std::move(tail.compact_));
            return;
        }
        if (form_ == form::narrow) {
            narrow_.append(std::move(tail.narrow_));
            return;
        }
        const std::size_t from = wide_ends_.size();
        wide_ends_.append(std::move(tail.wide_ends_));
        for (std::size_t e = from; e < wide_ends_.size(); ++e)
            wide_ends_[e].end += static_cast<std::uint32_t>(from);
    }

    // Numbers the end cells in row-major order, marks occupied those that
    // are inner cells of a placed segment, and links the two ends of every
    // segment; the tracer hears the end behind each link. Objects with the
    // first cell that carries more than max_ends ends. Time
    // O(e * b / 11 + e log d) for e ends, b key bits and d runs down, O(e)
    // when compact keys come in order; memory 5 bytes an end, 17 while
    // building (5 when compact keys come in order). From `threads_from` ends on
    // the passes run on two threads where nobody listens to the tracer
    // (see linking::link); the same end cells either way.
    template <class T>
    std::variant<end_cells, crowded_cell> build(const placement& place, T& trace,
                                                std::size_t threads_from = linking::two_threads_from) &&;

    // A sorted entry whose cell key and end number share 64 bits: the key
    // above the end number. Once the keys are read, linking reuses its words.
    struct narrow_entry {
        std::uint32_t low;   // the end number (under the mask) below the key's low bits; then the link
        std::uint32_t high;  // the key's high bits; then spare
        std::uint64_t bits() const { return std::uint64_t{high} << 32 | low; }
    };
    // A sorted entry whose cell key is too wide to share 64 bits with the
    // end number, in 12 bytes rather than 16: sorting moves every byte
    // several times.
    struct wide_entry {
        std::uint32_t key_low;   // then spare
        std::uint32_t key_high;  // then the link
        std::uint32_t end;
        std::uint64_t key() const { return std::uint64_t{key_high} << 32 | key_low; }
    };

private:
    // Turns the compact keys in words[0, size) into narrow entries over
    // words[0, 2 * size): entry e, the key of end e above its `end_bits`
    // bits of end number, takes words 2e and 2e + 1. From the last end
    // down, so that no key is overwritten before it is read: entry e's
    // words lie at or past key e. The entries [lo, hi) with hi <= 2 lo
    // read keys only below hi and write words only from 2 lo on, so from
    // `threads_from` ends on such ranges, each half as long as the one
    // before, are widened on two threads, a half each, one range after
    // the other. Time O(size).
    static void widen(std::uint32_t* words, std::size_t size, unsigned end_bits, std::size_t threads_from);

    // One end, when wide.
    void push(cell c) {
        const std::uint64_t key = keys_.row_major(c);
        wide_ends_.push_back({static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32),
                              static_cast<std::uint32_t>(wide_ends_.size())});
    }

    // Compact when a cell key takes 32 bits at most; otherwise wide when
    // cell keys and end numbers, as many as the header announces, take more
    // than 64 bits together, and narrow when not.
    enum class form : std::uint8_t { compact, narrow, wide };
    static form form_of(const cell_keys& keys, std::int64_t k);

    cell_keys keys_;
    form form_;
    buffer<std::uint32_t> compact_; // each end's cell key, when compact
    buffer<narrow_entry> narrow_;   // each end's cell key (shifted by the end bits when built), when narrow
    buffer<wide_entry> wide_ends_;  // each end's cell key and number, when wide
};

namespace linking {

// How linking reads an entry of each kind: its cell key, its end number,
// the word that is spare once the key is read, and the word that takes the
// entry's link.
struct narrow_words {
    unsigned end_bits;
    std::uint64_t key(const end_builder::narrow_entry& x) const { return x.bits() >> end_bits; }
    std::uint32_t end(const end_builder::narrow_entry& x) const {
        return x.low & static_cast<std::uint32_t>((std::uint64_t{1} << end_bits) - 1);
    }
    std::uint32_t end(const end_builder::narrow_entry* sorted, std::size_t p) const { return end(sorted[p]); }
    static std::uint32_t& spare(end_builder::narrow_entry& x) { return x.high; }
    static std::uint32_t& link(end_builder::narrow_entry& x) { return x.low; }
};

struct wide_words {
    static std::uint64_t key(const end_builder::wide_entry& x) { return x.key(); }
    static std::uint32_t end(const end_builder::wide_entry& x) { return x.end; }
    static std::uint32_t end(const end_builder::wide_entry* sorted, std::size_t p) { return sorted[p].end; }
    static std::uint32_t& spare(end_builder::wide_entry& x) { return x.key_low; }
    static std::uint32_t& link(end_builder::wide_entry& x) { return x.key_high; }
};

// Compact keys that came in order: each its own cell key, its end number
// its position.
struct in_order_words {
    static std::uint64_t key(std::uint32_t x) { return x; }
    static std::uint32_t end(const std::uint32_t*, std::size_t p) { return static_cast<std::uint32_t>(p); }
};

// number, spread and fetch take the words and keys by value: held in
// registers, as their stores of bytes and words might otherwise overwrite
// them for all the compiler knows, and be read again for every entry.

// Groups the sorted entries [from, to), both at the first entry of a cell
// or at the end, into nodes: the state byte of each node's first slot,
// occupied as `inner` says, asked from the cell at `from` on. Returns the
// first cell among them that carries more than max_ends ends; the tracer
// hears the end behind each slot. Time O(to - from) and a question to
// `inner` a node.
template <class Entry, class Words, class T>
std::optional<crowded_cell> number(const Entry* sorted, std::size_t from, std::size_t to, const Words w,
                                   const cell_keys keys, placement::inner_cells inner, std::uint8_t* state,
                                   T& trace) {
    for (std::size_t p = from; p < to;) {
        const std::uint64_t k = w.key(sorted[p]);
        std::size_t q = p + 1;
        while (q < to && w.key(sorted[q]) == k)
            ++q;
        if (q - p > max_ends)
            return crowded_cell{keys.of_row_major(k), q - p};
        state[p] = end_cells::first_slot(q - p, inner.has(keys.of_row_major(k)));
        for (std::size_t i = p; i < q; ++i)
            trace.link_end(static_cast<node>(p), i, w.end(sorted, i));
        p = q;
    }
    return std::nullopt;
}

// For the entries [from, to), `from` a node's first slot: each end's node
// goes to the spare word of the entry at the position of the end's number.
// Reads only end numbers and writes only spare words, so that ranges may
// run at once.
template <class Entry, class Words>
void spread(Entry* sorted, std::size_t from, std::size_t to, const Words w, const std::uint8_t* state) {
    auto u = static_cast<node>(from);
    for (std::size_t p = from; p < to; ++p) {
        if (state[p] != 0)
            u = static_cast<node>(p);
        w.spare(sorted[w.end(sorted[p])]) = u;
    }
}

// For the entries [from, to): each reads the node of its end's other end
// (e ^ 1) from the spare words into its own link word. Reads only spare
// words and its own end number, and writes only its own link word, so that
// ranges may run at once.
template <class Entry, class Words>
void fetch(Entry* sorted, std::size_t from, std::size_t to, const Words w) {
    for (std::size_t p = from; p < to; ++p)
        w.link(sorted[p]) = w.spare(sorted[w.end(sorted[p]) ^ 1]);
}

// The sorted entries grouped into nodes: their state bytes, the first
// crowded cell, and whether two threads were taken.
struct numbered {
    buffer<std::uint8_t> state;
    std::optional<crowded_cell> crowded;
    bool two = false;
};

// Groups all the sorted entries into nodes, as number does, the tracer
// told first how many there are: from `threads_from` entries on, and when
// nobody listens to the tracer, on two threads, on the entries before and
// after the first cell boundary past the middle; the same bytes as on one.
template <class Entry, class Words, class T>
numbered number_all(const Entry* entries, std::size_t size, const Words& w, const cell_keys& keys,
                    const placement& place, T& trace, std::size_t threads_from) {
    trace.linking(size);
    numbered out;
    out.state.assign(size, 0);
    std::uint8_t* const slots = out.state.data();
    const sorted_index down = place.down_index();
    if (!std::is_same_v<T, no_trace> || size < threads_from || size == 0) {
        out.crowded = number(entries, 0, size, w, keys, placement::inner_cells(place, down), slots, trace);
        return out;
    }
    std::size_t mid = size / 2;
    while (mid < size && mid > 0 && w.key(entries[mid]) == w.key(entries[mid - 1]))
        ++mid;
    const cell at = mid < size ? keys.of_row_major(w.key(entries[mid])) : cell{};
    const placement::inner_cells first(place, down), second(place, down, at);
    std::optional<crowded_cell> crowded, later;
    no_trace quiet_first, quiet_second;
    at_once([&] { later = number(entries, mid, size, w, keys, second, slots, quiet_second); },
            [&] { crowded = number(entries, 0, mid, w, keys, first, slots, quiet_first); });
    out.crowded = crowded ? crowded : later;
    out.two = true;
    return out;
}

// Links the ends sorted by cell. Groups equal keys into nodes (the state
// bytes), then three passes over the entries turn them into links: each
// end's node goes to the spare word of the entry at the position of the
// end's number (positions and end numbers both run from 0 to size - 1);
// each entry reads the node of its end's other end (e ^ 1) there into its
// link word; last the link words close up into an array of nodes at the
// front of the storage. No array beyond the state bytes is needed. From
// `threads_from` entries on, and when nobody listens to the tracer, the
// grouping and the two passes after it run on two threads, on the entries
// before and after the first cell boundary past the middle, each pass
// finished on both before the next begins: the same bytes as on one.
// Time O(size) and a question to the inner cells a node; memory 1 byte an
// entry.
template <class Entry, class Words, class T>
std::variant<end_cells, crowded_cell> link(buffer<Entry> sorted, const Words& w, const cell_keys& keys,
                                           const placement& place, T& trace,
                                           std::size_t threads_from = two_threads_from) {
    const std::size_t size = sorted.size();
    Entry* const entries = sorted.data();
    numbered n = number_all(entries, size, w, keys, place, trace, threads_from);
    if (n.crowded)
        return *n.crowded;
    const std::uint8_t* const slots = n.state.data();
    if (n.two) {
        // spread starts at a node's first slot: the one at or before the
        // middle.
        std::size_t mid = size / 2;
        while (slots[mid] == 0)
            --mid;
        at_once([&] { spread(entries, mid, size, w, slots); }, [&] { spread(entries, 0, mid, w, slots); });
        at_once([&] { fetch(entries, mid, size, w); }, [&] { fetch(entries, 0, mid, w); });
    } else {
        spread(entries, 0, size, w, slots);
        fetch(entries, 0, size, w);
    }
    // The link of entry p lands on bytes of an entry at or before p, whose
    // link has been moved already. Eight at a time, all read before any is
    // written, so that the compiler may move them together: the eight land
    // on bytes of the first four entries of those eight or before them.
    auto* const bytes = reinterpret_cast<unsigned char*>(entries);
    constexpr std::size_t block = 8;
    std::size_t p = 0;
    for (; p + block <= size; p += block) {
        std::array<node, block> l;
        for (std::size_t j = 0; j < block; ++j)
            l[j] = w.link(entries[p + j]);
        std::memcpy(bytes + p * sizeof(node), l.data(), sizeof l);
    }
    for (; p < size; ++p) {
        const node l = w.link(entries[p]);
        std::memcpy(bytes + p * sizeof(node), &l, sizeof l);
    }
    return end_cells(std::move(sorted).template recast<node>(size), std::move(n.state));
}

// For the slots [from, to) of ends sorted in place, `from` and `to` even
// and the state bytes final: each slot's link, the node of its end's other
// end (p ^ 1), which is the last node's first slot at or before p ^ 1. A
// pair of slots at a time, so that the two are each other's other end.
// Reads only state bytes and writes only its own slots, so that ranges may
// run at once. Time O(to - from).
inline void link_in_order(node* links, const std::uint8_t* state, std::size_t from, std::size_t to) {
    if (from >= to)
        return;
    std::size_t u = from;  // slot 0 is a node's first
    while (state[u] == 0)
        --u;
    for (std::size_t p = from; p < to; p += 2) {
        u = state[p] != 0 ? p : u;
        const auto first = static_cast<node>(u);
        u = state[p + 1] != 0 ? p + 1 : u;
        links[p] = static_cast<node>(u);
        links[p + 1] = first;
    }
}

// Links compact keys that came in order of their cells, so that an end's
// number is its slot: numbers the nodes as link does, then one pass writes
// every slot's link over the keys, which are read no more. No sort, no
// array beyond the state bytes. Two threads as link takes them, the link
// pass split at the middle. Time O(size) and a question to the inner cells
// a node; memory 1 byte an entry.
template <class T>
std::variant<end_cells, crowded_cell> link_in_order(buffer<std::uint32_t> sorted, const cell_keys& keys,
                                                    const placement& place, T& trace,
                                                    std::size_t threads_from = two_threads_from) {
    const std::size_t size = sorted.size();
    std::uint32_t* const entries = sorted.data();
    numbered n = number_all(entries, size, in_order_words{}, keys, place, trace, threads_from);
    if (n.crowded)
        return *n.crowded;
    const std::uint8_t* const slots = n.state.data();
    static_assert(std::is_same_v<node, std::uint32_t>, "the links take the keys' words");
    if (n.two) {
        const std::size_t mid = size / 2 & ~std::size_t{1};
        at_once([&] { link_in_order(entries, slots, mid, size); }, [&] { link_in_order(entries, slots, 0, mid); });
    } else {
        link_in_order(entries, slots, 0, size);
    }
    return end_cells(std::move(sorted), std::move(n.state));
}

}  // namespace linking

template <class T>
std::variant<end_cells, crowded_cell> end_builder::build(const placement& place, T& trace,
                                                         std::size_t threads_from) && {
    const unsigned kb = keys_.bits();
    if (form_ == form::wide) {
        radix_sort(wide_ends_, kb, [](const wide_entry& x) { return x.key(); });
        return linking::link(std::move(wide_ends_), linking::wide_words{}, keys_, place, trace, threads_from);
    }
    // The ends known to be in order already.
    std::size_t ascending = 1;
    if (form_ == form::compact) {
        const std::size_t size = compact_.size();
        ascending = detail::first_descent(compact_.data(), 1, size, linking::in_order_words::key);
        if (ascending == size)
            return linking::link_in_order(std::move(compact_), keys_, place, trace, threads_from);
        // Out of order: widened into narrow entries in the same storage,
        // grown to 8 bytes an end, which keeps their order.
        compact_.reserve(2 * size);
        narrow_ = std::move(compact_).template recast<narrow_entry>(size);
        widen(reinterpret_cast<std::uint32_t*>(narrow_.data()), size, bits_below(size), threads_from);
    } else {
        // The end number below the cell key: sorting by the key alone
        // keeps equal keys in end order. Each entry on its own, so halves
        // at once.
        const std::size_t size = narrow_.size();
        const unsigned end_bits = bits_below(size);
        narrow_entry* const entries = narrow_.data();
        const auto number_ends = [entries, end_bits](std::size_t from, std::size_t to) {
            for (std::size_t e = from; e < to; ++e) {
                const std::uint64_t bits = entries[e].bits() << end_bits | e;
                entries[e] = {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
            }
        };
        if (size >= threads_from)
            at_once([&] { number_ends(size / 2, size); }, [&] { number_ends(0, size / 2); });
        else
            number_ends(0, size);
    }
    const linking::narrow_words words{bits_below(narrow_.size())};
    radix_sort(narrow_, kb, [words](const narrow_entry& x) { return words.key(x); }, ascending);
    return linking::link(std::move(narrow_), words, keys_, place, trace, threads_from);
}

}  // namespace ferrow
