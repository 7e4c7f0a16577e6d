// ferrow: the lexer. Items are found through the masks of the block's
// chunks; an item that ends inside the block is read without testing for
// the block's end at each character, and items that cross a block's end
// take the careful path, a byte at a time. Line feeds are counted per chunk
// as the block is classified, and a place is worked out only when asked for.
#include "lexer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

namespace ferrow {

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The signed value of a magnitude read, if it lies in [lo, hi].
lex fit(bool neg, std::uint64_t mag, std::int64_t lo, std::int64_t hi, std::int64_t& v) {
    const std::uint64_t limit =
        neg ? 0 - static_cast<std::uint64_t>(lo) : static_cast<std::uint64_t>(hi);
    if ((neg && lo > 0) || (!neg && hi < 0) || mag > limit)
        return lex::out_of_range;
    v = neg ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
    return v < lo || v > hi ? lex::out_of_range : lex::ok;
}

// The value of the n decimal digits at p, 1 <= n <= 8, from the 8 bytes
// there, which may run past them: as plain_record converts them.
[[gnu::always_inline]] inline std::uint64_t eight_digits(const char* p, std::size_t n) {
    return lexing::eight_bytes(p).value(n);
}

// The value of the n decimal digits at p, 1 <= n <= 19, eight at a time; 24
// bytes from p may be loaded.
[[gnu::always_inline]] inline std::uint64_t digits_value(const char* p, std::size_t n) {
    constexpr std::uint64_t e8 = 100000000;
    if (n <= 8)
        return eight_digits(p, n);
    if (n <= 16)
        return eight_digits(p, n - 8) * e8 + eight_digits(p + n - 8, 8);
    return (eight_digits(p, n - 16) * e8 + eight_digits(p + n - 16, 8)) * e8 + eight_digits(p + n - 8, 8);
}

// The line feeds in [p, end), eight bytes at a time: a byte equal to a line
// feed becomes zero, each zero byte leaves a 1 in its byte, and one
// multiplication adds the eight bytes up in the top one.
std::int64_t line_feeds(const char* p, const char* end) {
    constexpr std::uint64_t ones = 0x0101010101010101, feeds = ones * '\n', low7 = ones * 0x7f;
    std::int64_t n = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        const std::uint64_t x = w ^ feeds;
        const std::uint64_t zero = ~(((x & low7) + low7) | x | low7) >> 7;
        n += static_cast<std::int64_t>((zero * ones) >> 56);
    }
    for (; p != end; ++p)
        n += *p == '\n' ? 1 : 0;
    return n;
}

}  // namespace

// The line is the block's first, plus the line feeds before p's chunk and
// those of the chunk before p; the line's start is looked for backwards
// from p down to where the last place asked for stood.
spot lexer::at(const char* p) const {
    if (counted_ == nullptr || p < counted_) {
        counted_ = block_;
        line_begin_ = nullptr;
    }
    const auto i = static_cast<std::size_t>(p - block_);
    const std::int64_t line = base_.line + lines_[i / classify::width] + line_feeds(p - i % classify::width, p);
    if (const void* last = memrchr(counted_, '\n', static_cast<std::size_t>(p - counted_)))
        line_begin_ = static_cast<const char*>(last) + 1;
    counted_ = p;
    return {line, line_begin_ != nullptr ? p - line_begin_ + 1 : base_.column + (p - block_)};
}

spot lexer::start(unsigned back) const {
    return resolve(starts_[(item_ + remembered - back) % remembered]);
}

spot lexer::after_last() const { return resolve(after_); }

std::int64_t lexer::start_offset(unsigned back) const {
    return offset(starts_[(item_ + remembered - back) % remembered]);
}

std::optional<spot> lexer::peek_after() const {
    if (after_.at == nullptr)
        return std::nullopt;
    const char* p = after_.at;
    while (p != end_ && is_space(*p))
        ++p;
    if (p == end_)
        return std::nullopt;
    return at(p);
}

bool lexer::refill() {
    if (failed_)
        return false;
    if (!buf_.empty()) {
        // The block is about to be overwritten: the places remembered in it
        // become spots, oldest first, the items keep their first bytes, and
        // the next block begins where this one ends.
        const auto fix = [this](mark& m) {
            if (m.at != nullptr)
                m = {nullptr, at(m.at), offset(m.at),
                     std::string(m.at, std::min(end_, m.at + excerpt_size + 1))};
        };
        for (unsigned i = 1; i <= remembered; ++i)
            fix(starts_[(item_ + i) % remembered]);
        fix(after_);
        base_offset_ += end_ - block_;
        base_ = at(end_);
        counted_ = nullptr;
        place_block();
    }
    errno = 0;
    try {
        // Take what the buffer holds already, or wait for at least one byte.
        std::streamsize n = in_.in_avail();
        if (n <= 0) {
            if (std::streambuf::traits_type::eq_int_type(
                    in_.sgetc(), std::streambuf::traits_type::eof()))
                return false;
            n = std::max<std::streamsize>(in_.in_avail(), 1);
        }
        if (buf_.empty())
            allocate(std::clamp(static_cast<std::size_t>(n), least_block, block_size));
        n = std::min(n, static_cast<std::streamsize>(capacity_));
        const std::streamsize got = in_.sgetn(block_, n);
        end_ = p_ + std::max<std::streamsize>(got, 0);
        classify_block();
    } catch (const std::bad_alloc&) {
        throw;  // memory, not the stream, ran out
    } catch (const std::exception& e) {
        // The stream reports a failed read(2) by throwing; its errno says
        // more than the exception's text.
        failed_ = true;
        error_ = errno != 0 ? std::strerror(errno) : e.what();
        return false;
    }
    return p_ != end_;
}

// One allocation: the block and its zeros, then the masks, the line
// counts and the token starts, each at a multiple of 64 bytes.
namespace {

constexpr std::size_t whole_chunks(std::size_t bytes) {
    return (bytes + classify::width - 1) / classify::width * classify::width;
}

}  // namespace

constexpr lexer::layout lexer::layout_for(std::size_t capacity) {
    const std::size_t chunks = capacity / classify::width + 1;
    layout l;
    l.masks = whole_chunks(capacity + padding + classify::width);
    l.lines = l.masks + chunks * sizeof(classify::chunk);
    l.tokens = l.lines + whole_chunks((chunks + 1) * sizeof(std::uint32_t));
    l.size = l.tokens + (window * classify::width + 8) * sizeof(std::uint32_t);
    return l;
}

void lexer::allocate(std::size_t capacity) {
    static_assert(layout_for(block_size).size < memory::large, "the largest block comes from operator new");
    const layout l = layout_for(capacity);
    capacity_ = capacity;
    buf_.resize(l.size);
    chunks_ = reinterpret_cast<classify::chunk*>(buf_.data() + l.masks);
    lines_ = reinterpret_cast<std::uint32_t*>(buf_.data() + l.lines);
    tokens_ = reinterpret_cast<std::uint32_t*>(buf_.data() + l.tokens);
    // Where the stream stands in its file, when it can tell: a pipe, or a
    // stream over no file, cannot, and its blocks start at a multiple of 64.
    const std::streamoff at = in_.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    origin_ = at > 0 ? at : 0;
    place_block();
}

// The kernel copies a read into the block with `rep movsb`, which on some
// processors (AMD's Zen 3) runs at a quarter of its speed when the
// destination stands 1 to 31 bytes past the source modulo 64, and at full
// speed when the two agree: the block starts at the place modulo 64 that
// its first byte has in the file.
void lexer::place_block() {
    const auto address = reinterpret_cast<std::uintptr_t>(buf_.data());
    const auto wanted = static_cast<std::uintptr_t>(origin_ + base_offset_);
    block_ = buf_.data() + ((wanted - address) & (classify::width - 1));
    p_ = end_ = block_;
}

void lexer::ready() {
    if (!buf_.empty())
        return;
    if (const std::streamsize n = in_.in_avail(); n > 0)
        allocate(std::clamp(static_cast<std::size_t>(n), least_block, block_size));
}

void lexer::classify_block() {
    const std::size_t chunks = size() / classify::width + 1;
    std::memset(block_ + size(), 0, chunks * classify::width + classify::width - size());
    classify::bytes(classify::current(), block_, chunks, chunks_, lines_);
    masks_ = chunks_;
    token_count_ = next_token_ = 0;
}

std::size_t lexer::next_item(std::size_t i) const {
    std::size_t c = i / classify::width;
    if (const std::uint64_t m = ~masks_[c].space >> i % classify::width; m != 0)
        return i + static_cast<std::size_t>(std::countr_zero(m));
    for (;;)
        if (const std::uint64_t m = ~masks_[++c].space; m != 0)
            return c * classify::width + static_cast<std::size_t>(std::countr_zero(m));
}

std::size_t lexer::digits_from(std::size_t i) const {
    std::size_t c = i / classify::width;
    const std::size_t bit = i % classify::width;
    const std::size_t run = static_cast<std::size_t>(std::countr_one(masks_[c].digit >> bit));
    if (run < classify::width - bit)
        return run;
    std::size_t n = classify::width - bit;
    for (;;) {
        const auto more = static_cast<std::size_t>(std::countr_one(masks_[++c].digit));
        n += more;
        if (more < classify::width)
            return n;
    }
}

bool lexer::skip_space_across() {
    for (;;) {
        p_ = end_;
        if (!refill())
            return false;
        const std::size_t i = next_item(0);
        if (i < size()) {
            p_ = block_ + i;
            return true;
        }
    }
}

// Keeps what the failed item holds: `head`, the bytes of it read before,
// then, unless only its digits count, the bytes from `from` up to the next
// whitespace, reading on across blocks for them: the run ends here, so
// nothing after them is needed.
lex lexer::failed(lex how, std::string head, const char* from, bool digits_only) {
    found_ = std::move(head);
    if (!digits_only) {
        for (;;) {
            for (; from != end_ && !is_space(*from) && found_.size() <= excerpt_size; ++from)
                found_ += *from;
            if (from != end_ || found_.size() > excerpt_size)
                break;
            p_ = end_;
            if (!refill())
                break;
            from = p_;
        }
    }
    found_more_ = found_.size() > excerpt_size;
    found_.resize(std::min(found_.size(), excerpt_size));
    return how;
}

lex lexer::integer(std::int64_t lo, std::int64_t hi, std::int64_t& v) {
    if (!skip_space())
        return failed_ ? lex::read_error : lex::end;
    begin_item();
    // The common case: a sign and at most 19 digits, ended inside the block.
    const char* const data = block_;
    const auto i = static_cast<std::size_t>(p_ - data);
    const bool sign = *p_ == '-' || *p_ == '+';
    const std::size_t digits = i + (sign ? 1 : 0);
    const std::size_t n = digits_from(digits);
    if (n - 1 < 19 && digits + n < size()) [[likely]] {
        const char* from = p_;
        const char* q = data + digits + n;
        p_ = after_.at = q;
        const lex how = fit(*from == '-', digits_value(data + digits, n), lo, hi, v);
        return how == lex::ok ? how : out_of_range(from, q);
    }
    return integer_across(lo, hi, v);
}

namespace {

// Token starts from pos on, pos standing in whitespace, over the chunks
// from pos's up to `last`: bytes that are not whitespace after one that
// is, flattened into positions eight at a time whether there are eight or
// not, so that the loop seldom depends on how many there are. Returns how
// many it wrote to out. Time O(chunks + tokens); no memory beyond out.
[[gnu::always_inline]] inline std::size_t token_starts(const classify::chunk* masks, std::size_t pos,
                                                       std::size_t last, std::uint32_t* out) {
    std::size_t c = pos / classify::width;
    std::size_t n = 0;
    std::uint64_t before = 0;  // whether the byte before the chunk is whitespace
    std::uint64_t from = ~std::uint64_t{0} << pos % classify::width;
    for (; c < last; ++c, from = ~std::uint64_t{0}) {
        const std::uint64_t space = masks[c].space;
        std::uint64_t starts = ~space & (space << 1 | before) & from;
        before = space >> (classify::width - 1);
        const auto base = static_cast<std::uint32_t>(c * classify::width);
        const auto count = static_cast<std::size_t>(std::popcount(starts));
        for (std::size_t k = 0; k < count; k += 8) {
            std::uint32_t* const o = out + n + k;
            o[0] = base + static_cast<std::uint32_t>(std::countr_zero(starts));
            starts &= starts - 1;
            o[1] = base + static_cast<std::uint32_t>(std::countr_zero(starts));
            starts &= starts - 1;
            o[2] = base + static_cast<std::uint32_t>(std::countr_zero(starts));
            starts &= starts - 1;
            o[3] = base + static_cast<std::uint32_t>(std::countr_zero(starts));
            starts &= starts - 1;
            o[4] = base + static_cast<std::uint32_t>(std::countr_zero(starts));
            starts &= starts - 1;
            o[5] = base + static_cast<std::uint32_t>(std::countr_zero(starts));
            starts &= starts - 1;
            o[6] = base + static_cast<std::uint32_t>(std::countr_zero(starts));
            starts &= starts - 1;
            o[7] = base + static_cast<std::uint32_t>(std::countr_zero(starts));
            starts &= starts - 1;
        }
        n += count;
    }
    return n;
}

std::size_t token_starts_plain(const classify::chunk* masks, std::size_t pos, std::size_t last,
                               std::uint32_t* out) {
    return token_starts(masks, pos, last, out);
}

#if defined(__x86_64__)
// The same where the processor counts bits in one instruction: built
// without it, each count is a call into the compiler's library.
[[gnu::target("popcnt")]] std::size_t token_starts_popcnt(const classify::chunk* masks, std::size_t pos,
                                                          std::size_t last, std::uint32_t* out) {
    return token_starts(masks, pos, last, out);
}
#endif

}  // namespace

// The token starts of the window from pos on; the path that classified
// the bytes says whether the processor counts bits itself.
void lexer::find_tokens(std::size_t pos) {
    const std::size_t last = std::min(pos / classify::width + window, size() / classify::width + 1);
#if defined(__x86_64__)
    if (classify::current() == classify::path::avx2) {
        token_count_ = token_starts_popcnt(masks_, pos, last, tokens_);
        return;
    }
#endif
    token_count_ = token_starts_plain(masks_, pos, last, tokens_);
}

// The last item ended at pos (every record but the first does): when pos
// is whitespace, the next item starts at the next token.
bool lexer::sync_tokens(std::size_t pos, std::size_t& t) {
    if (buf_.empty() || pos >= size() || (masks_[pos / classify::width].space >> pos % classify::width & 1) == 0)
        return false;
    while (t < token_count_ && tokens_[t] < pos)
        ++t;
    if (t + 4 > token_count_) {
        find_tokens(pos);
        t = 0;
    }
    next_token_ = t;
    return t + 4 <= token_count_;
}


lex lexer::out_of_range(const char* from, const char* to) {
    return failed(lex::out_of_range, std::string(from, to), nullptr, true);
}

// The careful path keeps the item's first bytes, which a refill would take
// away, for the message of an item that fails.
lex lexer::integer_across(std::int64_t lo, std::int64_t hi, std::int64_t& v) {
    std::string head;
    const auto keep = [&head](char c) {
        if (head.size() <= excerpt_size)
            head += c;
    };
    bool neg = false;
    if (*p_ == '+' || *p_ == '-') {
        neg = *p_ == '-';
        keep(*p_++);
        if (p_ == end_ && !refill())
            return failed_ ? lex::read_error : failed(lex::not_a_number, std::move(head), p_, false);
    }
    if (!is_digit(*p_))
        return failed(lex::not_a_number, std::move(head), p_, false);
    // 19 significant digits always fit in 64 unsigned bits; more never fit
    // the range of any item.
    std::uint64_t mag = 0;
    int sig = 0;
    do {
        const auto d = static_cast<unsigned>(*p_ - '0');
        if (sig < 20) {
            mag = mag * 10 + d;
            sig += (sig > 0 || d != 0) ? 1 : 0;
        }
        keep(*p_++);
    } while ((p_ != end_ || refill()) && is_digit(*p_));
    if (failed_)
        return lex::read_error;
    after_.at = p_;
    // An item begun in a block let go has, from its mark, only the bytes
    // that block held.
    if (starts_[item_].at == nullptr)
        starts_[item_].head = head;
    const lex how = sig > 19 ? lex::out_of_range : fit(neg, mag, lo, hi, v);
    return how == lex::ok ? how : failed(how, std::move(head), nullptr, true);
}

// The item before the failed one is glued to it when it ended where the
// failed one began; the offsets give its length, and its first bytes are in
// the block or, once the block is let go, kept with its mark.
std::string lexer::glued_before() const {
    const mark& before = starts_[(item_ + remembered - 1) % remembered];
    const std::int64_t first = offset(before), last = start_offset(0);
    if (offset(after_) != last || first >= last)
        return {};
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(last - first, excerpt_size + 1));
    return before.at != nullptr ? std::string(before.at, size) : before.head.substr(0, size);
}

lex lexer::character(char& c) {
    if (!skip_space())
        return failed_ ? lex::read_error : lex::end;
    begin_item();
    c = *p_++;
    after_.at = p_;
    return lex::ok;
}

}  // namespace ferrow
