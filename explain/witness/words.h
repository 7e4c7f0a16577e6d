// ferrow-explain: the phrase book: the words every form says alike, each
// written here once: the verdict, the rules' names, the headline, a cell, a
// place, a record, what a record does in a witness, what a note says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// "rule 1 (placement)", as the text names a rule.
std::string rule_words(rule r);

// What the text says at the deciding record: "No, rule 1 (placement): row
// 2, column 3 is an inner cell of two segments", or for Yes "the three rules
// hold for 3 records".
std::string headline_of(const explanation& e);

// The pictures' title: the headline, shorter: "No: rule 1, placement: row
// 2, column 3 is an inner cell of two segments", "Yes: the three rules hold
// for 3 records".
std::string title_of(const explanation& e);

// "row R, column C", counted from 1, of the cell at row and column (from 0).
std::string cell_words(std::int64_t row, std::int64_t col);
inline std::string cell_words(cell c) { return cell_words(c.row, c.col); }

// FILE as a line of text names it: escaped (text_escaped), so that a line
// feed or another control byte in a path can neither break the line nor
// forge another.
std::string file_words(std::string_view file);

// "FILE:LINE:COLUMN", where a person finds a place in the input.
std::string place_words(std::string_view file, spot at);

// "record R", record i counted from 1.
std::string record_words(std::size_t i);

// A role as the JSON names it: "makes-inner", "meets", ...
const char* role_name(role r);

// What the record of m does, as the text's note says it: "makes it an inner
// cell", "has an end on row 1, column 2, so it forces its other end, row 1,
// column 3", ... A chain's seed names its cell, where the others say "it"
// of the deciding cell.
std::string role_words(const mention& m, bool in_chain, const record_log& records);

// A chain's part in a witness, as the JSON names it: "forcing" or "holder".
const char* chain_name(list_kind k);

// A note's kind as the JSON names it: "stays", "other-case", ...
const char* note_name(note::kind k);

// What an other_case note proposes: "did you mean R?"; the text says it
// right under the headline too.
std::string help_of(const explanation& e, const note& n);

// What a note says, in the same words in the text and the JSON. `named`,
// when given, is told where in them the note names a record (a note of more
// input names the record the input goes on after), or npos.
std::string hint_of(const explanation& e, const note& n, std::size_t* named = nullptr);

// Whether byte c begins a UTF-8 character of two bytes or more.
bool utf8_lead(char c);

// What a slip found looking back says: "record 1 took "3" from line 3 as
// its letter: is its letter missing on line 2?", ...
std::string slip_words(const slip& s);

}  // namespace ferrow::explain
