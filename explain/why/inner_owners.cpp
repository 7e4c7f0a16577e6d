// ferrow-explain: looking up the owner of an inner cell among the runs.
#include "inner_owners.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace ferrow::explain {

namespace {

// The last run that starts at or before pos on the line must reach it.
std::optional<std::size_t> owner_on(const buffer<owned_run>& runs, std::uint32_t line, std::uint32_t pos) {
    const auto it = std::upper_bound(runs.begin(), runs.end(), std::pair{line, pos},
                                     [](std::pair<std::uint32_t, std::uint32_t> v, const owned_run& r) {
                                         return v.first != r.line ? v.first < r.line : v.second < r.lo;
                                     });
    if (it == runs.begin())
        return std::nullopt;
    const owned_run& r = *std::prev(it);
    if (r.line == line && r.lo <= pos && pos <= r.hi)
        return r.record;
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> inner_owners::of(cell c) const {
    if (auto r = owner_on(runs_.across, c.row, c.col))
        return r;
    return owner_on(runs_.down, c.col, c.row);
}

}  // namespace ferrow::explain
