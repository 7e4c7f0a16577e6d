// ferrow: finding a record's start in the middle of the input.
#include "split.h"

#include <array>

namespace ferrow::split {

namespace {

constexpr int dead = -1;
constexpr int letter = 3;  // the items of a record are 0 x, 1 y, 2 len, 3 dir

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The item that follows token t when its first byte begins item `item`,
// or dead when reading it so fails. A number out of range fails too, but
// is let through: one way of reading more to agree on only asks more.
int after(std::string_view t, int item) {
    std::size_t i = 0;
    while (i < t.size()) {
        if (item == letter) {
            ++i;
        } else {
            if (t[i] == '+' || t[i] == '-')
                ++i;
            if (i == t.size() || !is_digit(t[i]))
                return dead;
            while (i < t.size() && is_digit(t[i]))
                ++i;
        }
        item = (item + 1) % 4;
    }
    return item;
}

}  // namespace

std::optional<std::size_t> record_start(std::string_view bytes) {
    // The first byte may be inside a token: the first token begins after
    // the first whitespace.
    std::size_t i = 0;
    while (i < bytes.size() && !is_space(bytes[i]))
        ++i;
    std::array<int, 4> item{0, 1, 2, 3};
    for (;;) {
        while (i < bytes.size() && is_space(bytes[i]))
            ++i;
        if (i == bytes.size())
            return std::nullopt;
        bool alive = false, agreed = true;
        for (int& at : item) {
            if (at == dead)
                continue;
            alive = true;
            agreed = agreed && at == 0;
        }
        if (!alive)
            return std::nullopt;
        if (agreed)
            return i;
        std::size_t end = i;
        while (end < bytes.size() && !is_space(bytes[end]))
            ++end;
        // A token cut by the stretch's end is not known whole.
        if (end == bytes.size())
            return std::nullopt;
        for (int& at : item)
            if (at != dead)
                at = after(bytes.substr(i, end - i), at);
        i = end;
    }
}

}  // namespace ferrow::split
