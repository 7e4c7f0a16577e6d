// ferrow-explain: the phrase book: the words every form says alike, each
// written here once: the verdict, the rules' names, the headline, a cell, a
// place, a record, what a record does in a witness, what a note says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "explanation.h"
#include "mentions.h"

namespace ferrow::explain {

// "Yes" or "No".
const char* verdict_word(bool yes);

// The rules as the forms name them: rule 2 has two parts.
struct rule_name {
    int number;
    const char* name;
};
rule_name name_of(rule r);

// A rule as the JSON names it, in the one spelling of the JSON's names
// (lower case, words joined by hyphens): "placement", "ends",
// "forced-ends", "balance".
const char* rule_key(rule r);

// What rule r asks of an instance, as one sentence: "No cell is an inner
// cell of two segments, nor twice of one."
const char* rule_asks(rule r);

// What the format asks of an input, and what a note is, as one sentence
// each, for the forms that describe every kind of message they can give.
const char* format_asks();
const char* note_is();

// "rule 1 (placement)", as the text names a rule.
std::string rule_words(rule r);

// What the text says at the deciding record: "No, rule 1 (placement): row
// 2, column 3 is an inner cell of two segments", or for Yes "the three rules
// hold for 3 records". `cell_at`, when given, is told where in it the
// deciding cell is named (npos for Yes).
std::string headline_of(const explanation& e, std::size_t* cell_at = nullptr);

// The pictures' title: the headline, shorter: "No: rule 1, placement: row
// 2, column 3 is an inner cell of two segments", "Yes: the three rules hold
// for 3 records". `cell_at`, when given, is told where in it the deciding
// cell is named (npos for Yes).
std::string title_of(const explanation& e, std::size_t* cell_at = nullptr);

// Where words name a cell: "row R, column C" begins at byte `at` of them.
struct cell_named {
    std::size_t at;
    cell c;
};

// "row R, column C", counted from 1, of the cell at row and column (from 0).
std::string cell_words(std::int64_t row, std::int64_t col);
inline std::string cell_words(cell c) { return cell_words(c.row, c.col); }

// FILE as a line of text names it: escaped (text_escaped), so that a line
// feed or another control byte in a path can neither break the line nor
// forge another.
std::string file_words(std::string_view file);

// The fullest group of a Yes, as the summary and the pictures say it: "the
// fullest group, the one with the least room under rule 3: 1 cell and 1
// link entry, from row 2, column 2", and ", framed" in a picture that frames
// it. `first_at`, when given, is told where in them its first cell is named.
std::string fullest_words(const group_counts& g, bool framed = false, std::size_t* first_at = nullptr);

// The groups of a Yes, counted as a walk through the grid meets them: every
// cell is in one. "groups: 6, of which 3 of linked cells", then apart "cells
// without links, each a group of its own: 3", on a grid of rows x cols.
std::string groups_words(const all_hold& yes, std::int64_t rows, std::int64_t cols);
std::string unlinked_words(const all_hold& yes, std::int64_t rows, std::int64_t cols);

// What a picture's labels cover: "6 of 6 witness records labelled, 120 of
// 1388 others", with the witness's records left without one named after
// it, the first few of them: "(none for record 406, record 409)".
std::string labelled_words(std::size_t witness_labelled, std::size_t witness, std::size_t others_labelled, std::size_t others,
                           const std::vector<std::size_t>& left_out);

// What a forcing arrow in a picture says: "step 2 of the forcing: record 3
// has an end on ..., so it forces its other end, ...".
std::string forcing_step_words(std::size_t step, const mention& m, const record_log& records);

// "FILE:LINE:COLUMN", where a person finds a place in the input.
std::string place_words(std::string_view file, spot at);

// How grave a message of the text is, in the compiler form: an error (a
// problem, or input that breaks the format), a note at a related place, a
// help that proposes a change.
enum class severity { error, note, help };

// ": error: ", ": note: ", ": help: ", the word after a message's place.
const char* severity_words(severity s);

// "record R", record i counted from 1.
std::string record_words(std::size_t i);

// A role as the JSON names it: "makes-inner", "meets", ...
const char* role_name(role r);

// What the record of m does, as the text's note says it: "makes it an inner
// cell", "has an end on row 1, column 2, so it forces its other end, row 1,
// column 3", ... A chain's seed names its cell, where the others say "it"
// of the deciding cell. `cells`, when given, is told where in them each
// cell is named.
std::string role_words(const mention& m, bool in_chain, const record_log& records, std::vector<cell_named>* cells = nullptr);

// A chain's part in a witness, as the JSON names it: "forcing" or "holder".
const char* chain_name(list_kind k);

// A note's kind as the JSON names it: "stays", "other-case", ...
const char* note_name(note::kind k);

// What an other_case note proposes: "did you mean R?"; the text says it
// right under the headline too.
std::string help_of(const explanation& e, const note& n);

// What a note says, in the same words in the text and the JSON. `named`,
// when given, is told where in them the note names a record (a note of more
// input names the record the input goes on after), or npos; `cells`, when
// given, where they name each cell.
std::string hint_of(const explanation& e, const note& n, std::size_t* named = nullptr, std::vector<cell_named>* cells = nullptr);

// The page's tab title: "FILE: No - ferrow-explain", the file first, where
// a narrow tab still shows it.
std::string page_title(std::string_view file, bool yes);

// The title of the page of every problem: "No: 3 problems" ("Yes: no
// problems").
std::string all_title(std::size_t problems);

// The marks the pictures draw, as their legends name them: the SVG's, then
// the page's own (a segment with its inner cells shaded, the record picked
// in the text, a culprit taken out).
enum class legend_mark {
    segment, witness, stay, inner, deciding, outline, forced, forcing, fullest, lanes, cut, label,
    page_segment, picked, taken_out
};
const char* legend_words(legend_mark m);

// What the picture says at its edge of a witness's record cut by it:
// "record 3 starts at row 1, column 70" or "record 3 leads to ..."; and of
// a chain's seed beyond it: "seed at row 1, column 70".
std::string edge_words(std::size_t record, bool leads, std::int64_t row, std::int64_t col);
std::string seed_words(cell c);

// The picture's subtitle: "FILE: rows 1 to 64 and columns 137 to 200 of
// the grid of 200 x 200", the window's rows and columns from 1.
std::string window_words(std::string_view file, std::int64_t row, std::int64_t rows, std::int64_t col, std::int64_t cols,
                         std::int64_t grid_rows, std::int64_t grid_cols);

// What the SVG's title of a record says of the records drawn under it:
// "; and 3 more records drawn here".
std::string more_here_words(std::size_t hidden);

// The page's own words, by the names its script knows them by: its keys,
// its search field, its status line, its rulers, its list of problems,
// its buttons and its legend (whose words are legend_words'). A word may
// hold {row}, {col}, {n}, {line}, {column}, {more} and the like, which the
// script fills in.
struct page_word {
    const char* name;
    const char* text;
};
std::span<const page_word> page_words();

// Whether byte c begins a UTF-8 character of two bytes or more.
bool utf8_lead(char c);

// A slip's kind as the JSON names it: "letter-missing", "header-short",
// "header-long", "integer-for-letter".
const char* slip_name(slip::kind k);

// What a slip found looking back says: "record 1 took "3" from line 3 as
// its letter: is its letter missing on line 2?", ...
std::string slip_words(const slip& s);

}  // namespace ferrow::explain
