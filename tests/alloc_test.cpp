// ferrow when memory runs out. Its arrays come from operator new when small
// and from the kernel (mmap, grown by mremap, advised by madvise) when
// large; this program replaces all four. One of them at a time is made to
// fail at a chosen call, for every call that a run makes, one after another,
// in two ways: that call and every one after it fail (memory is gone), or
// that one alone fails (a passing shortage). Each run must give its full
// answer or status 2 and "out of memory", and never crash or leak. Where the
// kernel offers no huge pages (madvise says EINVAL), every run must give its
// full answer.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "examples.h"
#include "ferrow.h"
#include "outcome.h"

namespace {

// The calls that can be made to fail.
enum class call { new_, mmap, mremap, madvise };

// How calls of one kind fail: from the call numbered `at` (from 0) on, or
// that one alone, with error `error`; the calls are counted in `made`.
struct failing {
    long at = -1;  // -1: none fails
    bool once = false;
    int error = ENOMEM;
    long made = 0;

    // Counts a call; whether it is to fail.
    bool fails() {
        const long n = made++;
        return at >= 0 && (n == at || (!once && n > at));
    }
};

failing plans[4];

failing& plan(call c) { return plans[static_cast<int>(c)]; }

}  // namespace

void* operator new(std::size_t size) {
    if (plan(call::new_).fails())
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

extern "C" void* mmap(void* addr, std::size_t len, int prot, int flags, int fd, off_t off) noexcept {
    if (plan(call::mmap).fails()) {
        errno = plan(call::mmap).error;
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(syscall(SYS_mmap, addr, len, prot, flags, fd, off));
}

extern "C" void* mremap(void* old, std::size_t old_len, std::size_t new_len, int flags, ...) noexcept {
    void* target = nullptr;
    if (flags & MREMAP_FIXED) {
        std::va_list args;
        va_start(args, flags);
        target = va_arg(args, void*);
        va_end(args);
    }
    if (plan(call::mremap).fails()) {
        errno = plan(call::mremap).error;
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(syscall(SYS_mremap, old, old_len, new_len, flags, target));
}

extern "C" int madvise(void* addr, std::size_t len, int advice) noexcept {
    if (plan(call::madvise).fails()) {
        errno = plan(call::madvise).error;
        return -1;
    }
    return static_cast<int>(syscall(SYS_madvise, addr, len, advice));
}

namespace {

const ferrow::outcome out_of_memory{ferrow::exit_system, false, "out of memory"};

// A run with calls of kind c failing from `at` on, or that one alone.
ferrow::outcome run_with(const std::string& input, call c, long at, bool once, int error = ENOMEM) {
    std::stringbuf in{input};
    for (failing& f : plans)
        f = {};
    plan(c) = {at, once, error, 0};
    ferrow::outcome o = ferrow::solve(in);
    plan(c).at = -1;
    return o;
}

// Fails each call of kind c that a run of input makes, in both ways; every
// run must give the full answer or run out of memory, and when memory is
// gone for good, some must run out. (A single failure may always be made
// good: a failed reservation only means that an array grows as it fills.)
void every_call_fails(const std::string& input, call c, const char* what) {
    const ferrow::outcome full = run_with(input, c, -1, false);
    const long needed = plan(c).made;
    ASSERT_GT(needed, 0) << what << " is never called";
    for (const bool once : {false, true}) {
        int failures = 0;
        for (long at = 0; at < needed; ++at) {
            const ferrow::outcome o = run_with(input, c, at, once);
            EXPECT_TRUE(o == full || o == out_of_memory)
                << input.substr(0, 200) << "\n" << what << " call " << at << (once ? " alone" : " on")
                << " failed: " << o;
            failures += o == out_of_memory ? 1 : 0;
        }
        if (!once) {
            EXPECT_GT(failures, 0) << what;
        }
    }
}

// An instance with enough records for its arrays to come from the kernel:
// rows of segments of length 3 end to end, bottom row first and right to
// left, so that sorting needs room of its own, and the pool hands a block on
// and grows it (the ends take more than the runs); and, when `clash` is set,
// a record at the end that retraces an earlier one.
std::string large_instance(bool clash) {
    std::ostringstream out;
    const int rows = 300, per_row = 500;
    out << rows << ' ' << 2 * per_row + 1 << ' ' << rows * per_row + (clash ? 1 : 0) << '\n';
    for (int r = rows; r >= 1; --r)
        for (int i = per_row - 1; i >= 0; --i)
            out << r << ' ' << 2 * i + 1 << " 3 R\n";
    if (clash)
        out << "1 3 3 L\n";
    return out.str();
}

TEST(memory, every_failed_allocation_is_reported) {
    const std::string inputs[] = {
        example("typical"),                                    // Yes, through every phase
        "9 9 5 5 1 9 R 1 5 9 D 2 2 3 r 8 8 -2 L 4 4 0 x",     // No
        "2147483647 2147483647 4 1 1 5 R 7 7 9 D 3 9 2 L 9 3 3 U",  // wide keys
        "3 3 2\n1 1 2 R\n1 1 9 L",                             // bad input
    };
    for (const std::string& input : inputs)
        every_call_fails(input, call::new_, "operator new");
}

TEST(memory, every_failed_call_for_pages_is_reported) {
    const std::string yes = large_instance(false);
    every_call_fails(yes, call::mmap, "mmap");
    every_call_fails(yes, call::mremap, "mremap");
    every_call_fails(yes, call::madvise, "madvise");
    // The clash ends the run before any array needs to grow.
    const std::string no = large_instance(true);
    every_call_fails(no, call::mmap, "mmap");
    every_call_fails(no, call::madvise, "madvise");
}

TEST(memory, no_huge_pages_to_be_had) {
    for (const bool clash : {false, true}) {
        const std::string input = large_instance(clash);
        const ferrow::outcome full = run_with(input, call::madvise, -1, false);
        EXPECT_EQ(full.status, ferrow::exit_verdict);
        EXPECT_EQ(full.verdict, !clash);
        EXPECT_GT(plan(call::madvise).made, 0);
        EXPECT_EQ(run_with(input, call::madvise, 0, false, EINVAL), full);
    }
}

}  // namespace
