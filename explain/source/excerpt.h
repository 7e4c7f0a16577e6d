// ferrow-explain: a line of the input read again, to be quoted under a
// message with a caret under its column.
#pragma once

#include <cstdint>
#include <optional>

#include "explanation.h"

namespace ferrow::explain {

// The byte (from the input's start, which is at byte `start` of fd) at
// which line `line` begins, found by counting line feeds from the start:
// time linear in the input up to there, memory one block. None when the
// input ends before it or cannot be read.
std::optional<std::int64_t> line_begin(int fd, std::int64_t start, std::int64_t line);

// The line that begins at byte `begin` of the input, holding `at`, as a
// message quotes it: whole when short, else cut around the column, its
// bytes escaped as text. Time and memory bounded by the cut. None when it
// cannot be read.
std::optional<excerpt> excerpt_at(int fd, std::int64_t start, std::int64_t begin, spot at);

// The line of record i's place, where it begins at its offset.
std::optional<excerpt> record_line(int fd, std::int64_t start, const explanation& e, std::size_t i);

}  // namespace ferrow::explain
