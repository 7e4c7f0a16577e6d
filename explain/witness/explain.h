// ferrow-explain: why ferrow says Yes or No, with a witness anyone can check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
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
    struct step {
        std::size_t record;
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
// more than it has cells, or the whole group (`whole_group`).
struct imbalance {
    group_counts group;
    buffer<cell> cells;  // a witness can be as large as the input
    buffer<std::size_t> records;
    bool whole_group = false;
};

// Yes: what the rules saw. Every cell without links is a group of its own,
// not counted in `groups`; `fullest` is the group with the least room under
// rule 3.
struct all_hold {
    std::uint64_t end_cells = 0, forced_ends = 0, groups = 0;
    std::optional<group_counts> fullest;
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

// A hint at a likely slip: a record whose letter is none of D, U, R and L
// (it stays on its start cell), told apart as one of those in the other
// case, a digit (a letter may be missing), or any other; or text after
// the last record (k may be too small).
struct note {
    enum class kind { stays, other_case, digit, more_input };
    kind what;
    std::size_t record;  // the record, or for more_input the last one
    spot at;             // for more_input: where the text after it begins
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

    // For the picture: every forced end, when asked for the picture.
    buffer<cell> forced_cells;
};

// Reads one instance and explains ferrow's verdict on it. `forced_cells`
// is filled only when `picture` is set. With `places_later`, the records'
// lines and columns are not kept: place_records must then find those of
// the records shown, and of the notes, before they are written.
explanation explain(std::streambuf& in, bool picture, bool places_later = false);

// Finds the line and column of records `which` (in input order), by one
// pass over the input, read again from fd, in which it began at byte
// `start`, up to the last of them; fills the places of the notes on them.
// Each record placed must read again as it was checked: otherwise, or when
// the input cannot be read again up to there, the message that says so
// comes back and no place is made up. With `quote`, their texts are read
// in the same pass, as quote_records reads them. Time linear in the input
// up to there; memory 12 bytes a record placed.
std::optional<std::string> place_records(int fd, std::int64_t start, explanation& e,
                                         const std::vector<std::size_t>& which, bool quote = false);

// Reads the text of records `which` (in input order) from fd, in which the
// input began at byte `start`; each must read again as it was checked, or
// the message that says why not comes back. Time linear in those records;
// memory only for those written otherwise than their values print.
std::optional<std::string> quote_records(int fd, std::int64_t start, explanation& e,
                                         const std::vector<std::size_t>& which);

// The records to quote: every one the witness and the notes name, for the
// JSON; those the text shows, for the text, which cuts long lists.
std::vector<std::size_t> records_to_quote(const explanation& e);
std::vector<std::size_t> records_shown(const explanation& e);

// The text of record i as written, if it was quoted.
std::optional<quoted> text_of(const explanation& e, std::size_t i);

// Writes record r as its values print, one space apart, at `out`: at most
// 37 bytes, their number returned.
std::size_t plain_text(const record& r, char* out);

// Whether record i was quoted and is written as its values print, one
// space apart: text_of rebuilds its text from them.
bool quoted_plainly(const explanation& e, std::size_t i);

// A stream buffer that reads through to `source` as the lexer does, and
// keeps a copy of every byte it hands on in an unnamed temporary file, so
// that input that cannot be read twice can be quoted all the same.
class spool : public std::streambuf {
public:
    explicit spool(std::streambuf& source);
    ~spool() override;
    spool(const spool&) = delete;
    spool& operator=(const spool&) = delete;

    // The copy, once done() says that all of it reached the file; -1 when
    // no temporary file could be had.
    int fd() const;
    bool done();

protected:
    int_type underflow() override;
    std::streamsize showmanyc() override;

private:
    std::streambuf& source_;
    std::FILE* file_;
    char block_[1 << 16];
};

// The rules as the text and the JSON name them: rule 2 has two parts.
struct rule_name {
    int number;
    const char* name;
};
rule_name name_of(rule r);

// What a record does in a witness, in one vocabulary for the text and the
// JSON: it makes the cell an inner cell; it meets an inner cell already
// taken; it stays on its start cell and covers it twice; it has one end, or
// both, on the cell; it forces the next cell of a chain; it joins two cells
// of an unbalanced part.
enum class role { makes_inner, meets, covers_twice, end, both_ends, forces, joins };

// The records of the witness's ends on a crowded cell, a record with both
// of them there once.
struct ended {
    std::size_t record;
    bool both;
};
std::vector<ended> ends_of(const crowd& c);

// Bytes of the input as both forms show them: printable ASCII as it is, a
// backslash doubled, and every other byte as \xNN.
std::string escaped(std::string_view bytes);

// The parts of a message about input that breaks the format.
struct fault {
    std::int64_t line = 0, column = 0;
    std::int64_t record = 0;  // from 1; 0 for the header
    std::string item, expected, found;
};
// The parts of o's message, when o is about input that breaks the format.
std::optional<fault> fault_of(const outcome& o);

// The version of the JSON documents' form; it changes when a key's meaning
// or type does.
inline constexpr int json_version = 1;

// What a note says, in the same words in the text and the JSON.
std::string hint_of(const explanation& e, const note& n);

// The three forms.
void write_text(std::ostream& out, const explanation& e);
void write_json(std::ostream& out, const explanation& e);
void write_svg(std::ostream& out, const explanation& e);

// One line about an instance among many: "FILE: Yes", or "FILE:LINE:COLUMN:
// No, rule N (name): ..." at the deciding record; or its error.
void write_brief(std::ostream& out, const explanation& e);
void write_brief_error(std::ostream& out, const std::string& file, const outcome& o);

// The JSON document of a run that gives no verdict: a format error, or a
// failure to read or to find memory.
void write_json_error(std::ostream& out, const std::string& file, const outcome& o);

}  // namespace ferrow::explain
