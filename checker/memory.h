// ferrow: where the checker's large arrays live: blocks of whole huge pages,
// kept and reused from one phase to the next.
#pragma once

#include <cstddef>

namespace ferrow::memory {

// The size of a huge page: blocks begin at a multiple of it and their sizes
// are whole huge pages, so that the kernel can back all of a block with
// them. (A tail of small pages would save at most a huge page an array, and
// cost a fifth or more of the run in faults.) Arrays smaller than `large`
// come from operator new instead.
inline constexpr std::size_t huge_page = std::size_t{2} << 20;
inline constexpr std::size_t large = std::size_t{1} << 20;

// A block of at least `bytes` bytes that asks the kernel for transparent
// huge pages where it offers them on request. A block given back
// earlier is taken when one is large enough (its pages are then resident
// already, and hold what they held), or grown when none is. `bytes` is set
// to the block's whole size. Throws std::bad_alloc when the system refuses.
void* take(std::size_t& bytes);

// Grows block p of `size` bytes to at least `bytes` (set to the new size),
// keeping its contents: the kernel moves the pages, nothing is copied.
void* grow(void* p, std::size_t size, std::size_t& bytes);

// Appends the first `used` bytes of block `from` (of `from_size` bytes) to
// the first `at` bytes of block p (of `size` bytes), which grows as needed
// (`size` set to its new size); returns p, which may have moved. The pages
// of `from` move to follow p's, their bytes shifted within them, so that
// no page is touched that the two blocks did not hold already. Block `from`
// is gone afterwards. Time O(used).
void* append(void* p, std::size_t& size, std::size_t at, void* from, std::size_t from_size, std::size_t used);

// Gives the tail of block p of `size` bytes beyond its first `keep` bytes
// (rounded up to whole huge pages) back to be taken again; returns the size
// the block keeps.
std::size_t shrink(void* p, std::size_t size, std::size_t keep);

// Gives block p of `size` bytes back, to be taken again.
void give(void* p, std::size_t size) noexcept;

// Gives block p of `size` bytes back to the system, not to the pool: for a
// block none of whose pages was touched, which the pool, taking the
// smallest block large enough, would hand out before a larger one whose
// pages are resident, for fresh pages and a higher peak.
void drop(void* p, std::size_t size) noexcept;

// Returns every block given back to the system.
void trim() noexcept;

// Takes a block of at least `bytes` bytes, has every page of it faulted in
// and gives it back: the next array of about that size (or one that grows
// from it) then finds resident pages, and the kernel's clearing of fresh
// pages has run here, on a core that would otherwise have waited. Adds no
// fault and no page to the run when that array comes. Time that of
// clearing the block; nothing when the system refuses the memory.
void fault_in(std::size_t bytes) noexcept;

}  // namespace ferrow::memory
