// ferrow: reading the instance, with a message for every way it can break
// the format: a missing or non-numeric item, a number beyond its type, too
// few records, or a record that leaves the grid. A message points at the
// item at fault by line and column, says what was expected there and quotes
// what was found; it is written from those facts (format_error), which
// travel with it.
#include "reading.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

#include "escape.h"
#include "ferrow.h"

namespace ferrow {

namespace {

constexpr std::int64_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();

std::string grid_of(const header& h) {
    return "the grid of " + count_of(h.n, "row", "rows") + " and " + count_of(h.m, "column", "columns");
}

std::string cell_at(std::int64_t x, std::int64_t y) {
    return "row " + std::to_string(x) + ", column " + std::to_string(y);
}

// The message of each form, after "ITEM: ".
struct form_text {
    const format_error& e;
    std::string operator()(const format_error::mismatch&) const {
        return "expected " + e.expected + ", found " + e.found;
    }
    std::string operator()(const format_error::glued& g) const {
        std::string next = g.next;
        if (g.next_record > 0)
            next += " of record " + std::to_string(g.next_record);
        return e.found + " is not " + e.expected + ": " + e.item + " ends at " + quote(g.end, false) + " and " + next +
               " cannot begin there";
    }
    std::string operator()(const format_error::byte_order_mark&) const {
        return "found " + e.found + " before the number; save the file as UTF-8 without a byte order mark";
    }
};

}  // namespace

std::string count_of(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

std::string message_without_place(const format_error& e) {
    std::string text;
    if (e.record > 0)
        text = "record " + std::to_string(e.record) + ": ";
    return text + e.item + ": " + std::visit(form_text{e}, e.form);
}

std::string message_of(const format_error& e) {
    return "line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " +
           message_without_place(e);
}

failure reader::broken(format_error e) {
    failure f{exit_input, message_of(e)};
    error_ = std::move(e);
    return f;
}

outcome reader::outcome_of(failure f) {
    outcome o{f.status, false, std::move(f.message)};
    if (f.status == exit_input)
        o.error = std::move(error_);
    return o;
}

failure reader::bad(spot where, std::int64_t index, const char* what, std::string expected, std::string found) {
    return broken({where.line, where.column, index + 1, what, std::move(expected), std::move(found), {}, {}, false});
}

failure reader::quoting(spot where, std::int64_t index, const char* what, std::string expected, std::string bytes,
                        bool cut) {
    std::string found = quote(bytes, cut);
    return broken({where.line, where.column, index + 1, what, std::move(expected), std::move(found), {},
                   std::move(bytes), cut});
}

// A person looks for the token as written: where an item runs into the
// next with no whitespace between ("1.0", "5x5"), the message points at
// the token and names both items. The previous item of x is the last of
// the record before (dir), or k.
failure reader::not_integer(const char* what, const char* before, std::int64_t index) {
    const std::string& found = lex_.found();
    if (before == nullptr) {
        if (lex_.start(0) == spot{} && found.starts_with("\xEF\xBB\xBF"))
            return broken({1, 1, 0, what, "an integer", "a UTF-8 byte order mark (the bytes EF BB BF)",
                           format_error::byte_order_mark{}, "\xEF\xBB\xBF", false});
    } else if (std::string token = lex_.glued_before(); !token.empty()) {
        const bool new_record = std::string_view(what) == "x";
        token += found;
        const bool more = lex_.found_more() || token.size() > lexer::excerpt_size;
        token.resize(std::min(token.size(), lexer::excerpt_size));
        const spot at = lex_.start(1);
        return broken({at.line, at.column, new_record ? index : index + 1, before,
                       std::string_view(before) == "dir" ? "a direction letter" : "an integer", quote(token, more),
                       format_error::glued{what, new_record ? index + 1 : 0, found.substr(0, 1)}, token, more});
    }
    return quoting(lex_.start(0), index, what, "an integer", found, lex_.found_more());
}

failure reader::missing(std::int64_t index, const char* what, const char* expected) {
    std::string found = "the end of the input";
    if (index >= 0)
        found += " after " + std::to_string(index) + " of " + std::to_string(h_.k) + " records";
    return bad(lex_.after_last(), index, what, expected, found);
}

std::optional<failure> reader::item(const char* what, const char* before, std::int64_t index, std::int64_t lo,
                                    std::int64_t hi, std::int64_t& v) {
    switch (lex_.integer(lo, hi, v)) {
    case lex::ok:
        return std::nullopt;
    case lex::end:
        ended_ = ending::inside;
        return missing(index, what, "an integer");
    case lex::not_a_number:
        return not_integer(what, before, index);
    case lex::out_of_range:
        return quoting(lex_.start(0), index, what, "an integer from " + std::to_string(lo) + " to " + std::to_string(hi),
                       lex_.found(), lex_.found_more());
    case lex::read_error:
        break;
    }
    return failure{exit_system, "read error: " + lex_.error()};
}

std::optional<failure> reader::read_items(std::int64_t index, std::int64_t (&v)[3], char& dir) {
    if (auto f = item("x", index == 0 ? "k" : "dir", index, i32_min, i32_max, v[0])) {
        if (ended_ == ending::inside)
            ended_ = ending::between_records;
        return f;
    }
    if (auto f = item("y", "x", index, i32_min, i32_max, v[1])) return f;
    if (auto f = item("len", "y", index, i32_min, i32_max, v[2])) return f;
    switch (lex_.character(dir)) {
    case lex::ok:
        return std::nullopt;
    case lex::read_error:
        return failure{exit_system, "read error: " + lex_.error()};
    default:
        ended_ = ending::inside;
        return missing(index, "dir", "a direction letter");
    }
}

std::optional<failure> reader::read_header(header& h) {
    if (auto f = item("n", nullptr, -1, 0, max_side, h_.n)) return f;
    if (auto f = item("m", "n", -1, 0, max_side, h_.m)) return f;
    if (auto f = item("k", "m", -1, i64_min, i64_max, h_.k)) return f;
    h = h_;
    return std::nullopt;
}

std::optional<failure> reader::read_careful(std::int64_t index, record& r, segment& s) {
    std::int64_t v[3];
    if (auto f = read_items(index, v, r.dir))
        return f;
    r.x = static_cast<std::int32_t>(v[0]);
    r.y = static_cast<std::int32_t>(v[1]);
    r.len = static_cast<std::int32_t>(v[2]);
    s = locate(r);
    return outside(index, r, s);
}

std::optional<failure> reader::outside(std::int64_t index, const record& r, const segment& s) {
    const std::int64_t x = r.x, y = r.y, len = r.len;
    // The start cell, then the far end: the inner cells lie between the two,
    // so the record is inside the grid when they are. The items of the
    // record are the last four read: x three back, dir the last.
    if (h_.n == 0 || h_.m == 0)
        return bad(lex_.start(3), index, "x", "no record, since " + grid_of(h_) + " has no cells",
                   "a record at " + cell_at(x, y));
    if (s.row < 0 || s.row >= h_.n)
        return bad(lex_.start(3), index, "x", "a row from 1 to " + std::to_string(h_.n), std::to_string(x));
    if (s.col < 0 || s.col >= h_.m)
        return bad(lex_.start(2), index, "y", "a column from 1 to " + std::to_string(h_.m), std::to_string(y));
    if (s.far_row >= 0 && s.far_row < h_.n && s.far_col >= 0 && s.far_col < h_.m)
        return std::nullopt;
    // Steps from the start cell to the edge the segment runs toward. With
    // none, no length helps and the direction is at fault; with some, the
    // segment is longer than they allow (a length of 2 or less takes one).
    const std::int64_t room = s.dr > 0 ? h_.n - 1 - s.row : s.dr < 0 ? s.row : s.dc > 0 ? h_.m - 1 - s.col : s.col;
    if (room == 0)
        return quoting(lex_.start(0), index, "dir", "a direction that stays on " + grid_of(h_) + " from " + cell_at(x, y),
                       std::string(1, r.dir), false);
    return bad(lex_.start(1), index, "len",
               "at most " + std::to_string(room + 1) + " going " + r.dir + " from " + cell_at(x, y) + " on " +
                   grid_of(h_),
               std::to_string(len));
}

}  // namespace ferrow
