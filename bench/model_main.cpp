// ferrow_model: the straightforward dense-grid checker as a program, for
// comparing speed with ferrow.
#include <iostream>

#include "model.h"

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    const model::result o = model::solve(*std::cin.rdbuf());
    if (o.status != 0) {
        std::cerr << "ferrow_model: " << o.message << '\n';
        return o.status;
    }
    std::cout << (o.verdict ? "Yes" : "No") << '\n';
    return 0;
}
