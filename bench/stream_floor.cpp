// ferrow_stream_floor: what reading the instance through the standard
// stream's own extraction operators costs, and nothing else: the price of
// the item-by-item reading that a straightforward checker does.
#include <cstdint>
#include <iostream>

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    std::int64_t n = 0, m = 0, k = 0;
    if (!(std::cin >> n >> m >> k))
        return 1;
    std::uint64_t sum = 0;
    std::int32_t x = 0, y = 0, len = 0;
    char dir = 0;
    for (std::int64_t i = 0; i < k; ++i) {
        if (!(std::cin >> x >> y >> len >> dir))
            return 1;
        sum = ((sum * 31 + static_cast<std::uint64_t>(x)) * 31 + static_cast<std::uint64_t>(y)) * 31 +
              static_cast<std::uint64_t>(len) + static_cast<unsigned char>(dir);
    }
    std::cout << sum << '\n';
    return 0;
}
