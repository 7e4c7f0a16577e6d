// ferrow: the lexer, reading items from a stream buffer in large blocks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <streambuf>
#include <string>

#include "buffer.h"
#include "classify.h"

namespace ferrow {

// How reading one item ended.
enum class lex { ok, end, not_a_number, out_of_range, read_error };

// A place in the input: its line and its column, counted from 1; a column
// counts bytes.
struct spot {
    std::int64_t line = 1, column = 1;
    bool operator==(const spot&) const = default;
};

// Reads whitespace-separated items: integers (optional sign, decimal digits)
// and single characters. Whitespace is space, tab, line feed, vertical tab,
// form feed and carriage return. Blocks are taken from the buffer only as far
// as it holds data already, so reading never waits for input that the items
// asked for do not need; nothing a block holds beyond the last item is read
// as an item, except the text of an item that fails, for its message.
//
// Each block is first classified 64 bytes at a time (classify.h). An item
// read alone begins at the first clear bit of the whitespace mask, and a
// number's digits end at the first clear bit of the digit mask. A whole
// record (plain_record) is read from token starts found beforehand from the
// masks, a window of the block at a time, so that its items do not wait for
// one another; its numbers are checked and converted eight bytes at a time.
//
// For messages, the lexer can say where each of the last few items began,
// where the last one ended, and what an item that failed to read holds.
class lexer {
public:
    explicit lexer(std::streambuf& in) : in_(in) {}

    // Takes the block now, sized by what the stream offers at once, rather
    // than at the first read: a lexer made on one thread and read on
    // another then allocates nothing there.
    void ready();

    // Skips whitespace and reads an integer into v, which must lie in
    // [lo, hi]; the integer ends before the first character that is not a
    // decimal digit.
    lex integer(std::int64_t lo, std::int64_t hi, std::int64_t& v);

    // Skips whitespace and reads the next character, whatever it is.
    lex character(char& c);

    // How many items back start() can see.
    static constexpr unsigned remembered = 4;

    // Reads three integers from -2^31 to 2^31 - 1 into v and then a
    // character into c, exactly as integer() three times and character()
    // would, when all four are read without trouble inside the block: the
    // common record, in one go. Otherwise reads nothing and returns false,
    // and the items are to be read one at a time.
    bool plain_record(std::int64_t (&v)[3], char& c);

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
    // Classifies the block just read, behind zeros that end it.
    void classify_block();
    // Where the first byte from i on that is not whitespace stands, and how
    // many decimal digits run from i: from the masks. The zeros after the
    // block are neither, so both stop at its end.
    std::size_t next_item(std::size_t i) const;
    std::size_t digits_from(std::size_t i) const;
    bool skip_space() {
        const std::size_t i = next_item(static_cast<std::size_t>(p_ - block_));
        if (i >= size()) [[unlikely]]
            return skip_space_across();
        p_ = block_ + i;
        return true;
    }
    // Skips whitespace that runs to the block's end and beyond.
    [[gnu::noinline]] bool skip_space_across();
    // The token starts of the window from pos on.
    void find_tokens(std::size_t pos);
    // Moves t to the first token after pos, when pos is whitespace, finding
    // the tokens of the next window when fewer than four are left; whether
    // four are.
    [[gnu::noinline]] bool sync_tokens(std::size_t pos, std::size_t& t);
    std::size_t size() const { return static_cast<std::size_t>(end_ - block_); }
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

    // The largest block; a short input gets a block of its own size. After
    // the block's bytes come zeros, up to a whole chunk and one more, which
    // the masks classify and the conversion of digits may load. The block
    // and the arrays of its masks, line counts and token starts take one
    // allocation, from operator new. Its pages are faulted in by the first
    // block and written again by every block after, so a small block costs
    // few faults: about 50 at 128 KiB, where 764 KiB took about 250, and a
    // block with its arrays stays in the core's cache. A read of 128 KiB
    // still takes far longer than the call.
    static constexpr std::size_t block_size = std::size_t{128} << 10;
    static constexpr std::size_t least_block = 4096;
    static constexpr std::size_t padding = 2 * classify::width;
    // Where the masks, line counts and token starts begin after a block of
    // `capacity` bytes, and the size of the whole.
    struct layout {
        std::size_t masks = 0, lines = 0, tokens = 0, size = 0;
    };
    static constexpr layout layout_for(std::size_t capacity);
    void allocate(std::size_t capacity);
    // Sets the block's start within buf_ for the bytes read next (see
    // lexer.cpp), and the place in it to the start.
    void place_block();

    std::streambuf& in_;
    buffer<char> buf_;  // the block and its arrays, allocated at the first read
    char* block_ = nullptr;     // where the block begins: within buf_'s first 64 bytes
    std::int64_t origin_ = 0;   // where the stream stood in its file when the lexer began
    std::size_t capacity_ = 0;  // the bytes a block may hold
    // The masks of the block's chunks, the one that holds its end
    // included, and the line feeds before each chunk. Before the first
    // block, one chunk of no whitespace, which sends the first item to the
    // careful path.
    classify::chunk* chunks_ = nullptr;
    std::uint32_t* lines_ = nullptr;
    const classify::chunk* masks_ = &no_chunk;
    static constexpr classify::chunk no_chunk{0, 0};
    // The token starts of a window of the block's chunks, for
    // plain_record(), the next at `next_token_`.
    static constexpr std::size_t window = 64;
    std::uint32_t* tokens_ = nullptr;
    std::size_t token_count_ = 0, next_token_ = 0;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    bool failed_ = false;
    std::string error_;

    // Where the block begins, and how far its line starts have been looked
    // for: up to `counted_`, which is on a line that began at `line_begin_`
    // (or before the block, when that is null).
    spot base_;
    mutable const char* counted_ = nullptr;
    mutable const char* line_begin_ = nullptr;

    mark starts_[remembered];
    unsigned item_ = 0;  // the last item's place in starts_
    mark after_;         // just past the last item read

    std::int64_t base_offset_ = 0;  // bytes before the block
    std::int64_t offset(const char* p) const { return base_offset_ + (p - block_); }
    std::int64_t offset(const mark& m) const { return m.at != nullptr ? offset(m.at) : m.offset; }

    std::string found_;
    bool found_more_ = false;
};

// plain_record and what it reads numbers with, defined here so that each
// reading loop inlines it: called from a loop in another unit, its three
// numbers would travel through memory, with a call's cost besides.
namespace lexing {

inline constexpr std::uint64_t ones = 0x0101010101010101;

inline bool space_byte(std::uint64_t b) { return b == ' ' || b - '\t' <= '\r' - '\t'; }

// Eight bytes less '0' each, and the high bit of each that is not a
// decimal digit: less '0' it is above 9, or wrapped below 0. A byte that is
// not a digit may borrow from or carry into the bytes after it, never into
// those before: the first one is found where it stands.
struct eight_bytes {
    std::uint64_t word, less, not_digit;
    [[gnu::always_inline]] explicit eight_bytes(const char* p) {
        std::memcpy(&word, p, sizeof word);
        less = word - ones * '0';
        not_digit = ((less + ones * 0x76) | less) & ones * 0x80;
    }
    // The digits before the first byte that is not one, if one is.
    [[gnu::always_inline]] std::size_t digits() const {
        return static_cast<std::size_t>(std::countr_zero(not_digit)) / 8;
    }
    // The value of the first n bytes, all digits, 1 <= n <= 8: moved to the
    // top of the word, then pairs, fours and eights combined.
    [[gnu::always_inline]] std::uint64_t value(std::size_t n) const {
        std::uint64_t x = less << (64 - 8 * n);
        x = x * 10 + (x >> 8);
        constexpr std::uint64_t pairs = 0x000000FF000000FF;
        return ((x & pairs) * 0x000F424000000064 + ((x >> 16) & pairs) * 0x0000271000000001) >> 32;
    }
    [[gnu::always_inline]] std::uint64_t byte(std::size_t i) const { return word >> (8 * i) & 0xff; }
};

inline constexpr std::uint64_t powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The integer whose sign or first digit is at p: its value, and the byte
// that ends its digits, within the 16 bytes from p (or its sign). False
// for no digits, for 16 digits or more and beyond 32 bits.
struct number {
    std::int64_t value;
    const char* end;
    std::uint64_t after;
    [[gnu::always_inline]] bool read(const char* p) {
        const bool neg = *p == '-';
        const char* from = p + ((neg || *p == '+') ? 1 : 0);
        const eight_bytes a(from);
        std::size_t n = a.digits();
        std::uint64_t mag;
        if (a.not_digit != 0) [[likely]] {
            if (n == 0)
                return false;
            mag = a.value(n);
            after = a.byte(n);
        } else {
            const eight_bytes b(from + 8);
            if (b.not_digit == 0)
                return false;
            const std::size_t more = b.digits();
            mag = a.value(8) * powers[more] + (more != 0 ? b.value(more) : 0);
            if (mag > std::uint64_t{0x7fffffff} + (neg ? 1 : 0))
                return false;
            after = b.byte(more);
            n = 8 + more;
        }
        value = neg ? -static_cast<std::int64_t>(mag) : static_cast<std::int64_t>(mag);
        end = from + n;
        return true;
    }
};

}  // namespace lexing

// Each item of the record starts at a token found beforehand, so that no
// item waits for the one before it to be read: only whether the record is
// plain depends on them. A number of up to 7 digits, the common one, is
// checked and converted from one load of eight bytes; one of up to 15, from
// two.
[[gnu::always_inline]] inline bool lexer::plain_record(std::int64_t (&v)[3], char& c) {
    using namespace lexing;
    const char* const data = block_;
    const char* const end = end_;
    const auto pos = static_cast<std::size_t>(p_ - data);
    std::size_t t = next_token_;
    if (!(t + 4 <= token_count_ && tokens_[t] > pos && space_byte(static_cast<unsigned char>(data[pos]))))
        [[unlikely]]
        if (!sync_tokens(pos, t))
            return false;
    const std::uint32_t* const s = tokens_ + t;
    // x and y end at whitespace, which the zeros after the block are not.
    // Nor does len end there: a token begins after it.
    number x, y, len;
    if (!x.read(data + s[0]) || !space_byte(x.after) || !y.read(data + s[1]) || !space_byte(y.after) ||
        !len.read(data + s[2]))
        return false;
    // The letter is the next token, or glued to the length ("3R").
    const char* letter = len.end;
    std::size_t used = 3;
    if (space_byte(len.after)) {
        letter = data + s[3];
        used = 4;
        if (letter >= end)
            return false;
    }
    v[0] = x.value;
    v[1] = y.value;
    v[2] = len.value;
    c = *letter;
    next_token_ = t + used;
    // Four items on, the ring of starts comes round to the same last item.
    item_ = remembered - 1;
    starts_[0].at = data + s[0];
    starts_[1].at = data + s[1];
    starts_[2].at = data + s[2];
    starts_[3].at = letter;
    p_ = after_.at = letter + 1;
    return true;
}

}  // namespace ferrow
