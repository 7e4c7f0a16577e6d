// ferrow-explain: the order of one walk along the records of a balance
// witness's part, taking each record once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "buffer.h"

namespace ferrow::explain {

// The two cells a record joins, as the part numbers its cells, from 0 (the
// same cell twice for a record that stays on its start cell).
struct record_ends {
    std::uint32_t first, second;
};

// The records of a part in the order of one walk along them that takes each
// once, as positions in the part's list: `ends[i]` holds the two cells that
// record i of the list joins, each below `cells`. A part of two loops
// joined has at most two cells met by an odd number of records, so such a
// walk exists: it starts at the first of those (by the list's order), or
// at the first record's first cell when there is none. Records the walk
// cannot reach, in a part that is not joined, follow in the list's order.
// The walk depends on which records share a cell, not on how the cells
// are numbered.
// Hierholzer's walk over each cell's records, gathered by counting: time
// O(r + cells) for the r records; memory 9 bytes a record and 8 a cell
// besides the walk, whose 4 bytes a record also hold the walk's stack.
buffer<std::uint32_t> walk_along(std::span<const record_ends> ends, std::size_t cells);

}  // namespace ferrow::explain
