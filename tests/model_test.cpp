// The model checker's own limit: a grid too large to hold is refused.
#include <gtest/gtest.h>

#include <sstream>

#include "model.h"

TEST(model, refuses_a_grid_too_large_to_hold) {
    std::stringbuf in{"100000 100000 0"};
    const ferrow::outcome o = model::solve(in);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.message, "a grid of 100000 rows and 100000 columns is too large to hold");
}
