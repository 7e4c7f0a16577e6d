// ferrow-explain: the forced ends for the picture.
#include "forcing_chains.h"

#include <algorithm>

namespace ferrow::explain {

buffer<cell> forcing_chains::forced_cells(const link_ends& ends, const record_log& records) const {
    buffer<cell> out;
    // forced() counts every call, a repeat on the same node too, so the slot count caps the room.
    out.reserve(std::min<std::uint64_t>(count_, by_.size()));
    // With no end forced, by_ is still empty and the result is too.
    for (std::size_t u = 0; u < by_.size(); ++u)
        if (by_[u] != no_parent)
            out.push_back(ends.cell_of(records, static_cast<node>(u)));
    return out;
}

}  // namespace ferrow::explain
