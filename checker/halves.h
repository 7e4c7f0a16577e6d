// ferrow: reading a regular file in two halves at once, one a core.
#pragma once

#include <cstdint>
#include <optional>

#include "ferrow.h"

namespace ferrow {

// Where and from what size a file is read in two halves.
struct halves_options {
    // Inputs shorter than this are read by one thread: the second reader's
    // block, its arrays' last pages and its thread cost a few dozen faults
    // and a few hundred KiB of peak, which only a long enough input makes
    // up for.
    std::int64_t least = std::int64_t{16} << 20;
    // Where the second half is looked for, in bytes from the input's start;
    // by default its middle.
    std::optional<std::int64_t> split;
};

// What reading a file came to, and whether the two halves gave it (rather
// than reading the whole input again in one, as where the second half
// cannot be known to begin a record, or the input breaks the format there).
struct file_outcome {
    outcome result;
    bool halves = false;
};

// Reads one instance from the regular file open as fd, from its offset on,
// with the outcome solve() gives on the same bytes: the first half by the
// streaming reader, with its checkpoints, while a second thread reads and
// places the records from a record's start found past the middle
// (split.h). When the first half decides alone, the second stops. When the
// first half ends where the second begins, and the second reads cleanly to
// the end of the file exactly the records the header announces, the two
// placements join and the rules go on; otherwise the input is read again
// in one, so that the verdict and the message are those of the streaming
// reader, which stops at the record that decides. The file's offset does
// not move. A file of fewer than `least` bytes from its offset on is read
// in one, through a view of it. Nothing, before anything is read, when fd
// is no regular file: the caller reads it as a stream. Time and memory
// those of solve(), the reading shared between two threads.
std::optional<file_outcome> solve_file(int fd, const halves_options& options = {});

}  // namespace ferrow
