// ferrow: the placement checker's library, driven by main, the tests, the
// benchmark and the fuzzer.
#pragma once

#include <iosfwd>
#include <streambuf>
#include <string>

namespace ferrow {

// What a run comes to: a verdict (status 0), or the exit status and message
// of input that breaks the format (1) or of a failure of the system (2).
struct outcome {
    int status = 0;
    bool verdict = false;
    std::string message;
};

// Reads one instance from in and decides it. Never throws and never exits:
// every failure comes back as an outcome.
outcome solve(std::streambuf& in);

// The whole program over the given streams: the verdict line on out, or one
// "ferrow: <message>" line on err. Returns the exit status.
int run(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace ferrow
