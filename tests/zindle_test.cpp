// zindle: the answer's exact bytes and the report of a failed write.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include "failing_stream.h"
#include "zindle.h"

// Drives the library through in-memory streams, first a working one and then one over a failing
// buffer, comparing status and text exactly.
TEST(zindle, writes_zero_and_a_line_feed) {
    std::ostringstream out, err;
    EXPECT_EQ(zindle::run(out, err), zindle::exit_ok);
    EXPECT_EQ(out.str(), "0\n");
    EXPECT_EQ(err.str(), "");
}

TEST(zindle, failed_write_is_reported) {
    failing_buf buf;
    std::ostream out(&buf);
    std::ostringstream err;
    EXPECT_FALSE(zindle::solve(out));
    // The failed solve leaves out in an error state, so run gets a fresh stream.
    std::ostream again(&buf);
    EXPECT_EQ(zindle::run(again, err), zindle::exit_write);
    // run clears errno first, so this fallback text requires failing_buf to leave errno at 0.
    EXPECT_EQ(err.str(), "zindle: write error: output stream failed\n");
}
