// ferrow when memory runs out: an allocator that fails after a set number
// of allocations is put under every allocation that a run makes, one after
// another. Each run must give its full answer or status 2 and
// "out of memory", and never crash or leak.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "ferrow.h"

namespace {

long budget = -1;  // allocations left before the next one fails; -1: no limit
long made = 0;     // allocations made while counting

}  // namespace

void* operator new(std::size_t size) {
    if (budget == 0)
        throw std::bad_alloc();
    if (budget > 0)
        --budget;
    ++made;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

ferrow::outcome run_with(const std::string& input, long allowed) {
    std::stringbuf in{input};
    budget = allowed;
    ferrow::outcome o = ferrow::solve(in);
    budget = -1;
    return o;
}

TEST(memory, every_failed_allocation_is_reported) {
    const std::string inputs[] = {
        "2 4 3\n2 1 3 R\n2 2 2 U\n1 2 2 R\n",                  // Yes, through every phase
        "9 9 5 5 1 9 R 1 5 9 D 2 2 3 r 8 8 -2 L 4 4 0 x",     // No
        "2147483647 2147483647 4 1 1 5 R 7 7 9 D 3 9 2 L 9 3 3 U",  // wide keys
        "3 3 2\n1 1 2 R\n1 1 9 L",                             // bad input
    };
    for (const std::string& input : inputs) {
        made = 0;
        const ferrow::outcome full = run_with(input, -1);
        const long needed = made;
        ASSERT_GT(needed, 0);
        int failures = 0;
        for (long allowed = 0; allowed < needed; ++allowed) {
            const ferrow::outcome o = run_with(input, allowed);
            if (o.status == 2) {
                EXPECT_EQ(o.message, "out of memory") << input << "\nallowed " << allowed;
                ++failures;
            } else {
                EXPECT_EQ(o.status, full.status) << input << "\nallowed " << allowed;
                EXPECT_EQ(o.verdict, full.verdict) << input << "\nallowed " << allowed;
                EXPECT_EQ(o.message, full.message) << input << "\nallowed " << allowed;
            }
        }
        EXPECT_GT(failures, 0) << input;
    }
}

}  // namespace
