// ferrow: classifying bytes, in plain C++ and with SSE2 and AVX2. SSE2 is
// part of every x86-64 processor; AVX2 is compiled for its own functions
// alone and taken only where the processor reports it.
#include "classify.h"

#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ferrow::classify {

namespace {

void portable(const char* p, std::size_t n, chunk* out, std::uint32_t* lines) {
    std::uint32_t feeds = 0;
    lines[0] = 0;
    for (std::size_t c = 0; c < n; ++c, p += width) {
        std::uint64_t space = 0, digit = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const auto b = static_cast<unsigned char>(p[i]);
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (b == ' ' || (b >= '\t' && b <= '\r'))
                space |= bit;
            if (b >= '0' && b <= '9')
                digit |= bit;
            feeds += b == '\n' ? 1 : 0;
        }
        out[c] = {space, digit};
        lines[c + 1] = feeds;
    }
}

#if defined(__x86_64__)

// A byte b lies in [from, from + span] when b - from, wrapped to 8 bits,
// is its own minimum with span: SSE2 compares only signed bytes.
__m128i within(__m128i x, char from, char span) {
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(from));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(span)), d);
}

void sse2(const char* p, std::size_t n, chunk* out, std::uint32_t* lines) {
    std::uint32_t feeds = 0;
    lines[0] = 0;
    const __m128i blank = _mm_set1_epi8(' '), feed = _mm_set1_epi8('\n');
    for (std::size_t c = 0; c < n; ++c, p += width) {
        std::uint64_t space = 0, digit = 0, nl = 0;
        for (unsigned q = 0; q < 4; ++q) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
            const __m128i s = _mm_or_si128(_mm_cmpeq_epi8(x, blank), within(x, '\t', '\r' - '\t'));
            const unsigned shift = 16 * q;
            space |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(s))} << shift;
            digit |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(within(x, '0', 9)))} << shift;
            nl |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, feed)))} << shift;
        }
        out[c] = {space, digit};
        feeds += static_cast<std::uint32_t>(std::popcount(nl));
        lines[c + 1] = feeds;
    }
}

// The same over 32 bytes at a time, twice a chunk; helpers that pass
// 256-bit vectors would change the calling convention of code built
// without AVX, so the steps stand in the loop.
[[gnu::target("avx2,popcnt")]] void avx2(const char* p, std::size_t n, chunk* out, std::uint32_t* lines) {
    std::uint32_t feeds = 0;
    lines[0] = 0;
    const __m256i blank = _mm256_set1_epi8(' '), feed = _mm256_set1_epi8('\n');
    const __m256i tab = _mm256_set1_epi8('\t'), tabs = _mm256_set1_epi8('\r' - '\t');
    const __m256i zero = _mm256_set1_epi8('0'), nine = _mm256_set1_epi8(9);
    for (std::size_t c = 0; c < n; ++c, p += width) {
        std::uint64_t space = 0, digit = 0, nl = 0;
        for (unsigned half = 0; half < 2; ++half) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
            const __m256i t = _mm256_sub_epi8(x, tab), d = _mm256_sub_epi8(x, zero);
            const __m256i s = _mm256_or_si256(_mm256_cmpeq_epi8(x, blank),
                                              _mm256_cmpeq_epi8(_mm256_min_epu8(t, tabs), t));
            const __m256i g = _mm256_cmpeq_epi8(_mm256_min_epu8(d, nine), d);
            const unsigned shift = 32 * half;
            space |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(s))} << shift;
            digit |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(g))} << shift;
            nl |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, feed)))} << shift;
        }
        out[c] = {space, digit};
        feeds += static_cast<std::uint32_t>(std::popcount(nl));
        lines[c + 1] = feeds;
    }
}

#endif

path fastest() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        return path::avx2;
    return path::sse2;
#else
    return path::portable;
#endif
}

path& chosen() {
    static path p = fastest();
    return p;
}

}  // namespace

bool supported(path p) {
    switch (p) {
    case path::portable:
        return true;
    case path::sse2:
        return fastest() != path::portable;
    case path::avx2:
        return fastest() == path::avx2;
    }
    return false;
}

path current() { return chosen(); }

path use(path p) {
    const path before = chosen();
    chosen() = p;
    return before;
}

void bytes(path how, const char* p, std::size_t n, chunk* out, std::uint32_t* lines) {
    switch (how) {
#if defined(__x86_64__)
    case path::avx2:
        avx2(p, n, out, lines);
        return;
    case path::sse2:
        sse2(p, n, out, lines);
        return;
#endif
    default:
        portable(p, n, out, lines);
        return;
    }
}

}  // namespace ferrow::classify
