// ferrow: the block pool. Blocks are mappings of their own, so that any of
// them can grow, split or go back to the system alone. The pool keeps at
// most a few dozen free blocks; one run of the checker has fewer large
// arrays than that.
#include "memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace ferrow::memory {

namespace {

struct block {
    void* at;
    std::size_t size;
};

constexpr std::size_t most_free = 32;

struct pool {
    std::mutex lock;
    block free[most_free];
    std::size_t count = 0;
};

pool& the_pool() {
    static pool p;
    return p;
}

std::size_t whole_pages(std::size_t bytes) {
    if (bytes > SIZE_MAX - huge_page)
        throw std::bad_alloc();
    return (bytes + huge_page - 1) / huge_page * huge_page;
}

// Asks for huge pages on [p, p + size). Where the kernel does not offer
// them (EINVAL), the block makes do with small ones; any other refusal means
// it could not keep its promise of memory.
void advise(void* p, std::size_t size) {
    if (madvise(p, size, MADV_HUGEPAGE) != 0 && errno != EINVAL)
        throw std::bad_alloc();
}

// A fresh mapping of `size` bytes at a huge page's boundary: a huge page
// more is mapped, and what lies outside the boundary is cut away.
void* map(std::size_t size) {
    void* p = mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + huge_page - 1) / huge_page * huge_page;
    if (aligned > start)
        munmap(p, aligned - start);
    if (const std::size_t tail = start + size + huge_page - (aligned + size); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    return reinterpret_cast<void*>(aligned);
}

void unmap(block b) noexcept { munmap(b.at, b.size); }

// Removes free block i from the pool and returns it.
block take_free(pool& p, std::size_t i) {
    const block b = p.free[i];
    p.free[i] = p.free[--p.count];
    return b;
}

void keep(pool& p, block b) noexcept {
    if (p.count == most_free) {
        // Full: the smallest of the pool and b goes back to the system.
        auto smallest = std::min_element(p.free, p.free + p.count, [](block x, block y) { return x.size < y.size; });
        if (smallest->size < b.size)
            std::swap(*smallest, b);
        unmap(b);
        return;
    }
    p.free[p.count++] = b;
}

// mremap(2). The kernel orders it with every other change to the address
// space: a range that one thread's block moved out of is grown into by
// another thread's block only after.
void* remap(void* p, std::size_t size, std::size_t new_size, int flags, void* target = nullptr) {
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer sees no mremap: this order, told as a lock, keeps it
    // from taking two blocks at one address for one.
    static int address_space;
    __tsan_release(&address_space);
    void* q = mremap(p, size, new_size, flags, target);
    __tsan_acquire(&address_space);
    return q;
#else
    return mremap(p, size, new_size, flags, target);
#endif
}

// Grows block b to `size` bytes: in place when the addresses after it are
// free, otherwise moved onto a fresh mapping at a huge page's boundary. Either
// way the block keeps its request for huge pages, and on failure it stays
// as it was.
// Moves block b onto `target` a huge page at a time: a block that took
// pages from another (append) spans several mappings, which mremap(2) moves
// only one at a time; each huge page lies within one. On failure, the pages
// moved go back and the block stays as it was.
bool move_by_pages(block b, void* target) {
    auto* const from = static_cast<char*>(b.at);
    auto* const to = static_cast<char*>(target);
    for (std::size_t off = 0; off < b.size; off += huge_page) {
        if (remap(from + off, huge_page, huge_page, MREMAP_MAYMOVE | MREMAP_FIXED, to + off) != MAP_FAILED)
            continue;
        while (off > 0) {
            off -= huge_page;
            remap(to + off, huge_page, huge_page, MREMAP_MAYMOVE | MREMAP_FIXED, from + off);
        }
        return false;
    }
    return true;
}

void* enlarge(block b, std::size_t size) {
    void* p = remap(b.at, b.size, size, 0);
    if (p == MAP_FAILED) {
        void* target = map(size);
        // The room beyond the pages moved asks for huge pages too.
        try {
            advise(target, size);
        } catch (const std::bad_alloc&) {
            munmap(target, size);
            throw;
        }
        p = remap(b.at, b.size, size, MREMAP_MAYMOVE | MREMAP_FIXED, target);
        if (p == MAP_FAILED && !move_by_pages(b, target)) {
            munmap(target, size);
            throw std::bad_alloc();
        }
        p = target;
    }
    return p;
}

}  // namespace

void* take(std::size_t& bytes) {
    const std::size_t size = whole_pages(bytes);
    pool& p = the_pool();
    std::unique_lock hold(p.lock);
    // The smallest free block that is large enough; failing that, the
    // largest, grown: either way pages that were touched before serve again.
    std::size_t best = p.count, largest = p.count;
    for (std::size_t i = 0; i < p.count; ++i) {
        if (p.free[i].size >= size && (best == p.count || p.free[i].size < p.free[best].size))
            best = i;
        if (largest == p.count || p.free[i].size > p.free[largest].size)
            largest = i;
    }
    if (best < p.count) {
        const block b = take_free(p, best);
        bytes = b.size;
        return b.at;
    }
    if (largest < p.count) {
        const block b = take_free(p, largest);
        hold.unlock();
        try {
            void* at = enlarge(b, size);
            bytes = size;
            return at;
        } catch (const std::bad_alloc&) {
            give(b.at, b.size);
            throw;
        }
    }
    hold.unlock();
    void* at = map(size);
    try {
        advise(at, size);
    } catch (const std::bad_alloc&) {
        munmap(at, size);
        throw;
    }
    bytes = size;
    return at;
}

void* grow(void* p, std::size_t size, std::size_t& bytes) {
    const std::size_t wanted = whole_pages(bytes);
    if (wanted <= size) {
        bytes = size;
        return p;
    }
    void* at = enlarge({p, size}, wanted);
    bytes = wanted;
    return at;
}

void* append(void* p, std::size_t& size, std::size_t at, void* from, std::size_t from_size, std::size_t used) {
    std::size_t bytes = at + used;
    auto* const dst = static_cast<char*>(grow(p, size, bytes));
    size = bytes;
    auto* const src = static_cast<char*>(from);
    // The room left in p's last page takes the first `lag` bytes; then each
    // page t of `from` moves to stand as page t after p's own, and its bytes
    // move down by `lag` within it, the next page's first `lag` bytes
    // closing the gap at its end. A page that cannot be moved is copied
    // from, and so are those after it, so that what stays of `from` is one
    // stretch.
    const std::size_t first = whole_pages(at), lag = std::min(first - at, used);
    std::memcpy(dst + at, src, lag);
    bool moving = true;
    std::size_t t = 0;
    for (; t * huge_page + lag < used; ++t) {
        char* const page = dst + first + t * huge_page;
        char* const old = src + t * huge_page;
        moving = moving && remap(old, huge_page, huge_page, MREMAP_MAYMOVE | MREMAP_FIXED, page) != MAP_FAILED;
        const std::size_t n = std::min(huge_page, used - (t * huge_page + lag));
        std::memmove(page, (moving ? page : old) + lag, std::min(n, huge_page - lag));
        if (n > huge_page - lag)
            std::memcpy(page + huge_page - lag, old + huge_page, n - (huge_page - lag));
        if (!moving)
            break;
    }
    if (!moving) {
        // Page t was copied from, not moved: the rest is copied.
        const std::size_t done = (t + 1) * huge_page + lag;
        if (done < used)
            std::memcpy(dst + first + (t + 1) * huge_page, src + done, used - done);
    }
    // What stays of `from` holds no byte still wanted: it goes back to the
    // system, so that the two arrays joined hold no more pages than one
    // array of them all would.
    if (const std::size_t kept = t * huge_page; kept < from_size)
        munmap(src + kept, from_size - kept);
    return dst;
}

std::size_t shrink(void* p, std::size_t size, std::size_t keep_bytes) {
    const std::size_t kept = std::max(whole_pages(keep_bytes), huge_page);
    if (kept >= size)
        return size;
    give(static_cast<char*>(p) + kept, size - kept);
    return kept;
}

void give(void* p, std::size_t size) noexcept {
    pool& pl = the_pool();
    const std::lock_guard hold(pl.lock);
    keep(pl, {p, size});
}

void drop(void* p, std::size_t size) noexcept { unmap({p, size}); }

void trim() noexcept {
    pool& p = the_pool();
    const std::lock_guard hold(p.lock);
    for (std::size_t i = 0; i < p.count; ++i)
        unmap(p.free[i]);
    p.count = 0;
}

void fault_in(std::size_t bytes) noexcept {
    std::size_t size = bytes;
    void* p = nullptr;
    try {
        p = take(size);
    } catch (const std::bad_alloc&) {
        return;
    }
    // One call faults the whole block in, in huge pages where they are
    // offered; a kernel without MADV_POPULATE_WRITE (before 5.14) has each
    // small page written once instead.
    if (madvise(p, size, MADV_POPULATE_WRITE) != 0) {
        auto* const bytes_at = static_cast<volatile unsigned char*>(p);
        for (std::size_t at = 0; at < size; at += 4096)
            bytes_at[at] = 0;
    }
    give(p, size);
}

}  // namespace ferrow::memory
