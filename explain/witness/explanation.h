// ferrow-explain: the facts of an explanation: one witness type per rule and
// one for Yes, what they name, the notes and the records' texts as written.
// Plain data and small queries over it: no input or output here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "buffer.h"
#include "cell_keys.h"
#include "ferrow.h"
#include "record_log.h"

namespace ferrow::explain {

// The rules, in the order in which they are checked.
enum class rule { placement, ends, forced_ends, balance };

// How a cell came to be occupied: from its seed, an occupied cell (an inner
// cell of record `inner_of`) that carries segment ends, through one forced
// end per step, each forced by the record of that step.
struct chain {
    cell seed;
    std::size_t inner_of = 0;
    // 12 bytes a step: a record number takes 31 bits (max_records).
    struct step {
        std::uint32_t record;
        cell forced;
    };
    buffer<step> steps;  // a chain can take millions of steps
};

// A group of linked cells and its counts, from its first cell by rows.
struct group_counts {
    cell first;
    std::int64_t cells = 0, entries = 0;
};

// Why the verdict is what it is: one witness for each rule that can decide
// No, and a summary when every rule holds. Records count from 0 here and
// from 1 wherever they are shown.

// Rule 1: `later`, the first record in input order to meet an inner cell
// already taken, meets `at`, an inner cell of `earlier` (the same record
// when a segment that stays on its start cell covers it twice).
struct clash {
    cell at;
    std::size_t earlier = 0, later = 0;
};

// The five-end limit: `at`, the first such cell by rows, carries `ends`
// segment ends, more than 5. Six of them prove it: the witness is the last
// six in input order, `last`, the record of each, in input order (a record
// with both ends among them twice, one after the other). Its last record is
// the last record with an end on the cell, the culprit under --all.
inline constexpr std::size_t witness_ends = 6;
struct crowd {
    cell at;
    std::uint64_t ends = 0;
    std::array<std::uint32_t, witness_ends> last{};
};

// Rule 2: `at` is forced, by the last step of `forcing`, but it is occupied
// already: an inner cell of a record, or forced before by another chain.
struct blocked_end {
    struct inner_of {
        std::size_t record;
    };
    cell at;
    chain forcing;
    std::variant<inner_of, chain> holder;
};

// Rule 3: the group from `group.first` holds fewer cells than half its link
// entries; `cells` and `records` are a connected part of it with one record
// more than it has cells, or the whole group (`whole_group`). `walk` is
// the part's records in the order of one walk along the loops and paths
// they make, taking each once, as positions in `records`; empty for a whole
// group, whose records are in input order.
struct imbalance {
    group_counts group;
    buffer<cell> cells;  // a witness can be as large as the input
    buffer<std::size_t> records;
    bool whole_group = false;
    buffer<std::uint32_t> walk;
};

// Yes: what the rules saw. Every cell without links is a group of its own,
// not counted in `groups`; `fullest` is the group with the least room under
// rule 3, and `fullest_cells` its cells, kept for a picture (else empty).
struct all_hold {
    std::uint64_t end_cells = 0, forced_ends = 0, groups = 0;
    std::optional<group_counts> fullest;
    buffer<cell> fullest_cells;
};

using answer = std::variant<all_hold, clash, crowd, blocked_end, imbalance>;

// The rule that decided No, none for Yes.
std::optional<rule> rule_of(const answer& a);

// The cell at which the deciding rule objected.
std::optional<cell> deciding_cell(const answer& a);

// The records a witness names, each once, in input order.
std::vector<std::size_t> records_named(const answer& a);
// Calls `each` on every record a witness names, in no set order, some more
// than once, without listing them.
void for_each_named(const answer& a, const std::function<void(std::size_t)>& each);

// Sorts `which` and drops the repeats. Time O(n log n), or O(n + m) for
// a long list of records numbered below m with m at most 64 n, where a
// bitmap of m bits takes the place of the sort.
void ascending_once(std::vector<std::size_t>& which);

// The record whose place a short answer points at: the one that meets the
// taken inner cell; the last record with an end on the crowded cell; the one
// that forces the occupied end; the last of the unbalanced part in input
// order. None for Yes.
std::optional<std::size_t> deciding_record(const answer& a);

// The records of the witness's ends on a crowded cell, a record with both
// of them there once.
struct ended {
    std::size_t record;
    bool both;
};
std::vector<ended> ends_of(const crowd& c);

// The cell of segment end e (end 2i is the start cell of record i, end 2i + 1
// its far end).
cell cell_of_end(const record_log& records, std::uint64_t e);

// A hint at a likely slip: a record whose letter is none of D, U, R and L
// (it stays on its start cell), told apart as one of those in the other
// case, a digit (a letter may be missing), or any other; or text after
// the last record (k may be too small).
struct note {
    enum class kind { stays, other_case, digit, more_input, short_length };
    kind what;
    // A letter that is the first byte of a multi-byte UTF-8 character: the
    // bytes that follow it in that character, once read again (rest_size 0
    // until then, or when they do not make one).
    char rest[3] = {};
    std::uint8_t rest_size = 0;
    // No record: a more_input note after a header that asks for none.
    static constexpr std::size_t no_record = static_cast<std::size_t>(-1);
    std::size_t record;  // the record, or for more_input the last one (or no_record)
    spot at;             // for more_input: where the text after it begins
};

// A line of the input as a message shows it under its place: the bytes
// around a column, escaped as text, "..." where the line is cut, and where
// in `text` the caret goes.
struct excerpt {
    std::int64_t line = 0;
    std::string text;
    std::size_t caret = 0;
};

// A likely slip behind input that breaks the format (or behind a note),
// found by looking back from where it shows: a record that took a digit or
// a sign from a later line as its letter (its own letter missing), a
// header whose k is read from the line where record 1 begins (an integer
// of the header missing), record 1 begun on the header's line with a
// digit or a sign for its letter (an integer too many in the header), or a
// record that took the first byte of an integer as its letter (an integer
// where its letter stands, `integer` its first bytes).
struct slip {
    enum class kind { letter_missing, header_short, header_long, integer_for_letter };
    kind what;
    std::size_t record = 0;         // the record that took the letter, from 0
    char letter = 0;                // the letter it took
    spot at;                        // where the note stands: the record, or k
    std::int64_t letter_line = 0;   // the line the letter was taken from; header_short: the line of m
    std::int64_t k = 0;             // header_short: the k read
    std::string integer;            // integer_for_letter: the integer, its first bytes
    std::optional<excerpt> line;    // the line at `at`, quoted
};

// A record's text as written: at most quoted_most bytes of it, and whether
// it goes on beyond them.
inline constexpr std::size_t quoted_most = 40;
struct quoted {
    char bytes[quoted_most];
    std::uint8_t size = 0;
    bool cut = false;
    std::string_view text() const { return {bytes, size}; }
};

// The texts of the records quoted. Most records are written as their values
// print, one space apart ("2 1 5 R"): those are rebuilt from their values
// when shown, and only the others are kept, so that a witness as long as
// the input costs no memory for its texts.
struct quotes {
    bool read = false;                // whether the records to quote were read again
    std::vector<std::size_t> records; // those written otherwise, ascending
    std::vector<std::uint64_t> ends;  // where the text of each ends in `bytes`, times 2, plus 1 when cut
    std::string bytes;
};

// The explanation of a run.
struct explanation {
    std::string file;                 // the instance's name as shown: its path, or <stdin>
    outcome result;                   // ferrow's outcome: the verdict, or the status and message
    std::int64_t rows = 0, cols = 0;  // the grid
    record_log records;               // every record read, with its line
    answer why;                       // meaningful when the outcome is a verdict

    // Legal but likely a slip; never a change to the verdict.
    std::vector<note> notes;

    // The text of the records the witness and the notes name, as written;
    // filled by quote_records.
    quotes texts;

    // The line of the headline's place, quoted when the text shows it; for
    // input that breaks the format, the line of the error's place.
    std::optional<excerpt> headline_line;

    // The slips found looking back from a format error, or from a note.
    std::vector<slip> slips;

    // For the picture: every forced end, when asked for the picture.
    buffer<cell> forced_cells;
};

// The text of record i as written, if it was quoted.
std::optional<quoted> text_of(const explanation& e, std::size_t i);

// Writes record r as its values print, one space apart, at `out`: at most
// 37 bytes, their number returned.
std::size_t plain_text(const record& r, char* out);

// Whether record i was quoted and is written as its values print, one
// space apart: text_of rebuilds its text from them.
bool quoted_plainly(const explanation& e, std::size_t i);

}  // namespace ferrow::explain
