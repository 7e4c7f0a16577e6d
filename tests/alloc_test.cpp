// ferrow when memory runs out: an allocator that fails at a chosen
// allocation is put under every allocation that a run makes, one after
// another, in two ways: that allocation and every one after it fail (memory
// is gone), or that one alone fails (a passing shortage). Each run must give
// its full answer or status 2 and "out of memory", and never crash or leak.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "ferrow.h"
#include "outcome.h"

namespace {

long fail_at = -1;   // the allocation, counted from 0, that fails first; -1: none
bool fail_once = false;  // whether only that one fails
long made = 0;       // allocations asked for since the count began

}  // namespace

void* operator new(std::size_t size) {
    const long n = made++;
    if (fail_at >= 0 && (n == fail_at || (!fail_once && n > fail_at)))
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

ferrow::outcome run_with(const std::string& input, long at, bool once) {
    std::stringbuf in{input};
    made = 0;
    fail_at = at;
    fail_once = once;
    ferrow::outcome o = ferrow::solve(in);
    fail_at = -1;
    return o;
}

TEST(memory, every_failed_allocation_is_reported) {
    const std::string inputs[] = {
        "2 4 3\n2 1 3 R\n2 2 2 U\n1 2 2 R\n",                  // Yes, through every phase
        "9 9 5 5 1 9 R 1 5 9 D 2 2 3 r 8 8 -2 L 4 4 0 x",     // No
        "2147483647 2147483647 4 1 1 5 R 7 7 9 D 3 9 2 L 9 3 3 U",  // wide keys
        "3 3 2\n1 1 2 R\n1 1 9 L",                             // bad input
    };
    const ferrow::outcome out_of_memory{ferrow::exit_system, false, "out of memory"};
    for (const std::string& input : inputs) {
        const ferrow::outcome full = run_with(input, -1, false);
        const long needed = made;
        ASSERT_GT(needed, 0);
        for (const bool once : {false, true}) {
            int failures = 0;
            for (long at = 0; at < needed; ++at) {
                const ferrow::outcome o = run_with(input, at, once);
                EXPECT_TRUE(o == full || o == out_of_memory)
                    << input << "\nallocation " << at << (once ? " alone" : " on") << " failed: " << o;
                failures += o == out_of_memory ? 1 : 0;
            }
            EXPECT_GT(failures, 0) << input;
        }
    }
}

}  // namespace
