// The lexer as it read items one byte at a time, kept as the oracle that
// the data-parallel lexer is compared with: the same items, places, texts and
// failures on every input.
#pragma once

#include <cstdint>
#include <optional>
#include <streambuf>
#include <string>

#include "buffer.h"
#include "lexer.h"

namespace ferrow::reference {

// Reads whitespace-separated items: integers (optional sign, decimal digits)
// and single characters. Whitespace is space, tab, line feed, vertical tab,
// form feed and carriage return. Blocks are taken from the buffer only as far
// as it holds data already, so reading never waits for input that the items
// asked for do not need; what a block holds beyond the last item is never
// looked at, except the text of an item that fails, for its message.
//
// For messages, the lexer can say where each of the last few items began,
// where the last one ended, and what an item that failed to read holds.
class lexer {
public:
    explicit lexer(std::streambuf& in) : in_(in) {}

    // Skips whitespace and reads an integer into v, which must lie in
    // [lo, hi]; the integer ends before the first character that is not a
    // decimal digit.
    lex integer(std::int64_t lo, std::int64_t hi, std::int64_t& v);

    // Skips whitespace and reads the next character, whatever it is.
    lex character(char& c);

    // How many items back start() can see.
    static constexpr unsigned remembered = 4;

    // Where the item `back` items before the last one began: 0 is the last
    // item, which may be one that failed to read. back < remembered.
    spot start(unsigned back) const;

    // Just past the last item read: where an item missing at the end would
    // have stood. Line 1, column 1 before any item.
    spot after_last() const;

    // The byte offset in the input at which the item `back` items before
    // the last one began, as start() counts them.
    std::int64_t start_offset(unsigned back) const;

    // Where the first byte other than whitespace after the last item
    // stands, if the block already holds one: a look at what follows,
    // without reading on.
    std::optional<spot> peek_after() const;

    // What the last item that failed to read holds: its bytes up to the next
    // whitespace (for a number out of range, its sign and digits), at most
    // excerpt_size of them, and whether more followed. These are read on
    // across blocks, waiting for input if need be.
    static constexpr std::size_t excerpt_size = 16;
    const std::string& found() const { return found_; }
    bool found_more() const { return found_more_; }

    // The text of the item before the last, when the last item (one that
    // failed to read) began where that one ended, with no whitespace
    // between: how the two were written as one token. Its first
    // excerpt_size + 1 bytes at most, however long it is and wherever the
    // blocks ended; empty when the two are apart.
    std::string glued_before() const;

    // What the stream said when a read failed.
    const std::string& error() const { return error_; }

private:
    // A remembered place: a pointer into the block until the block is
    // refilled, then its spot, its offset and, for an item's start, the
    // item's first bytes (up to excerpt_size + 1), which glued_before()
    // quotes once the block is gone.
    struct mark {
        const char* at = nullptr;
        spot where;
        std::int64_t offset = 0;
        std::string head;
    };

    bool refill();
    bool skip_space();
    void begin_item() {
        item_ = (item_ + 1) % remembered;
        starts_[item_].at = p_;
    }
    // The paths an item takes when it is not a short number inside the
    // block, or when it fails, kept out of the way of the common case.
    [[gnu::noinline]] lex integer_across(std::int64_t lo, std::int64_t hi, std::int64_t& v);
    [[gnu::noinline, gnu::cold]] lex out_of_range(const char* from, const char* to);
    [[gnu::noinline, gnu::cold]] lex failed(lex how, std::string head, const char* from, bool digits_only);
    spot at(const char* p) const;
    spot resolve(const mark& m) const { return m.at != nullptr ? at(m.at) : m.where; }

    // The largest block; a short input gets a block of its own size. The
    // block stays below the size of the memory pool's arrays: it lives
    // while reading only, and the pool's pages serve better later.
    static constexpr std::size_t block_size = memory::large - 4096;
    static constexpr std::size_t least_block = 4096;

    std::streambuf& in_;
    buffer<char> buf_;  // the block, allocated at the first read
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    bool failed_ = false;
    std::string error_;

    // Where the block begins, and how far its line feeds have been counted:
    // up to `counted_`, which is on line `counted_line_`, a line that began
    // at `line_begin_` (or before the block, when that is null).
    spot base_;
    mutable const char* counted_ = nullptr;
    mutable std::int64_t counted_line_ = 1;
    mutable const char* line_begin_ = nullptr;

    mark starts_[remembered];
    unsigned item_ = 0;  // the last item's place in starts_
    mark after_;         // just past the last item read

    std::int64_t base_offset_ = 0;  // bytes before the block
    std::int64_t offset(const char* p) const { return base_offset_ + (p - buf_.data()); }
    std::int64_t offset(const mark& m) const { return m.at != nullptr ? offset(m.at) : m.offset; }

    std::string found_;
    bool found_more_ = false;
};

}  // namespace ferrow::reference
