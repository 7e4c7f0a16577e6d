// ferrow_floor: the parse floor. Reads an instance by ferrow's own lexical
// rules and through ferrow's own lexer, as ferrow reads it, and does nothing
// else but checksum the items: what ferrow costs beyond this is its checking.
#include <cstdint>
#include <iostream>
#include <limits>

#include "lexer.h"

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    ferrow::lexer lex(*std::cin.rdbuf());
    constexpr std::int64_t lo64 = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t hi64 = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t lo32 = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi32 = std::numeric_limits<std::int32_t>::max();
    std::int64_t n = 0, m = 0, k = 0;
    if (lex.integer(0, hi32, n) != ferrow::lex::ok || lex.integer(0, hi32, m) != ferrow::lex::ok ||
        lex.integer(lo64, hi64, k) != ferrow::lex::ok)
        return 1;
    std::uint64_t sum = 0;
    char dir = 0;
    std::int64_t items[3];
    for (std::int64_t i = 0; i < k; ++i) {
        // As ferrow's reader: the record in one go where it is plain,
        // otherwise item by item.
        if (!lex.plain_record(items, dir)) {
            for (std::int64_t& item : items)
                if (lex.integer(lo32, hi32, item) != ferrow::lex::ok)
                    return 1;
            if (lex.character(dir) != ferrow::lex::ok)
                return 1;
        }
        for (const std::int64_t item : items)
            sum = sum * 31 + static_cast<std::uint64_t>(item);
        sum = sum * 31 + static_cast<unsigned char>(dir);
    }
    std::cout << sum << '\n';
    return 0;
}
