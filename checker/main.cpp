// ferrow: checks one placement of segments on a grid, read from standard
// input, and prints Yes or No. The arguments are never looked at.
#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <istream>
#include <ostream>

#include "ferrow.h"

int main() {
    if (const std::optional<int> status = ferrow::run_file(0, 1, 2))
        return *status;
    // A pipe, a terminal or a device: read as a stream, through the
    // buffers std::cin and std::cout take once they leave stdio alone.
    // <iostream> is not included: its objects would be made at start-up,
    // whatever the input.
    __gnu_cxx::stdio_filebuf<char> in_buf(stdin, std::ios::in), out_buf(stdout, std::ios::out),
        err_buf(stderr, std::ios::out);
    std::istream in(&in_buf);
    std::ostream out(&out_buf), err(&err_buf);
    return ferrow::run(in, out, err);
}
