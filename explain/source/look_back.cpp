// ferrow-explain: the slips behind a format error and the characters behind
// letters (see look_back.h).
#include "look_back.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "excerpt.h"
#include "line_count.h"
#include "quote.h"
#include "words.h"

namespace ferrow::explain {

namespace {

bool digit_or_sign(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }

// A token of the input read again: where it stands and its first bytes.
struct token {
    spot at;
    std::int64_t offset = 0;
    std::string_view text;
};

// The first four tokens of the input (the header's three and the first of
// record 1), from its first block; fewer when the block holds fewer.
struct first_tokens {
    std::string block;
    std::array<token, 4> tokens;
    std::size_t count = 0;
};

first_tokens tokens_of(int fd, std::int64_t start) {
    first_tokens f;
    f.block.assign(std::size_t{1} << 16, '\0');
    const ssize_t got = fill(fd, start, f.block);
    f.block.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    const std::string_view b = f.block;
    std::int64_t line = 1;
    std::size_t line_start = 0, p = 0;
    while (f.count < f.tokens.size()) {
        for (; p < b.size() && is_space(b[p]); ++p)
            if (b[p] == '\n') {
                ++line;
                line_start = p + 1;
            }
        if (p == b.size())
            break;
        const std::size_t from = p;
        while (p < b.size() && !is_space(b[p]))
            ++p;
        f.tokens[f.count++] = {{line, static_cast<std::int64_t>(from - line_start) + 1},
                               static_cast<std::int64_t>(from),
                               b.substr(from, p - from)};
    }
    return f;
}

// The offset of record i's letter, read again from where the record
// starts; none when it cannot be read or lies far beyond.
std::optional<std::int64_t> letter_offset(int fd, std::int64_t start, const explanation& e, std::size_t i) {
    std::string text(4096, '\0');
    const std::int64_t at = e.records.offset(i);
    const ssize_t got = fill(fd, start + at, text);
    if (got <= 0)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(got));
    const std::size_t length = record_length(text);
    if (length == 0 || text[length - 1] != e.records.dir(i))
        return std::nullopt;
    return at + static_cast<std::int64_t>(length) - 1;
}

// Quotes the line of s, whose place is `offset` bytes into the input.
void quote_slip(int fd, std::int64_t start, slip& s, std::int64_t offset) {
    s.line = excerpt_at(fd, start, offset - (s.at.column - 1), s.at);
}

// The first of the run of records before `next` whose letters are digits
// or signs: the record whose letter went missing, when each took the first
// item of the next. None when the record before `next` took a letter.
std::optional<std::size_t> first_shifted(const explanation& e, std::size_t next) {
    if (next == 0 || !digit_or_sign(e.records.dir(next - 1)))
        return std::nullopt;
    std::size_t first = next - 1;
    while (first > 0 && digit_or_sign(e.records.dir(first - 1)))
        --first;
    return first;
}

// A record that took a digit or a sign as its letter: the first byte of an
// integer written where its letter stands; else, taken from a later line,
// its letter missing, or, for record 1 begun on the header's line, an
// integer too many in the header.
void shifted_letter(int fd, std::int64_t start, explanation& e, std::size_t first, const first_tokens& header) {
    line_count lines(fd, start, std::size_t{1} << 16);
    const std::int64_t at = e.records.offset(first);
    const std::optional<std::int64_t> letter = letter_offset(fd, start, e, first);
    if (!letter || lines.reach(at) != 1)
        return;
    const spot record_at = lines.at(at);
    if (lines.reach(*letter) != 1)
        return;
    slip s{.what = slip::kind::letter_missing,
           .record = first,
           .letter = e.records.dir(first),
           .at = record_at,
           .letter_line = lines.at(*letter).line,
           .k = 0,
           .integer = {},
           .line = std::nullopt};
    // A letter with digits right after it is the first byte of an integer.
    std::string after(20, '\0');
    const ssize_t got = fill(fd, start + *letter + 1, after);
    after.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    const auto digits = std::find_if(after.begin(), after.end(), [](char c) { return c < '0' || c > '9'; });
    if (digits != after.begin()) {
        s.what = slip::kind::integer_for_letter;
        s.integer = s.letter + std::string(after.begin(), digits);
    } else if (first == 0 && header.count >= 3 && header.tokens[2].at.line == record_at.line) {
        s.what = slip::kind::header_long;
        // The text after the last record is then the shift's, not a sign
        // of a k too small.
        std::erase_if(e.notes, [](const note& n) { return n.what == note::kind::more_input; });
    } else if (s.letter_line == record_at.line)
        return;  // its letter is on its own line: nothing went missing there
    quote_slip(fd, start, s, at);
    e.slips.push_back(std::move(s));
}

}  // namespace

void look_back(int fd, std::int64_t start, explanation& e) {
    const format_error* const error = e.result.error ? &*e.result.error : nullptr;
    const std::size_t read = e.records.size();
    // A format error in the record after those read, or a verdict whose
    // record 1 took a digit or a sign.
    const bool at_next = error != nullptr && error->record == static_cast<std::int64_t>(read) + 1;
    if (fd < 0 || (!at_next && (error != nullptr || read == 0 || !digit_or_sign(e.records.dir(0)))))
        return;
    const first_tokens header = tokens_of(fd, start);
    if (const std::optional<std::size_t> first = first_shifted(e, error != nullptr ? read : 1))
        return shifted_letter(fd, start, e, *first, header);
    // Record 1 broken, begun on the line of k, which is not the line of m:
    // the header's last integer missing, and record 1's first taken for k.
    if (error == nullptr || read != 0 || header.count < 4)
        return;
    const auto& [n, m, k, first] = header.tokens;
    if (n.at.line != m.at.line || k.at.line == m.at.line || first.at.line != k.at.line)
        return;
    slip s{.what = slip::kind::header_short,
           .record = 0,
           .letter = 0,
           .at = k.at,
           .letter_line = m.at.line,
           .k = std::strtoll(std::string(k.text).c_str(), nullptr, 10),
           .integer = {},
           .line = std::nullopt};
    quote_slip(fd, start, s, k.offset);
    e.slips.push_back(std::move(s));
}

namespace {

// How many bytes follow lead byte c in its UTF-8 character, and whether
// byte b may be the first of them (the rest may be any of 80 to BF): the
// ranges that leave out overlong forms and surrogates.
int continuation(unsigned char c) { return c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3; }
bool second_fits(unsigned char c, unsigned char b) {
    const unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    return b >= lo && b <= hi;
}

}  // namespace

void read_characters(int fd, std::int64_t start, explanation& e) {
    if (fd < 0)
        return;
    for (auto n = e.notes.begin(); n != e.notes.end(); ++n) {
        if (n->what != note::kind::stays || !utf8_lead(e.records.dir(n->record)))
            continue;
        const std::optional<std::int64_t> letter = letter_offset(fd, start, e, n->record);
        if (!letter)
            continue;
        // The rest of the character, then whitespace up to the next text.
        std::string after(256, '\0');
        const ssize_t got = fill(fd, start + *letter + 1, after);
        after.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        const auto lead = static_cast<unsigned char>(e.records.dir(n->record));
        const auto size = static_cast<std::size_t>(continuation(lead));
        if (after.size() < size || !second_fits(lead, static_cast<unsigned char>(after[0])) ||
            !std::all_of(after.begin() + 1, after.begin() + static_cast<std::ptrdiff_t>(size),
                         [](char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }))
            continue;
        std::copy_n(after.begin(), size, n->rest);
        n->rest_size = static_cast<std::uint8_t>(size);
        // The note of text after the last record points at the character's
        // second byte: past it, there is either text, at that place, or
        // nothing (when the block holds all that is left).
        const auto more = std::find_if(n + 1, e.notes.end(), [&](const note& m) {
            return m.what == note::kind::more_input && m.record == n->record;
        });
        if (more == e.notes.end())
            continue;
        std::size_t p = size;
        spot at = more->at;
        at.column += static_cast<std::int64_t>(size);
        for (; p < after.size() && is_space(after[p]); ++p, ++at.column)
            if (after[p] == '\n')
                at = {at.line + 1, 0};
        if (p < after.size()) {
            more->at = at;
        } else if (after.size() < 256) {
            e.notes.erase(more);
            break;
        }
    }
}

}  // namespace ferrow::explain
