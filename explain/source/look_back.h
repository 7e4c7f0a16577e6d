// ferrow-explain: looking back from where a slip shows for where it was
// made, and the UTF-8 characters behind letters, reading the input again.
#pragma once

#include <cstdint>

#include "explanation.h"

namespace ferrow::explain {

// Looks back from where the input broke the format, or from record 1 when
// its letter is a digit or a sign, for the slip that explains it (see
// slip), from the reader's facts (the error, the records read and their
// letters) and the input read again from fd, in which it began at byte
// `start`: fills e.slips, each with its line quoted. Nothing is found when
// the input cannot be read again. Time linear in the input up to the
// error; memory one block.
void look_back(int fd, std::int64_t start, explanation& e);

// Reads again the UTF-8 character that each letter noted as the first byte
// of one begins, into its note; when the last record's letter is one and
// the text after the last record is only the rest of that character and
// whitespace, drops the note of text after it (it is no sign of a k too
// small), or else moves that note past the character. One short read a
// note with such a letter.
void read_characters(int fd, std::int64_t start, explanation& e);

}  // namespace ferrow::explain
