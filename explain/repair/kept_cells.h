// ferrow-explain: the end cells of the records --all keeps, as ferrow's
// phases link them, with the record behind each link and the kept record
// each cell is an inner cell of.
#pragma once

#include <cstddef>
#include <cstdint>

#include "buffer.h"
#include "cell_keys.h"
#include "record_log.h"
#include "segment.h"
#include "trace.h"

namespace ferrow::explain::greedy {

// No node, no record.
inline constexpr std::uint32_t none = ~std::uint32_t{0};

inline cell start_of(const segment& s) { return {static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.col)}; }
inline cell far_of(const segment& s) { return {static_cast<std::uint32_t>(s.far_row), static_cast<std::uint32_t>(s.far_col)}; }

// An empty array with room for n values, taken from a block of the pool
// whose pages beyond them go back to it: a block larger than needed is not
// kept whole by the array.
template <class T>
buffer<T> carved(std::size_t n) {
    buffer<std::uint8_t> bytes;
    bytes.reserve(n * sizeof(T));
    buffer<T> out = std::move(bytes).template recast<T>(n);
    out.clear();
    return out;
}

// The end cells of the records not taken out, numbered in row-major order,
// each with its links in placement order: the record, and through it the
// other end's node. A node's cell is not kept but read off the record of
// its first link, one bit telling which end it is; the other end of a link
// is the node its record's two ends xor to, less this one. 4 bytes a slot,
// 4 a record and 5 a node and a bit, and the owners' runs down: a cell,
// the other node kept a link apart and a whole first slot would cost 15
// bytes a node more.
struct graph {
    cell_keys keys{1, 1};
    const record_log* records = nullptr;
    std::size_t count = 0;              // nodes
    // Per node its first slot, one more at the end: a group of 32 nodes
    // keeps its first node's, each node its own past it, in a byte (32
    // nodes hold at most 160 slots, as a node holds at most max_ends).
    buffer<std::uint32_t> group_first;
    buffer<std::uint8_t> past;
    buffer<std::uint64_t> far;          // a bit per node: its cell is its first link's far end, not its start
    buffer<std::uint32_t> record;       // per slot
    buffer<std::uint32_t> ends_xor;     // per record kept: its two ends' nodes, xor-ed
    buffer<std::uint32_t> owner;        // per node: the kept record it is an inner cell of, or none
    buffer<std::uint64_t> down_owned;   // record << 32 | node for each node on a kept run down, by record

    std::size_t nodes() const { return count; }
    std::uint32_t first(std::size_t v) const { return group_first[v / group] + past[v]; }
    // Node v starts at slot p: told for each node in turn, then for one
    // past the last, with the slots in all.
    void add_first(std::uint32_t p) {
        if (past.size() % group == 0)
            group_first.push_back(p);
        past.push_back(static_cast<std::uint8_t>(p - group_first.back()));
    }
    static constexpr std::size_t group = 32;
    cell cell_of(std::size_t v) const {
        const segment s = locate(records->at(record[first(v)]));
        return (far[v / 64] >> (v % 64) & 1) != 0 ? far_of(s) : start_of(s);
    }
    // The node at the other end of slot p, a slot of v.
    std::uint32_t other(std::size_t p, std::uint32_t v) const { return ends_xor[record[p]] ^ v; }
    // The first node whose cell is at `key` or after in row-major order:
    // a binary search, each step reading a record. Time O(log n).
    std::size_t first_at(std::uint64_t key) const {
        std::size_t lo = 0, hi = count;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (keys.row_major(cell_of(mid)) < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
};

// Hears, as ferrow's phases link the end cells of the records left, the
// end behind each slot and where each node starts: when those records then
// fail, the repair's graph is read off them instead of sorting and linking
// the ends again. 4 bytes and a bit a slot.
struct slot_trace : no_trace {
    buffer<std::uint32_t> ends;   // per slot, its end: 2j or 2j + 1 for the j-th record left
    buffer<std::uint64_t> heads;  // a bit per slot, set where a node starts

    void room(std::size_t slots) {
        ends.resize(slots);
        heads.assign(slots / 64 + 1, 0);
    }
    void link_end(node u, std::size_t slot, std::uint64_t e) {
        ends[slot] = static_cast<std::uint32_t>(e);
        if (slot == u)
            heads[slot / 64] |= std::uint64_t{1} << (slot % 64);
    }
    bool head(std::size_t slot) const { return (heads[slot / 64] >> (slot % 64) & 1) != 0; }
};

// What ferrow's own phases say of the records not taken out, once they are
// placed apart: whether they pass, or which rule of rule 2 and 3 objects
// first.
enum class verdict_left { passes, crowded, fails };

// ferrow's phases on the records not taken out, placed apart; `slots` hears
// the end cells as they are linked, and `keys` gets their cells' keys.
// Time and memory those of ferrow, and `slots`.
verdict_left check_left(const record_log& records, const buffer<std::uint8_t>& out, slot_trace& slots, cell_keys& keys);

// The end cells of the records left, as ferrow's phases numbered and linked
// them (heard by t, whose ends become g's records), and which of them are
// inner cells of a kept record. Time O(k + n * b / 11) for k records, n
// nodes and b key bits; memory that of the graph.
void graph_from_slots(const record_log& records, const buffer<std::uint8_t>& out, slot_trace& t, const cell_keys& keys,
                      graph& g);

}  // namespace ferrow::explain::greedy
