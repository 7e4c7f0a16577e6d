// ferrow: the end cells: the cells that carry segment ends, each linked to
// the other ends of its segments.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "buffer.h"
#include "cell_keys.h"
#include "placement.h"
#include "segment.h"

namespace ferrow {

// A cell may carry at most this many segment ends.
inline constexpr unsigned max_ends = 5;

// The segment ends in placement order: end 2i is the start cell of record
// i, end 2i + 1 its far end, so the other end of end e is e ^ 1.
class end_list {
public:
    // For the k records the header announces.
    end_list(const cell_keys& keys, std::int64_t k);

    // Makes room for the ends of that many segments.
    void reserve(std::size_t segments) {
        if (wide_)
            wide_ends_.reserve(2 * segments);
        else
            narrow_.reserve(2 * segments);
    }

    // Adds the two ends of the next segment.
    void add(const segment& s);

private:
    friend class end_cells;

    // An end whose cell key is too wide to share 64 bits with the end's
    // number, in 12 bytes rather than 16: sorting moves every byte several
    // times.
    struct wide_end {
        std::uint32_t low, high, end;
        std::uint64_t key() const { return std::uint64_t{high} << 32 | low; }
    };

    void push(cell c);

    cell_keys keys_;
    // Whether cell keys and end numbers, as many as the header announces,
    // take more than 64 bits together.
    bool wide_;
    buffer<std::uint64_t> narrow_;  // the cell key of each end, unless wide
    buffer<wide_end> wide_ends_;    // each end's cell key and number, when wide
};

// A node is a cell that carries segment ends, named by its first slot: its
// links fill that slot and the ones after it, one slot per end on the cell,
// in placement order. Cells without ends have no links and no node.
using node = std::uint32_t;

// A cell that carries more than max_ends ends: the first one in row-major
// order and, when asked why, the record of each of its ends in placement
// order (a record with both ends there twice).
struct crowded_cell {
    cell at;
    std::vector<std::uint32_t> records;
};

// The end cells and their links, with the two marks of each node: occupied
// (an inner cell, or a forced end) and visited.
class end_cells {
public:
    // Numbers the end cells in row-major order, marks occupied those that
    // are inner cells of a placed segment, and links the two ends of every
    // segment. Objects with the first cell that carries more than max_ends
    // ends. When asked why, also keeps the segment end behind each link. Time O(e * b / 11 + e log d) for e ends, b key bits and d runs
    // down; memory 5 bytes an end, 17 while building.
    static std::variant<end_cells, crowded_cell> build(end_list ends, const placement& place, bool why);

    // The nodes in row-major order of their cells.
    class node_range;
    node_range nodes() const;

    // Nodes are numbers below this one; an array indexed by node has this
    // many entries.
    std::size_t node_bound() const { return state_.size(); }

    // The links u holds now, each the node of the other end of a segment.
    std::span<const node> links(node u) const { return {adj_.data() + u, count(u)}; }

    // Drops the first link of w to u; w's last link takes its place.
    void drop(node w, node u);

    bool occupied(node u) const { return (state_[u] & occupied_bit) != 0; }
    void occupy(node u) { state_[u] |= occupied_bit; }

    // Marks u visited; returns whether it was not visited before.
    bool visit(node u) {
        const bool first = (state_[u] & visited_bit) == 0;
        state_[u] |= visited_bit;
        return first;
    }

    // What only the explanation asks, kept when asked why: the segment end
    // that gave u its i-th link (its record is the end number / 2), and a
    // segment end that lies on u's cell, even when u holds no link any more.
    std::uint32_t end_of(node u, std::size_t i) const { return why_ends_[u + i]; }
    std::uint32_t end_at(node u) const { return why_ends_[u]; }

    // Clears every node's visited mark.
    void forget_visits() {
        for (std::uint8_t& s : state_)
            s = static_cast<std::uint8_t>(s & ~visited_bit);
    }

private:
    // A node's state byte, at its first slot: how many links it holds now,
    // that a node starts there, and its marks.
    static constexpr std::uint8_t count_mask = 7;
    static constexpr std::uint8_t head_bit = 8;
    static constexpr std::uint8_t occupied_bit = 16;
    static constexpr std::uint8_t visited_bit = 32;

    explicit end_cells(const cell_keys& keys) : keys_(keys) {}

    std::size_t count(node u) const { return state_[u] & count_mask; }

    // Where the 32-bit words that linking uses lie in a sorted entry of
    // `size` bytes (on this little-endian machine): the end number, under
    // `end_mask`; a word free once the cell key has been read; and the word
    // that takes the entry's link.
    struct entry_words {
        std::size_t size, end, spare, link;
        std::uint32_t end_mask;
    };

    template <class Entry, class Key, class End>
    std::variant<end_cells, crowded_cell> link(buffer<Entry> sorted, Key key, End end, entry_words w,
                                               const placement& place, bool why);

    cell_keys keys_;
    buffer<node> adj_;            // one slot per end, nodes in row-major order
    buffer<std::uint8_t> state_;  // one per slot, meaningful at a node's first
    buffer<std::uint32_t> why_ends_;   // when asked why: the end of each link
};

class end_cells::node_range {
public:
    class iterator {
    public:
        node operator*() const { return u_; }
        iterator& operator++() {
            do
                ++u_;
            while (u_ < state_.size() && (state_[u_] & head_bit) == 0);
            return *this;
        }
        bool operator==(const iterator& o) const { return u_ == o.u_; }

    private:
        friend class node_range;
        iterator(std::span<const std::uint8_t> state, node u) : state_(state), u_(u) {}
        std::span<const std::uint8_t> state_;
        node u_;
    };
    iterator begin() const { return {state_, 0}; }
    iterator end() const { return {state_, static_cast<node>(state_.size())}; }

private:
    friend class end_cells;
    explicit node_range(std::span<const std::uint8_t> state) : state_(state) {}
    std::span<const std::uint8_t> state_;
};

inline end_cells::node_range end_cells::nodes() const { return node_range(state_); }

}  // namespace ferrow
