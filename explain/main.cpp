// ferrow-explain: tells why ferrow says Yes or No about an instance, read
// from a file or from standard input.
#include <iostream>

#include "explain_run.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    return ferrow::explain::run(argc, argv, std::cin, std::cout, std::cerr);
}
