// ferrow: where a second reader may begin in the middle of the input: at
// a record's start, found from the bytes there alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ferrow::split {

// Where a record begins for certain among `bytes`, a stretch from the
// middle of the input: the offset in them of a token (bytes other than
// whitespace, after whitespace) at which every way of reading the stretch
// up to there without failing stands before an x, whichever item its first
// token holds. A token is read as the reader reads it, for each of the four
// items it might begin with (x, y, len, dir): an integer is a sign and
// digits and ends where they do, the letter is one byte, and what follows
// in the token begins the next item. So the first token that holds other
// than digits (a letter, alone or after its length) settles the items.
// Nothing when the stretch holds no such place, or when no way of reading
// it gets through: the input then breaks the format before there or there.
// Time O(bytes.size()).
std::optional<std::size_t> record_start(std::string_view bytes);

}  // namespace ferrow::split
