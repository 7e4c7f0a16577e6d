// zindle: prints 0. Standard input and the arguments are never looked at.
#include <iostream>

#include "zindle.h"

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    return zindle::run(std::cout, std::cerr);
}
