// ferrow: the bytes of a block classified 64 at a time, into bit masks of
// the whitespace and the decimal digits, and a count of the line feeds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ferrow::classify {

// Bytes a chunk: a chunk's masks hold one bit a byte, bit i for byte i.
inline constexpr std::size_t width = 64;

// What the bytes of a chunk are: whitespace (space, tab, line feed,
// vertical tab, form feed, carriage return) and decimal digits.
struct chunk {
    std::uint64_t space;
    std::uint64_t digit;
};

// The ways of classifying, from plain C++ to the widest vectors; each gives
// the same masks and counts.
enum class path { portable, sse2, avx2 };

// Whether this processor can take path p.
bool supported(path p);

// The path the lexer takes: the widest the processor offers, chosen once at
// run time, unless use() chose another.
path current();

// Makes the lexer take path p from now on (p must be supported); returns the
// path taken before. For the tests, which compare the paths.
path use(path p);

// Classifies the n chunks of bytes at p (n * width bytes) into out[0, n)
// and writes the line feeds before each chunk into lines[0, n]: lines[0] is
// 0 and lines[c + 1] - lines[c] counts those of chunk c. Time O(n); the
// vector paths read 32 or 16 bytes at a time.
void bytes(path how, const char* p, std::size_t n, chunk* out, std::uint32_t* lines);

}  // namespace ferrow::classify
