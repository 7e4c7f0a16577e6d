// ferrow: reading the instance, with a message for every way it can break
// the format: a missing or non-numeric item, a number beyond its type, too
// few records, or a record that leaves the grid.
#include "reading.h"

#include <limits>

#include "ferrow.h"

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

failure reader::bad(std::int64_t index, const std::string& what) const {
    std::string where = "line " + std::to_string(lex_.line()) + ": ";
    if (index >= 0)
        where += "record " + std::to_string(index + 1) + ": ";
    return {exit_input, where + what};
}

failure reader::missing(std::int64_t index, const char* what) const {
    std::string text = std::string(what) + ": missing, the input ends";
    if (index >= 0)
        text += " after " + std::to_string(index) + " of " + std::to_string(h_.k) + " records";
    return bad(index, text);
}

std::optional<failure> reader::item(const char* what, std::int64_t index, std::int64_t lo,
                                    std::int64_t hi, std::int64_t& v) {
    switch (lex_.integer(lo, hi, v)) {
    case lex::ok:
        return std::nullopt;
    case lex::end:
        return missing(index, what);
    case lex::not_a_number:
        return bad(index, std::string(what) + ": not a number");
    case lex::out_of_range:
        return bad(index, std::string(what) + ": out of range (" + range(lo, hi) + ")");
    case lex::read_error:
        break;
    }
    return failure{exit_system, "read error: " + lex_.error()};
}

std::optional<failure> reader::read_header(header& h) {
    if (auto f = item("n", -1, 0, max_side, h_.n)) return f;
    if (auto f = item("m", -1, 0, max_side, h_.m)) return f;
    if (auto f = item("k", -1, i64_min, i64_max, h_.k)) return f;
    h = h_;
    return std::nullopt;
}

std::optional<failure> reader::read_record(std::int64_t index, record& r, segment& s) {
    std::int64_t x = 0, y = 0, len = 0;
    if (auto f = item("x", index, i32_min, i32_max, x)) return f;
    if (auto f = item("y", index, i32_min, i32_max, y)) return f;
    if (auto f = item("len", index, i32_min, i32_max, len)) return f;
    switch (lex_.character(r.dir)) {
    case lex::ok:
        break;
    case lex::read_error:
        return failure{exit_system, "read error: " + lex_.error()};
    default:
        return missing(index, "dir");
    }
    r.x = static_cast<std::int32_t>(x);
    r.y = static_cast<std::int32_t>(y);
    r.len = static_cast<std::int32_t>(len);
    s = locate(r);

    // The inner cells lie between the start cell and the far end, so the
    // record is inside the grid when those two are.
    auto inside = [&](std::int64_t row, std::int64_t col) {
        return row >= 0 && row < h_.n && col >= 0 && col < h_.m;
    };
    auto outside = [&](const char* what, std::int64_t row, std::int64_t col) {
        return bad(index, std::string(what) + " at row " + std::to_string(row + 1) +
                              ", column " + std::to_string(col + 1) +
                              " is outside the grid of " + std::to_string(h_.n) +
                              " rows and " + std::to_string(h_.m) + " columns");
    };
    if (!inside(s.row, s.col))
        return outside("start cell", s.row, s.col);
    if (!inside(s.far_row, s.far_col))
        return outside("far end", s.far_row, s.far_col);
    return std::nullopt;
}

}  // namespace ferrow
