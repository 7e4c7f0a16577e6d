// ferrow: checks one placement of segments on a grid, read from standard
// input, and prints Yes or No. The arguments are never looked at.
#include <iostream>

#include "ferrow.h"

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    return ferrow::run(0, std::cin, std::cout, std::cerr);
}
