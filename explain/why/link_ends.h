// ferrow-explain: the segment end behind each link of the end cells, which
// the checker does not keep: heard from the builder, kept in step as links
// are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "buffer.h"
#include "cell_keys.h"
#include "end_cells.h"
#include "explanation.h"
#include "record_log.h"

namespace ferrow::explain {

// One end per slot of the end cells: 4 bytes a slot.
class link_ends {
public:
    // The end cells' builder gave node u the link in `slot` for end e; slots
    // come in order.
    void add(node u, std::size_t slot, std::uint64_t e) {
        ends_.push_back(static_cast<std::uint32_t>(e));
        if (slot == u)
            ++nodes_;
    }

    // Room for that many slots (address space until the slots are filled).
    void reserve(std::size_t slots) { ends_.reserve(slots); }

    // w's link in slot `last` moved to slot `j`.
    void move(node w, std::size_t j, std::size_t last) { ends_[w + j] = ends_[w + last]; }

    // The segment end that gave u its i-th link, of those it holds now.
    std::uint32_t end(node u, std::size_t i) const { return ends_[u + i]; }

    // The record of u's i-th link.
    std::size_t record(node u, std::size_t i) const { return end(u, i) / 2; }

    // The cell of node u: that of an end that lies on it, even when u holds
    // no link any more.
    cell cell_of(const record_log& records, node u) const { return cell_of_end(records, ends_[u]); }

    // The slots, and the nodes, the builder made.
    std::size_t slots() const { return ends_.size(); }
    std::uint64_t nodes() const { return nodes_; }

private:
    buffer<std::uint32_t> ends_;
    std::uint64_t nodes_ = 0;
};

// The end cells with the record and the cell of each link, as the
// explanation heard them linked: a view of links (links.h).
struct linked_ends {
    const end_cells& cells;
    const link_ends& ends;
    const record_log& records;

    std::span<const node> links(node u) const { return cells.links(u); }
    std::size_t record(node u, std::size_t i) const { return ends.record(u, i); }
    cell cell_of(node u) const { return ends.cell_of(records, u); }
};

}  // namespace ferrow::explain
