// ferrow: the checking routine as ferrow runs it, watched by no one.
#include "check.h"

namespace ferrow {

outcome solve(std::streambuf& in) {
    no_trace none;
    return solve(in, none);
}

}  // namespace ferrow
