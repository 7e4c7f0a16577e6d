// ferrow: the cell grid, a dense table of n rows by m cells.
#pragma once

#include <cstdint>
#include <vector>

namespace ferrow {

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

}  // namespace ferrow
