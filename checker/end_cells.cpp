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

}  // namespace ferrow
