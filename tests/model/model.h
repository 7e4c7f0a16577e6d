// The straightforward checker, kept as the model that the tests compare
// ferrow with: a dense grid of n rows by m cells, each with its own links.
#pragma once

#include <cstdint>
#include <streambuf>
#include <vector>

#include "ferrow.h"

namespace model {

// One grid cell: its coordinates, two flags and its links to other cells.
struct node {
    std::int32_t row = 0, col = 0;
    bool occupied = false, visited = false;
    std::vector<node*> adj;
};

// n rows of m cells, reached by row first. Never resized once built, so a
// pointer to a cell stays valid for the whole run.
using grid = std::vector<std::vector<node>>;

// Builds the grid, each cell carrying its own coordinates.
grid build_grid(std::int32_t n, std::int32_t m);

// Reads one instance and decides it cell by cell, with the same reading and
// the same errors as ferrow. Grids of more than max_cells cells, or rows of
// more, are refused with status 2.
ferrow::outcome solve(std::streambuf& in);

// Cells beyond this many (each about 40 bytes) are refused up front rather
// than left to the kernel's out-of-memory killer.
inline constexpr std::int64_t max_cells = std::int64_t{1} << 28;

}  // namespace model
