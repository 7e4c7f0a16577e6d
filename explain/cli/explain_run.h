// ferrow-explain: the program over its arguments and streams.
#pragma once

#include <iosfwd>

#include "halves.h"

namespace ferrow::explain {

// Exit status of a command line that cannot be followed; the others are
// ferrow's, and exit_no.
inline constexpr int exit_usage = 64;

// Exit status of a No under --fail-on-no: apart from every error's, and
// below them in a run's precedence (see graver).
inline constexpr int exit_no = 3;

// The status of a run of many instances that give a and b: an error over
// a No, a system error over a format error, a No over a Yes.
int graver(int a, int b);

// ferrow-explain [OPTION]... [FILE]: reads FILE, or `in` when there is none
// or it is "-", writes the verdict line and the explanation on out (or one
// JSON document with --json; a picture to the file of --svg), and a message
// on err when it cannot. Returns the exit status.
int run(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

// The same, one instance in a regular file read in two halves where
// `halves` says (the default run's: the file's middle, from 16 MiB on).
int run(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err, const halves_options& halves);

}  // namespace ferrow::explain
