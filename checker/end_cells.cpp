// ferrow: collecting the segment ends for the end cells.
#include "end_cells.h"

#include <algorithm>
#include <bit>

namespace ferrow {

static_assert(std::endian::native == std::endian::little, "the links are closed up over the entries' bytes");
static_assert(sizeof(end_builder::narrow_entry) == 8 && sizeof(end_builder::wide_entry) == 12);

end_builder::end_builder(const cell_keys& keys, std::int64_t k)
    : keys_(keys),
      wide_(keys.bits() + bits_below(static_cast<std::uint64_t>(2 * std::clamp<std::int64_t>(k, 1, max_records))) > 64) {}

void end_builder::push(cell c) {
    const std::uint64_t key = keys_.row_major(c);
    if (wide_)
        wide_ends_.push_back({static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32),
                              static_cast<std::uint32_t>(wide_ends_.size())});
    else
        narrow_.push_back({static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32)});
}

void end_builder::add(const segment& s) {
    push({static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.col)});
    push({static_cast<std::uint32_t>(s.far_row), static_cast<std::uint32_t>(s.far_col)});
}

}  // namespace ferrow
