// ferrow: the placement checker's library, driven by main, the tests, the
// benchmark and the fuzzer.
#pragma once

#include <iosfwd>
#include <streambuf>
#include <string>

namespace ferrow {

// Exit statuses of ferrow.
inline constexpr int exit_verdict = 0;  // Yes or No was written
inline constexpr int exit_input = 1;    // the input breaks the format
inline constexpr int exit_system = 2;   // memory, reading or writing failed

// What a run comes to: a verdict (status exit_verdict), or the status and
// message of input that breaks the format or of a failure of the system.
struct outcome {
    int status = exit_verdict;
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
