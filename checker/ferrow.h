// ferrow: the placement checker's library, driven by main, the tests, the
// benchmark and the fuzzer.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <variant>

namespace ferrow {

// Exit statuses of ferrow.
inline constexpr int exit_verdict = 0;  // Yes or No was written
inline constexpr int exit_input = 1;    // the input breaks the format
inline constexpr int exit_system = 2;   // memory, reading or writing failed

// How input breaks the format, as facts: the item at fault, where it
// stands (line and column from 1, a column counting bytes), its record
// (from 1; 0 for the header), what was expected there and what was found,
// and the form in which the message tells them.
struct format_error {
    // "ITEM: expected EXPECTED, found FOUND".
    struct mismatch {};
    // The item and the next written as one token, `found` (quoted): the
    // item ends at the byte `end` (as read), where item `next` (of record
    // `next_record` when it begins a record, else 0) cannot begin.
    struct glued {
        std::string next;
        std::int64_t next_record = 0;
        std::string end;
    };
    // A UTF-8 byte order mark where the first number belongs.
    struct byte_order_mark {};

    std::int64_t line = 1, column = 1;
    std::int64_t record = 0;
    std::string item, expected, found;
    std::variant<mismatch, glued, byte_order_mark> form;
    // The input's bytes that `found` quotes, alone, and whether they go on
    // beyond them; none when `found` tells of no bytes as written (the end
    // of the input, a value, a byte order mark).
    std::optional<std::string> found_bytes = {};
    bool found_cut = false;
};

// ferrow's message about e: "line L, column C: " and then the message
// without its place.
std::string message_of(const format_error& e);

// The message about e after its place: "record R: ITEM: ..." (without the
// record for the header), in e's form.
std::string message_without_place(const format_error& e);

// What a run comes to: a verdict (status exit_verdict), or the status and
// message of input that breaks the format or of a failure of the system;
// for input that breaks the format, the facts its message tells too.
struct outcome {
    int status = exit_verdict;
    bool verdict = false;
    std::string message;
    std::optional<format_error> error = {};
};

// Reads one instance from in and decides it. Never throws and never exits:
// every failure comes back as an outcome.
outcome solve(std::streambuf& in);

// The whole program over the given streams: the verdict line on out, or one
// "ferrow: <message>" line on err. Returns the exit status.
int run(std::istream& in, std::ostream& out, std::ostream& err);

// The program where standard input is a regular file: it is read through
// a view of it, by offset, and the line goes out with write(2) on out or
// err. No stream is made: the first one made sets up the streams' locale
// and its facets, which fault in pages of the C++ library. Nothing, before
// anything is read, when `in` is no regular file: run() reads it.
std::optional<int> run_file(int in, int out, int err);

}  // namespace ferrow
