// The byte-at-a-time lexer, the oracle of the lexer's differential test.
#include "reference_lexer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

namespace ferrow::reference {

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

spot lexer::at(const char* p) const {
    if (counted_ == nullptr || p < counted_) {
        counted_ = buf_.data();
        counted_line_ = base_.line;
        line_begin_ = nullptr;
    }
    counted_line_ += line_feeds(counted_, p);
    if (const void* last = memrchr(counted_, '\n', static_cast<std::size_t>(p - counted_)))
        line_begin_ = static_cast<const char*>(last) + 1;
    counted_ = p;
    return {counted_line_, line_begin_ != nullptr ? p - line_begin_ + 1 : base_.column + (p - buf_.data())};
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
        base_offset_ += end_ - buf_.data();
        base_ = at(end_);
        counted_ = nullptr;
    }
    p_ = end_ = buf_.data();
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
        if (buf_.empty()) {
            buf_.resize(std::clamp(static_cast<std::size_t>(n), least_block, block_size));
            p_ = end_ = buf_.data();
        }
        n = std::min(n, static_cast<std::streamsize>(buf_.size()));
        const std::streamsize got = in_.sgetn(buf_.data(), n);
        end_ = p_ + std::max<std::streamsize>(got, 0);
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

bool lexer::skip_space() {
    for (;;) {
        if (p_ == end_ && !refill())
            return false;
        if (!is_space(*p_))
            return true;
        ++p_;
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
    if (end_ - p_ > 21) {
        // The common case: an item of at most 19 digits and its sign, ended
        // inside the block, needs no test for the end of the block.
        const char* q = p_;
        const bool neg = *q == '-';
        q += (*q == '-' || *q == '+') ? 1 : 0;
        const char* digits = q;
        std::uint64_t mag = 0;
        while (is_digit(*q) && q - digits < 19)
            mag = mag * 10 + static_cast<unsigned>(*q++ - '0');
        if (q != digits && !is_digit(*q)) {
            const char* from = p_;
            p_ = after_.at = q;
            const lex how = fit(neg, mag, lo, hi, v);
            return how == lex::ok ? how : out_of_range(from, q);
        }
    }
    return integer_across(lo, hi, v);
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

}  // namespace ferrow::reference
