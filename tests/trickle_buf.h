// An input stream buffer over a text that makes only a few bytes available
// at a time, as a pipe does when its writer is slow: whoever reads only what
// is available meets the end of what it holds in the middle of items.
#pragma once

#include <algorithm>
#include <cstddef>
#include <streambuf>
#include <string>

class trickle_buf : public std::streambuf {
public:
    // Hands out the text in pieces of `piece` bytes (the last may be shorter).
    trickle_buf(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {
        setg(text_.data(), text_.data(), text_.data());
    }

    // How many bytes of the text it has made available so far.
    std::size_t handed() const { return static_cast<std::size_t>(egptr() - text_.data()); }

protected:
    int_type underflow() override {
        if (gptr() == text_.data() + text_.size())
            return traits_type::eof();
        const std::size_t at = static_cast<std::size_t>(gptr() - text_.data());
        const std::size_t n = std::min(piece_, text_.size() - at);
        setg(text_.data(), gptr(), gptr() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string text_;
    std::size_t piece_;
};
