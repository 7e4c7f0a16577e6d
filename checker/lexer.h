// ferrow: the lexer, reading items from a stream buffer in large blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>

namespace ferrow {

// How reading one item ended.
enum class lex { ok, end, not_a_number, out_of_range, read_error };

// Reads whitespace-separated items: integers (optional sign, decimal digits)
// and single characters. Whitespace is space, tab, line feed, vertical tab,
// form feed and carriage return. Blocks are taken from the buffer only as far
// as it holds data already, so reading never waits for input that the items
// asked for do not need; what a block holds beyond the last item is never
// looked at.
class lexer {
public:
    explicit lexer(std::streambuf& in) : in_(in) {}

    // Skips whitespace and reads an integer into v, which must lie in
    // [lo, hi]; the integer ends before the first character that is not a
    // decimal digit.
    lex integer(std::int64_t lo, std::int64_t hi, std::int64_t& v);

    // Skips whitespace and reads the next character, whatever it is.
    lex character(char& c);

    // The 1-based line of the next unread character.
    std::int64_t line() const;

    // What the stream said when a read failed.
    const std::string& error() const { return error_; }

private:
    bool refill();
    bool skip_space();

    // The largest block; a short input gets a block of its own size.
    static constexpr std::size_t block_size = std::size_t{1} << 20;
    static constexpr std::size_t least_block = 4096;

    std::streambuf& in_;
    std::size_t size_ = 0;           // the block, allocated at the first read
    std::unique_ptr<char[]> buf_;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    std::int64_t lines_ = 1;  // line of the first character of the block
    bool failed_ = false;
    std::string error_;
};

}  // namespace ferrow
