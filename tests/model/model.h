// The straightforward checker, kept as the model that the tests compare
// ferrow with: a dense grid of n rows by m cells, each with its own links,
// read character by character. It shares no code with ferrow.
#pragma once

#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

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

// What a run comes to: a verdict (status 0), or a status and a message.
struct result {
    int status = 0;
    bool verdict = false;
    std::string message;
};

// Builds the grid, each cell carrying its own coordinates.
grid build_grid(std::int32_t n, std::int32_t m);

// Reads one instance and decides it cell by cell, with ferrow's reading
// rules and messages. Grids of more than max_cells cells, or rows of more,
// are refused with status 2.
result solve(std::streambuf& in);

// Cells beyond this many (each about 40 bytes) are refused up front rather
// than left to the kernel's out-of-memory killer.
inline constexpr std::int64_t max_cells = std::int64_t{1} << 28;

}  // namespace model
