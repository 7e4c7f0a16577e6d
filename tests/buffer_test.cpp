// Appending one array to another: the values, in order, whether the two
// live in the pool (pages moved) or on the heap (copied), at every kind of
// boundary between them. An empty array appended gives its block back to
// the system. A block faulted in ahead serves the next array of its size
// without a fault.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>

#include <cstdint>

#include "buffer.h"
#include "memory.h"

namespace {

struct triple {
    std::uint32_t a, b, c;  // 12 bytes: the boundary falls inside pages
};

// The value at place i of a counted array.
triple value(std::size_t i) {
    return {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i * 3), static_cast<std::uint32_t>(~i)};
}

ferrow::buffer<triple> counted(std::size_t from, std::size_t n) {
    ferrow::buffer<triple> v;
    for (std::size_t i = from; i < from + n; ++i)
        v.push_back(value(i));
    return v;
}

TEST(buffer, append_keeps_both_arrays_in_order) {
    constexpr std::size_t page = ferrow::memory::huge_page / sizeof(triple);
    const std::size_t sizes[] = {0, 1, 1000, page - 1, page, page + 1, 3 * page + 7, 5 * page};
    for (const std::size_t front : sizes)
        for (const std::size_t back : sizes) {
            ferrow::buffer<triple> v = counted(0, front);
            v.append(counted(front, back));
            ASSERT_EQ(v.size(), front + back) << front << " + " << back;
            for (std::size_t i = 0; i < front + back; ++i)
                ASSERT_EQ(v[i].a, i) << front << " + " << back << ", at " << i;
            for (std::size_t i = 0; i < front + back; ++i)
                ASSERT_TRUE(v[i].b == i * 3 && v[i].c == static_cast<std::uint32_t>(~i)) << front << " + " << back;
            // The array grows on after the pages it took.
            v.push_back({1, 2, 3});
            ASSERT_EQ(v.back().c, 3u);
        }
    ferrow::memory::trim();
}

// Two values pushed at once (as the end builder pushes a record's two
// ends) from each parity of size, across the heap's growth steps and into
// the pool: both land in order, and the array keeps growing for either
// kind of push after them.
TEST(buffer, pairs_pushed_at_once_grow_the_array) {
    constexpr std::size_t page = ferrow::memory::huge_page / sizeof(triple);
    const std::size_t starts[] = {0, 1, 15, 16, 17};
    for (const std::size_t singles : starts) {
        ferrow::buffer<triple> v = counted(0, singles);
        std::size_t n = singles;
        while (n < 3 * page) {
            v.push_back(value(n), value(n + 1));
            n += 2;
            if (n % 7 == 0)
                v.push_back(value(n++));
        }
        ASSERT_EQ(v.size(), n) << singles;
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_TRUE(v[i].a == i && v[i].b == i * 3 && v[i].c == static_cast<std::uint32_t>(~i))
                << singles << ", at " << i;
    }
    ferrow::memory::trim();
}

// The minor faults this process has taken so far.
long faults_so_far() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_minflt;
}

// An empty array of the pool, appended, leaves its block to the system,
// not to the pool, where the smallest block large enough would have
// served the next array with pages never touched, while a larger block
// whose pages are resident waited: the block's pages are no longer mapped.
TEST(buffer, an_empty_array_appended_gives_its_block_back) {
    for (const bool front_pooled : {false, true}) {
        ferrow::memory::trim();
        ferrow::buffer<triple> v = counted(0, front_pooled ? ferrow::memory::huge_page : 10);
        void* block = nullptr;
        {
            ferrow::buffer<triple> empty;
            empty.reserve(2 * ferrow::memory::huge_page / sizeof(triple));
            block = empty.data();
            v.append(std::move(empty));
        }
        unsigned char resident = 0;
        EXPECT_EQ(mincore(block, 4096, &resident), -1) << "front pooled " << front_pooled;
        EXPECT_EQ(errno, ENOMEM);
        ferrow::memory::trim();
    }
}

// After fault_in, an array of that size (not whole pages), or of a few
// pages less, is written without a single fault: it takes the block faulted
// in, whole. Without fault_in, the same array faults. A first round, not
// counted, touches the stack and the code the rounds take. Under the
// address sanitizer every byte written also writes its shadow, an eighth as
// many bytes in pages of their own, which fault however the array's pages
// came: the count says nothing there.
TEST(memory, faulted_in_pages_serve_the_next_array) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow pages fault";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's shadow pages fault";
#endif
#endif
    {
        ferrow::memory::fault_in(ferrow::memory::huge_page);
        ferrow::buffer<std::uint8_t> state;
        state.assign(ferrow::memory::huge_page, 1);
        EXPECT_GE(faults_so_far(), 0);
    }
    for (const std::size_t bytes : {ferrow::memory::huge_page * 3 + 12345, ferrow::memory::large + 8199}) {
        for (const std::size_t less : {std::size_t{0}, std::size_t{8192}}) {
            ferrow::memory::trim();
            ferrow::memory::fault_in(bytes);
            const long before = faults_so_far();
            {
                ferrow::buffer<std::uint8_t> state;
                state.assign(bytes - less, 1);
                EXPECT_EQ(faults_so_far() - before, 0) << bytes - less << " bytes after " << bytes << " faulted in";
            }
            ferrow::memory::trim();
        }
        const long before = faults_so_far();
        {
            ferrow::buffer<std::uint8_t> state;
            state.assign(bytes, 1);
            EXPECT_GT(faults_so_far() - before, 0) << "fresh pages fault";
        }
        ferrow::memory::trim();
    }
}

}  // namespace
