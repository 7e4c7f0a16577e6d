// ferrow-explain: the order of one walk along the records of a balance
// witness's part, taking each record once.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "buffer.h"
#include "cell_keys.h"

namespace ferrow::explain {

// The records of a part in the order of one walk along them that takes each
// once, as positions in the part's list: `ends[i]` holds the two cells that
// record i of the list joins (the same cell twice for a record that stays
// on its start cell). A part of two loops joined has at most two cells met
// by an odd number of records, so such a walk exists: it starts at the
// first of those (by the list's order), or at the first record's first
// cell when there is none. Records the walk cannot reach, in a part that
// is not joined, follow in the list's order.
// Hierholzer's walk: time O(r log r) for the sort of the r records' cells,
// the walk itself O(r); memory O(r).
buffer<std::uint32_t> walk_along(std::span<const std::pair<cell, cell>> ends);

}  // namespace ferrow::explain
