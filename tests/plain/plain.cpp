// The tests' plain reading of an instance (see plain.h): a byte at a time,
// counting lines as it goes.
#include "plain.h"

#include <cstring>

namespace plain {

namespace {

bool space(char c) { return c != 0 && std::strchr(" \t\n\v\f\r", c) != nullptr; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The text, a byte at a time, knowing the line and column of the next.
struct cursor {
    std::string_view text;
    std::size_t p = 0, line_start = 0;
    std::int64_t line = 1;

    bool more() const { return p < text.size(); }

    void skip() {
        for (; more() && space(text[p]); ++p)
            if (text[p] == '\n') {
                ++line;
                line_start = p + 1;
            }
    }

    // An integer in [lo, hi], or false.
    bool number(std::int64_t lo, std::int64_t hi, std::int64_t& v) {
        skip();
        const bool negative = more() && text[p] == '-';
        if (more() && (text[p] == '-' || text[p] == '+'))
            ++p;
        if (!more() || !digit(text[p]))
            return false;
        // The magnitude, up to one past the largest the type holds.
        const std::uint64_t limit = std::uint64_t{1} << 63;
        std::uint64_t magnitude = 0;
        for (; more() && digit(text[p]); ++p) {
            const auto d = static_cast<std::uint64_t>(text[p] - '0');
            magnitude = magnitude > (limit - d) / 10 ? limit + 1 : magnitude * 10 + d;
        }
        if (magnitude > limit || (!negative && magnitude == limit))
            return false;
        v = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        return v >= lo && v <= hi;
    }
};

bool inside(const instance& in, std::int64_t row, std::int64_t col) {
    return row >= 0 && row < in.n && col >= 0 && col < in.m;
}

}  // namespace

step step_of(char dir) {
    return {dir == 'D' ? 1 : dir == 'U' ? -1 : 0, dir == 'R' ? 1 : dir == 'L' ? -1 : 0};
}

instance read(std::string_view text) {
    instance in;
    cursor at{text};
    const std::int64_t side = 2147483647, i32_min = -2147483648LL, i32_max = 2147483647;
    if (!at.number(0, side, in.n) || !at.number(0, side, in.m) || !at.number(INT64_MIN, INT64_MAX, in.k))
        return in;
    in.header = true;
    for (std::int64_t i = 0; i < in.k; ++i) {
        record r;
        at.skip();
        r.line = at.line;
        r.column = static_cast<std::int64_t>(at.p - at.line_start) + 1;
        r.offset = static_cast<std::int64_t>(at.p);
        if (!at.number(i32_min, i32_max, r.x) || !at.number(i32_min, i32_max, r.y) ||
            !at.number(i32_min, i32_max, r.len))
            break;
        at.skip();
        if (!at.more())
            break;
        r.dir = text[at.p++];
        // A length of 2 or less reaches the neighbouring cell.
        const step s = step_of(r.dir);
        const std::int64_t steps = r.len >= 3 ? r.len - 1 : 1;
        r.row = r.x - 1;
        r.col = r.y - 1;
        r.far_row = r.row + steps * s.dr;
        r.far_col = r.col + steps * s.dc;
        if (!inside(in, r.row, r.col) || !inside(in, r.far_row, r.far_col))
            break;
        in.records.push_back(r);
    }
    return in;
}

}  // namespace plain
