// An output stream buffer that refuses every byte, for testing write errors.
#pragma once

#include <streambuf>

struct failing_buf : std::streambuf {
    int_type overflow(int_type) override { return traits_type::eof(); }
};
