// ferrow: collecting the segment ends for the end cells.
#include "end_cells.h"

#include <algorithm>
#include <bit>

namespace ferrow {

static_assert(std::endian::native == std::endian::little, "the links are closed up over the entries' bytes");
static_assert(sizeof(end_builder::narrow_entry) == 8 && sizeof(end_builder::wide_entry) == 12);

namespace {

// Widens the entries [lo, hi) from the last down (see end_builder::widen).
void widen_down(std::uint32_t* words, std::size_t lo, std::size_t hi, unsigned end_bits) {
    for (std::size_t e = hi; e-- > lo;) {
        const std::uint64_t bits = std::uint64_t{words[e]} << end_bits | e;
        words[2 * e] = static_cast<std::uint32_t>(bits);
        words[2 * e + 1] = static_cast<std::uint32_t>(bits >> 32);
    }
}

}  // namespace

end_builder::form end_builder::form_of(const cell_keys& keys, std::int64_t k) {
    if (keys.bits() <= 32)
        return form::compact;
    const unsigned end_bits = bits_below(static_cast<std::uint64_t>(2 * std::clamp<std::int64_t>(k, 1, max_records)));
    return keys.bits() + end_bits > 64 ? form::wide : form::narrow;
}

end_builder::end_builder(const cell_keys& keys, std::int64_t k) : keys_(keys), form_(form_of(keys, k)) {}

void end_builder::widen(std::uint32_t* words, std::size_t size, unsigned end_bits, std::size_t threads_from) {
    std::size_t hi = size;
    if (size >= threads_from) {
        // Below a quarter of the threshold a range is not worth a thread.
        for (std::size_t lo = (hi + 1) / 2; lo < hi && hi - lo >= threads_from / 4; lo = (hi + 1) / 2) {
            const std::size_t mid = lo + (hi - lo) / 2;
            at_once([=] { widen_down(words, mid, hi, end_bits); }, [=] { widen_down(words, lo, mid, end_bits); });
            hi = lo;
        }
    }
    widen_down(words, 0, hi, end_bits);
}

}  // namespace ferrow
