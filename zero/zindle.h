// zindle: the zero printer's library, driven by main and by the tests.
#pragma once

#include <iosfwd>

namespace zindle {

// Exit statuses of zindle.
inline constexpr int exit_ok = 0;
inline constexpr int exit_write = 2;  // the answer could not be written

// Writes the answer "0" and a line feed to out, then flushes it.
// Returns false when the stream failed at any point.
bool solve(std::ostream& out);

// The whole program over the given streams: writes the answer, or one
// "zindle: <reason>" line to err when it cannot. Returns the exit status.
int run(std::ostream& out, std::ostream& err);

}  // namespace zindle
