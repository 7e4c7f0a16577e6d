// ferrow: the end cells: the cells that carry segment ends, each linked to
// the other ends of its segments, and the builder that numbers and links
// them.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <variant>

#include "buffer.h"
#include "cell_keys.h"
#include "links.h"
#include "placement.h"
#include "radix_sort.h"
#include "segment.h"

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
        const bool first = (state_[u] & visited_bit) == 0;
        state_[u] |= visited_bit;
        return first;
    }

private:
    // A node's state byte, at its first slot: how many links it holds now,
    // that a node starts there, and its marks.
    static constexpr std::uint8_t count_mask = 7;
    static constexpr std::uint8_t head_bit = 8;
    static constexpr std::uint8_t occupied_bit = 16;
    static constexpr std::uint8_t visited_bit = 32;

    std::size_t count(node u) const { return state_[u] & count_mask; }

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

// The segment ends in placement order: end 2i is the start cell of record
// i, end 2i + 1 its far end, so the other end of end e is e ^ 1. Built,
// they become the end cells: sorted by cell (stably, so that a node's
// links keep placement order), numbered, and linked in the sorted entries'
// own storage, which then holds the links.
class end_builder {
public:
    // For the k records the header announces.
    end_builder(const cell_keys& keys, std::int64_t k);

    // Makes room for the ends of that many segments.
    void reserve(std::size_t segments) {
        if (wide_)
            wide_ends_.reserve(2 * segments);
        else
            narrow_.reserve(2 * segments);
    }

    // Adds the two ends of the next segment: inline, as the reading loop
    // calls it for every record.
    void add(const segment& s) {
        push({static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.col)});
        push({static_cast<std::uint32_t>(s.far_row), static_cast<std::uint32_t>(s.far_col)});
    }

    // Takes the ends of the segments `tail` was given, as if they followed
    // these: their end numbers move up by the ends held here.
    void append(end_builder&& tail) {
        if (!wide_) {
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
    // O(e * b / 11 + e log d) for e ends, b key bits and d runs down;
    // memory 5 bytes an end, 17 while building.
    template <class T>
    std::variant<end_cells, crowded_cell> build(const placement& place, T& trace) &&;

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
    void push(cell c) {
        const std::uint64_t key = keys_.row_major(c);
        if (wide_)
            wide_ends_.push_back({static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32),
                                  static_cast<std::uint32_t>(wide_ends_.size())});
        else
            narrow_.push_back({static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32)});
    }

    cell_keys keys_;
    // Whether cell keys and end numbers, as many as the header announces,
    // take more than 64 bits together.
    bool wide_;
    buffer<narrow_entry> narrow_;  // each end's cell key (shifted by the end bits when built), unless wide
    buffer<wide_entry> wide_ends_; // each end's cell key and number, when wide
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
    static std::uint32_t& spare(end_builder::narrow_entry& x) { return x.high; }
    static std::uint32_t& link(end_builder::narrow_entry& x) { return x.low; }
};

struct wide_words {
    static std::uint64_t key(const end_builder::wide_entry& x) { return x.key(); }
    static std::uint32_t end(const end_builder::wide_entry& x) { return x.end; }
    static std::uint32_t& spare(end_builder::wide_entry& x) { return x.key_low; }
    static std::uint32_t& link(end_builder::wide_entry& x) { return x.key_high; }
};

// Links the ends sorted by cell. Groups equal keys into nodes (the state
// bytes), then three passes over the entries turn them into links: each
// end's node goes to the spare word of the entry at the position of the
// end's number (positions and end numbers both run from 0 to size - 1);
// each entry reads the node of its end's other end (e ^ 1) there into its
// link word; last the link words close up into an array of nodes at the
// front of the storage. No array beyond the state bytes is needed.
template <class Entry, class Words, class T>
std::variant<end_cells, crowded_cell> link(buffer<Entry> sorted, const Words& w, const cell_keys& keys,
                                           const placement& place, T& trace) {
    const std::size_t size = sorted.size();
    trace.linking(size);
    buffer<std::uint8_t> state;
    state.assign(size, 0);
    placement::inner_cells inner_cells(place);
    for (std::size_t p = 0; p < size;) {
        const std::uint64_t k = w.key(sorted[p]);
        std::size_t q = p + 1;
        while (q < size && w.key(sorted[q]) == k)
            ++q;
        if (q - p > max_ends)
            return crowded_cell{keys.of_row_major(k), q - p};
        state[p] = end_cells::first_slot(q - p, inner_cells.has(keys.of_row_major(k)));
        for (std::size_t i = p; i < q; ++i)
            trace.link_end(static_cast<node>(p), i, w.end(sorted[i]));
        p = q;
    }
    node u = 0;
    for (std::size_t p = 0; p < size; ++p) {
        if (state[p] != 0)
            u = static_cast<node>(p);
        w.spare(sorted[w.end(sorted[p])]) = u;
    }
    for (std::size_t p = 0; p < size; ++p)
        w.link(sorted[p]) = w.spare(sorted[w.end(sorted[p]) ^ 1]);
    // The link of entry p lands on bytes of an entry at or before p, whose
    // link has been moved already.
    auto* const bytes = reinterpret_cast<unsigned char*>(sorted.data());
    for (std::size_t p = 0; p < size; ++p) {
        const node l = w.link(sorted[p]);
        std::memcpy(bytes + p * sizeof(node), &l, sizeof l);
    }
    return end_cells(std::move(sorted).template recast<node>(size), std::move(state));
}

}  // namespace linking

template <class T>
std::variant<end_cells, crowded_cell> end_builder::build(const placement& place, T& trace) && {
    const unsigned kb = keys_.bits();
    if (wide_) {
        radix_sort(wide_ends_, kb, [](const wide_entry& x) { return x.key(); });
        return linking::link(std::move(wide_ends_), linking::wide_words{}, keys_, place, trace);
    }
    // The end number below the cell key: sorting by the key alone keeps
    // equal keys in end order.
    const std::size_t size = narrow_.size();
    const linking::narrow_words words{bits_below(size)};
    for (std::size_t e = 0; e < size; ++e) {
        const std::uint64_t bits = narrow_[e].bits() << words.end_bits | e;
        narrow_[e] = {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
    }
    radix_sort(narrow_, kb, [words](const narrow_entry& x) { return words.key(x); });
    return linking::link(std::move(narrow_), words, keys_, place, trace);
}

}  // namespace ferrow
