// ferrow: reading the instance, with a message for every way it can break
// the format: a missing or non-numeric item, a number beyond its type, too
// few records, or a record that leaves the grid.
#include "instance.h"

#include <limits>

namespace ferrow {

namespace {

constexpr std::int64_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();

std::string range(std::int64_t lo, std::int64_t hi) {
    return std::to_string(lo) + " to " + std::to_string(hi);
}

}  // namespace

// Index counts from 0 and the message from 1, so index 2 reads "record 3"; a negative index, used
// for the header, leaves the record part out.
failure instance_reader::bad(std::int64_t index, const std::string& what) const {
    std::string where = "line " + std::to_string(lex_.line()) + ": ";
    if (index >= 0)
        where += "record " + std::to_string(index + 1) + ": ";
    return {exit_input, where + what};
}

// The index doubles as the number of records read whole before this one: with k = 5 and index 2
// the text names record 3 and ends "after 2 of 5 records".
failure instance_reader::missing(std::int64_t index, const char* what) const {
    std::string text = std::string(what) + ": missing, the input ends";
    if (index >= 0)
        text += " after " + std::to_string(index) + " of " + std::to_string(h_.k) + " records";
    return bad(index, text);
}

// Turns each lexer result into a failure, or nothing on success; v counts only when nothing is
// returned.
std::optional<failure> instance_reader::item(const char* what, std::int64_t index,
                                             std::int64_t lo, std::int64_t hi,
                                             std::int64_t& v) {
    switch (lex_.integer(lo, hi, v)) {
    case lex::ok:
        return std::nullopt;
    case lex::end:
        return missing(index, what);
    case lex::not_a_number:
        return bad(index, std::string(what) + ": not a number");
    case lex::out_of_range:
        return bad(index, std::string(what) + ": out of range (" + range(lo, hi) + ")");
    // Leaves the switch for the return below, the one outcome here with exit_system, since the
    // stream failed and not the format.
    case lex::read_error:
        break;
    }
    return failure{exit_system, "read error: " + lex_.error()};
}

// Must run before read_segment(), which checks against h_: with its initial zero sides every cell
// would be outside. A negative k passes here, as only its 64-bit range is checked.
std::optional<failure> instance_reader::read_header(header& h) {
    if (auto f = item("n", -1, 0, max_side, h_.n)) return f;
    if (auto f = item("m", -1, 0, max_side, h_.m)) return f;
    if (auto f = item("k", -1, i64_min, i64_max, h_.k)) return f;
    // The caller's header is written only once all three items are read.
    h = h_;
    return std::nullopt;
}

std::optional<failure> instance_reader::read_segment(std::int64_t index, segment& s) {
    std::int64_t x = 0, y = 0, len = 0;
    if (auto f = item("x", index, i32_min, i32_max, x)) return f;
    if (auto f = item("y", index, i32_min, i32_max, y)) return f;
    if (auto f = item("len", index, i32_min, i32_max, len)) return f;
    // One byte is taken, whatever it is, so "4D" gives len 4 and dir D without a space between.
    switch (lex_.character(s.dir)) {
    case lex::ok:
        break;
    case lex::read_error:
        return failure{exit_system, "read error: " + lex_.error()};
    default:
        return missing(index, "dir");
    }
    // The casts lose nothing, as item() held all three to the 32-bit range.
    s.x = static_cast<std::int32_t>(x);
    s.y = static_cast<std::int32_t>(y);
    s.len = static_cast<std::int32_t>(len);
    direction(s.dir, s.dr, s.dc);

    // The inner cells lie between the start cell and the far end, so the
    // record is inside the grid when those two are. 64-bit arithmetic keeps
    // a huge len from wrapping around into the grid.
    const std::int64_t reach = len >= 3 ? len - 1 : 1;
    const std::int64_t r0 = x - 1, c0 = y - 1;
    // For x = 2, y = 3, len = 4 and R, the start is (1, 2), reach is 3 and the far end (1, 5),
    // with 2 inner cells. A len below 3, even a negative one, still reaches one cell.
    const std::int64_t r1 = r0 + reach * s.dr, c1 = c0 + reach * s.dc;
    auto inside = [&](std::int64_t r, std::int64_t c) {
        return r >= 0 && r < h_.n && c >= 0 && c < h_.m;
    };
    auto outside = [&](const char* what, std::int64_t r, std::int64_t c) {
        return bad(index, std::string(what) + " at row " + std::to_string(r + 1) +
                              ", column " + std::to_string(c + 1) +
                              " is outside the grid of " + std::to_string(h_.n) +
                              " rows and " + std::to_string(h_.m) + " columns");
    };
    if (!inside(r0, c0))
        return outside("start cell", r0, c0);
    if (!inside(r1, c1))
        return outside("far end", r1, c1);
    // Both cells passed inside(), so they lie below sides of at most max_side and fit 32 bits.
    s.row = static_cast<std::int32_t>(r0);
    s.col = static_cast<std::int32_t>(c0);
    s.far_row = static_cast<std::int32_t>(r1);
    s.far_col = static_cast<std::int32_t>(c1);
    s.inner = len >= 3 ? static_cast<std::int32_t>(len - 2) : 0;
    return std::nullopt;
}

}  // namespace ferrow
