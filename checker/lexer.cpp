// ferrow: the lexer. An item that ends well inside the block is read
// without testing for the block's end at each character; items that cross a
// block's end take the careful path. Line feeds are counted a block at a
// time, only for messages.
#include "lexer.h"

#include <algorithm>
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

}  // namespace

bool lexer::refill() {
    if (failed_)
        return false;
    lines_ += std::count(static_cast<const char*>(buf_.get()), end_, '\n');
    p_ = end_ = buf_.get();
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
        if (!buf_) {
            size_ = std::clamp(static_cast<std::size_t>(n), least_block, block_size);
            buf_.reset(new char[size_]);
            p_ = end_ = buf_.get();
        }
        n = std::min(n, static_cast<std::streamsize>(size_));
        const std::streamsize got = in_.sgetn(buf_.get(), n);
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

lex lexer::integer(std::int64_t lo, std::int64_t hi, std::int64_t& v) {
    if (!skip_space())
        return failed_ ? lex::read_error : lex::end;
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
            p_ = q;
            return fit(neg, mag, lo, hi, v);
        }
    }
    bool neg = false;
    if (*p_ == '+' || *p_ == '-') {
        neg = *p_ == '-';
        ++p_;
        if (p_ == end_ && !refill())
            return failed_ ? lex::read_error : lex::not_a_number;
    }
    if (!is_digit(*p_))
        return lex::not_a_number;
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
        ++p_;
    } while ((p_ != end_ || refill()) && is_digit(*p_));
    if (failed_)
        return lex::read_error;
    return sig > 19 ? lex::out_of_range : fit(neg, mag, lo, hi, v);
}

lex lexer::character(char& c) {
    if (!skip_space())
        return failed_ ? lex::read_error : lex::end;
    c = *p_++;
    return lex::ok;
}

std::int64_t lexer::line() const {
    return lines_ + std::count(static_cast<const char*>(buf_.get()), p_, '\n');
}

}  // namespace ferrow
