// ferrow: reading the instance: the header, then one record at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

#include "ferrow.h"
#include "lexer.h"
#include "segment.h"

namespace ferrow {

// Rows and columns are 32-bit signed, so a side holds at most this many cells.
inline constexpr std::int64_t max_side = 2147483647;

// Why a run ends without a verdict: the exit status and a message. For
// input that breaks the format, the reader keeps the facts the message is
// written from (see reader::outcome_of), so that what an item that reads
// well returns stays small.
struct failure {
    int status;
    std::string message;
};

// The header: rows, columns and the number of records that follow.
struct header {
    std::int64_t n = 0, m = 0, k = 0;
};

// "1 row", "3 rows": a count with its noun in the singular or the plural.
std::string count_of(std::int64_t n, const char* one, const char* many);

// Reads the instance item by item and checks each record against the grid,
// so that every segment it yields lies wholly inside the grid.
class reader {
public:
    explicit reader(std::streambuf& in) : lex_(in) {}
    // A reader that begins where a record of the instance of header h
    // begins, the header read elsewhere: for a part of the input read
    // apart from the rest.
    reader(std::streambuf& in, const header& h) : lex_(in), h_(h) {}

    // Takes the lexer's block now (lexer::ready).
    void ready() { lex_.ready(); }

    // Whether the last failure was the input running out: where a record
    // would begin, or in the header or a record.
    enum class ending { no, between_records, inside };
    ending ended() const { return ended_; }

    std::optional<failure> read_header(header& h);

    // Reads record number index (from 0) of the k the header announced, and
    // where it lies. Inlined into the reading loop: a plain record inside
    // the grid, the common one, costs the lexer's plain_record, locate and
    // four comparisons, with the segment kept in registers; every other
    // record takes the careful path, which checks it in the order its
    // message needs.
    [[gnu::always_inline]] std::optional<failure> read_record(std::int64_t index, record& r, segment& s) {
        std::int64_t v[3];
        char dir;
        if (!lex_.plain_record(v, dir)) [[unlikely]]
            return read_careful(index, r, s);
        r = {static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]), static_cast<std::int32_t>(v[2]), dir};
        s = locate(r);
        // The start cell and the far end inside the grid, the inner cells
        // between them: one unsigned comparison a bound, a negative index
        // being larger than any side. An empty grid fails them all.
        const auto rows = static_cast<std::uint64_t>(h_.n), cols = static_cast<std::uint64_t>(h_.m);
        if (static_cast<std::uint64_t>(s.row) < rows && static_cast<std::uint64_t>(s.col) < cols &&
            static_cast<std::uint64_t>(s.far_row) < rows && static_cast<std::uint64_t>(s.far_col) < cols) [[likely]]
            return std::nullopt;
        return outside(index, r, s);
    }

    // Where the record just read starts, and its byte offset.
    spot record_start() const { return lex_.start(3); }
    std::int64_t record_offset() const { return lex_.start_offset(3); }

    // The first text after the last item read, if the input read so far
    // holds any: nothing more is read to find it.
    std::optional<spot> text_after() const { return lex_.peek_after(); }

    // The outcome of a run that failure f, the last this reader returned,
    // ends: with the facts of how the input breaks the format, when it does.
    [[gnu::cold]] outcome outcome_of(failure f);

private:
    // The record read item by item, where plain_record cannot read it, then
    // checked against the grid (outside).
    [[gnu::noinline]] std::optional<failure> read_careful(std::int64_t index, record& r, segment& s);
    // Checks record index, read as r and lying at s, against the grid: the
    // failure of the first of its items found at fault, or nothing when it
    // lies inside after all.
    [[gnu::noinline]] std::optional<failure> outside(std::int64_t index, const record& r, const segment& s);
    // Reads the items of record index one at a time: x, y and len into v,
    // then its letter.
    [[gnu::noinline]] std::optional<failure> read_items(std::int64_t index, std::int64_t (&v)[3], char& dir);
    // Reads integer item `what` of record index (-1 for the header), which
    // follows item `before` (null for the first, n).
    std::optional<failure> item(const char* what, const char* before, std::int64_t index,
                                std::int64_t lo, std::int64_t hi, std::int64_t& v);
    // The failure for input that breaks the format as e says: its message
    // is written from e, which the reader keeps.
    failure broken(format_error e);
    // The failure for an item that does not begin an integer: a byte order
    // mark, a token that holds it and the item before, or what stands there.
    failure not_integer(const char* what, const char* before, std::int64_t index);
    // The failure "line L, column C: record R: WHAT: expected EXPECTED,
    // found FOUND" about item `what` of record index (from 0; without the
    // record for the header, index -1) at `where`.
    failure bad(spot where, std::int64_t index, const char* what, std::string expected, std::string found);
    // The same, where what was found is the input's `bytes` (cut short of
    // more when `cut`), quoted in the message and kept alone besides.
    failure quoting(spot where, std::int64_t index, const char* what, std::string expected, std::string bytes,
                    bool cut);
    // The item `what`, which should have been `expected`, is missing: the
    // input ends. The message points just past the last item.
    failure missing(std::int64_t index, const char* what, const char* expected);

    lexer lex_;
    header h_;
    std::optional<format_error> error_;  // how the input broke the format, once it did
    ending ended_ = ending::no;
};

}  // namespace ferrow
