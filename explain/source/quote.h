// ferrow-explain: the input read again: the records' places and texts as
// written, found in one pass; the copy kept of standard input that cannot be
// read twice; and the repaired instance, its records copied as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "explanation.h"
#include "problems.h"

namespace ferrow::explain {

// Whether c is whitespace to the reader.
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// How many bytes of `text` the record that starts it takes: three integers
// and a letter, by the reader's rules; text.size() when it goes on beyond.
std::size_t record_length(std::string_view text);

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
// JSON.
std::vector<std::size_t> records_to_quote(const explanation& e);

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

// Writes the instance without the culprits: the header with k counting the
// records left, then each record left as written, read again from fd (in
// which the input began at byte `start`), a line each. Returns whether fd
// could be read. Time and memory linear in the text copied.
bool write_repaired(std::ostream& out, int fd, std::int64_t start, const whole_instance& w, const repair& r);

}  // namespace ferrow::explain
