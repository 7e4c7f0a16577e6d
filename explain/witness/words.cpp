// ferrow-explain: the phrase book (see words.h).
#include "words.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "escape.h"
#include "reading.h"

namespace ferrow::explain {

const char* verdict_word(bool yes) { return yes ? "Yes" : "No"; }

// The rule's value indexes the table, so the entries must stand in the order of its enumerators.
// Two entries carry number 2: index 1 gives "ends" and index 2 "forced ends", so the number alone
// does not tell the rules apart.
rule_name name_of(rule r) {
    static constexpr rule_name names[] = {{1, "placement"}, {2, "ends"}, {2, "forced ends"}, {3, "balance"}};
    return names[static_cast<int>(r)];
}

// Indexed as in name_of(), but each rule has a key of its own, without spaces: "forced-ends" where
// name_of() says "forced ends". A rule added needs its entry at the same position here, in
// name_of() and in rule_asks().
const char* rule_key(rule r) {
    static constexpr const char* keys[] = {"placement", "ends", "forced-ends", "balance"};
    return keys[static_cast<int>(r)];
}

// The limit of 5 ends is spelled out here and again in the words for a crowd in claim; the two
// must change together.
const char* rule_asks(rule r) {
    static constexpr const char* asks[] = {
        "No cell is an inner cell of two segments, nor twice of one.",
        "No cell carries more than 5 segment ends.",
        "No forced end is occupied already: an inner cell, or forced before.",
        "Every group of linked cells holds at least half as many cells as link entries."};
    return asks[static_cast<int>(r)];
}

const char* format_asks() {
    return "The input is the header n m k, then k records x y len dir: whitespace-separated integers and a letter.";
}

const char* note_is() { return "Legal but likely a slip, such as a letter in the other case; never a change to the verdict."; }

// For instance, the third rule gives "rule 2 (forced ends)".
std::string rule_words(rule r) {
    const rule_name n = name_of(r);
    return "rule " + std::to_string(n.number) + " (" + n.name + ")";
}

namespace {

// What the deciding rule says of its cell; `whole` adds what the text
// alone goes on to say. `cell_at`, when given, is told where in the words
// the cell is named (npos for Yes).
struct claim {
    // Held by reference: a claim is made for one std::visit and must not outlive the explanation.
    const explanation& e;
    bool whole;
    // Written through by const calls too: the pointer is what stays constant, not the position it
    // leads to.
    std::size_t* cell_at = nullptr;

    // The cell's words, told as named at byte `at`.
    std::string cell_named(cell c, std::size_t at) const {
        // The caller passes the offset because only it knows how many bytes it puts before the
        // cell: 0 when the cell opens the sentence.
        if (cell_at)
            *cell_at = at;
        return cell_words(c);
    }

    // Names no cell, so `cell_at` is left as it was; headline_of() and title_of() start it at npos
    // and read that as "no cell".
    std::string operator()(const all_hold&) const {
        return "the three rules hold for " + count_of(static_cast<std::int64_t>(e.records.size()), "record", "records");
    }
    std::string operator()(const clash& c) const {
        // One record that stays on its start cell is that inner cell twice.
        if (c.earlier == c.later)
            return cell_named(c.at, 0) + " is an inner cell twice of one segment, which stays on its start cell";
        return cell_named(c.at, 0) + " is an inner cell of two segments";
    }
    // With `whole`, for instance: "row 3, column 4 carries 6 segment ends, more than 5; the first
    // such cell by rows".
    std::string operator()(const crowd& c) const {
        return cell_named(c.at, 0) + " carries " + std::to_string(c.ends) + " segment ends, more than 5" +
               (whole ? "; the first such cell by rows" : "");
    }
    std::string operator()(const blocked_end& b) const {
        return cell_named(b.at, 0) + " is forced, but it is occupied already";
    }
    std::string operator()(const imbalance& b) const {
        // Kept apart so that its length gives the cell's position: these 15 bytes come first, so
        // the cell is told at byte 15.
        const std::string lead = "the group from ";
        return lead + cell_named(b.group.first, lead.size()) + " holds " + count_of(b.group.cells, "cell", "cells") +
               " and " + count_of(b.group.entries, "link entry", "link entries") +
               (whole ? ": fewer cells than half the entries" : "");
    }
};

}  // namespace

// The claim finds its cell's position within its own words, and the lead put before them then
// shifts it. For a group under rule 3 the lead "No, rule 3 (balance): " is 22 bytes and the claim
// names the cell at 15, so `cell_at` gets 37. A Yes has no lead: the claim is the whole headline.
std::string headline_of(const explanation& e, std::size_t* cell_at) {
    std::size_t at = std::string::npos;
    const std::string what = std::visit(claim{e, true, &at}, e.why);
    const std::optional<rule> r = rule_of(e.why);
    const std::string lead = r ? std::string(verdict_word(false)) + ", " + rule_words(*r) + ": " : "";
    // npos must pass through unshifted: adding the lead's length would wrap it round to a small
    // number that looks like a real position.
    if (cell_at)
        *cell_at = at == std::string::npos ? at : lead.size() + at;
    return lead + what;
}

// The short form of headline_of(): the claim leaves out its `whole` additions, and the rule
// follows the verdict without parentheses, as in "No: rule 1, placement: ". Unlike the headline, a
// Yes gets a lead here too, "Yes: ".
std::string title_of(const explanation& e, std::size_t* cell_at) {
    std::size_t at = std::string::npos;
    const std::string what = std::visit(claim{e, false, &at}, e.why);
    const std::optional<rule> r = rule_of(e.why);
    // The empty name only fills the place for a Yes, where the lead below does not use it.
    const rule_name n = r ? name_of(*r) : rule_name{};
    const std::string lead = !r ? std::string(verdict_word(true)) + ": "
                                : std::string(verdict_word(false)) + ": rule " + std::to_string(n.number) + ", " + n.name + ": ";
    if (cell_at)
        *cell_at = at == std::string::npos ? at : lead.size() + at;
    return lead + what;
}

namespace {

// The forms of a cell and a record, which the page fills in itself.
constexpr const char* cell_form = "row {row}, column {col}";
// filled() goes by the order of the holes and ignores the names in them; the names matter to the
// page, which gets the same forms through page_words().
constexpr const char* record_form = "record {n}";

// `form` with its one or two {...} holes filled, in order.
std::string filled(std::string_view form, std::string_view first, std::string_view second = {}) {
    std::string out;
    int hole = 0;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] != '{') {
            out += form[i];
            continue;
        }
        // The first hole takes `first`, and one after it takes `second`.
        out += hole++ == 0 ? first : second;
        // Moves to the closing brace, which the loop's ++i then steps over. Every hole in a form
        // must be closed: npos from find() would wrap to 0 at the ++i and start the form again.
        i = form.find('}', i);
    }
    return out;
}

}  // namespace

// Rows and columns count from 0 in the program and from 1 in the words: (0, 6) is "row 1, column
// 7". Other words that name a cell should go through here, so that the shift is made once.
std::string cell_words(std::int64_t row, std::int64_t col) {
    return filled(cell_form, std::to_string(row + 1), std::to_string(col + 1));
}

namespace {

// Words made a piece at a time, telling `cells` (when given) where each
// cell is named in them.
struct phrase {
    // Null when the caller does not want the positions; the words are the same either way.
    std::vector<cell_named>* cells;
    std::string text;

    phrase& operator<<(std::string_view s) {
        text += s;
        return *this;
    }
    // Overloaded for cells so that a position is noted just where a cell is written, with no
    // offsets counted by hand.
    phrase& operator<<(cell c) {
        // Noted before the words are appended, while the text's size is still the cell's first
        // byte. Positions count from the start of this phrase, so whoever puts words before it
        // must shift them.
        if (cells)
            cells->push_back({text.size(), c});
        text += cell_words(c);
        return *this;
    }
};

}  // namespace

std::string file_words(std::string_view file) { return text_escaped(file); }

// Line and column are printed as they come, not raised by one as a cell's row and column are.
std::string place_words(std::string_view file, spot at) {
    return std::string(file) + ':' + std::to_string(at.line) + ':' + std::to_string(at.column);
}

// A cell is named whatever the counts, so `first_at`, when given, gets a real position and never
// npos, unlike `cell_at` in headline_of().
std::string fullest_words(const group_counts& g, bool framed, std::size_t* first_at) {
    const std::string lead = "the fullest group, the one with the least room under rule 3: " + count_of(g.cells, "cell", "cells") +
                             " and " + count_of(g.entries, "link entry", "link entries") + ", from ";
    if (first_at)
        *first_at = lead.size();
    return lead + cell_words(g.first) + (framed ? ", framed" : "");
}

namespace {

// The cells that carry no segment end: each is a group of one cell and no
// link entry, which the walk meets but the rules' groups leave out. A grid
// has at most 2^62 cells, which an unsigned 64-bit count holds.
std::uint64_t unlinked(const all_hold& yes, std::int64_t rows, std::int64_t cols) {
    // Both sides are cast before multiplying, so that the product is formed unsigned. `end_cells`
    // must not exceed the grid's cells, or the difference would wrap. A grid of 3 x 4 with 5 end
    // cells leaves 7.
    return static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols) - yes.end_cells;
}

}  // namespace

// The total adds the single cells to the linked groups: with 2 linked groups and 7 cells without
// ends it reads "groups: 9, of which 2 of linked cells".
std::string groups_words(const all_hold& yes, std::int64_t rows, std::int64_t cols) {
    return "groups: " + std::to_string(yes.groups + unlinked(yes, rows, cols)) + ", of which " + std::to_string(yes.groups) +
           " of linked cells";
}

std::string unlinked_words(const all_hold& yes, std::int64_t rows, std::int64_t cols) {
    return "cells without links, each a group of its own: " + std::to_string(unlinked(yes, rows, cols));
}

// With a witness, for instance: "2 of 3 witness records labelled (none for record 8), 4 of 10
// others". Without one the first part falls away, `left_out` with it, and the ending names the
// records instead: "4 of 10 records labelled". `left_out` holds record indices from 0, which
// record_words() raises by one.
std::string labelled_words(std::size_t witness_labelled, std::size_t witness, std::size_t others_labelled, std::size_t others,
                           const std::vector<std::size_t>& left_out) {
    std::string out;
    if (witness > 0) {
        out = std::to_string(witness_labelled) + " of " + std::to_string(witness) + " witness records labelled";
        if (!left_out.empty()) {
            // Keeps the line short however many are left out: of 7, five are named and "and 2
            // more" follows.
            constexpr std::size_t named_most = 5;
            out += " (none for ";
            for (std::size_t i = 0; i < left_out.size() && i < named_most; ++i)
                out += (i > 0 ? ", " : "") + record_words(left_out[i]);
            if (left_out.size() > named_most)
                out += " and " + std::to_string(left_out.size() - named_most) + " more";
            out += ")";
        }
        out += ", ";
    }
    return out + std::to_string(others_labelled) + " of " + std::to_string(others) + (witness > 0 ? " others" : " records labelled");
}

// `step` is printed as given, so the caller counts it from 1, while the record's index is raised
// by record_words().
std::string forcing_step_words(std::size_t step, const mention& m, const record_log& records) {
    return "step " + std::to_string(step) + " of the forcing: " + record_words(m.record) + " " + role_words(m, true, records);
}

// Takes the index in the log, from 0; the words count from 1, so index 0 is "record 1".
std::string record_words(std::size_t i) { return filled(record_form, std::to_string(i + 1)); }

// Fixed keys beside the sentences of role_words(); the table follows the order of role's
// enumerators.
const char* role_name(role r) {
    static constexpr const char* names[] = {"makes-inner", "meets", "covers-twice", "end", "both-ends", "forces",
                                            "joins"};
    return names[static_cast<int>(r)];
}

// Gives a predicate without its subject, to stand after the record's name as in
// forcing_step_words(). Only the roles that write a cell through `p` add to `cells`; the others
// speak of the cell as "it" and leave `cells` alone.
std::string role_words(const mention& m, bool in_chain, const record_log& records, std::vector<cell_named>* cells) {
    phrase p{cells, {}};
    // No default, so that a compiler can warn of a role added without words. The last role breaks
    // out to the return below, which gives the function a value on every path.
    switch (m.what) {
    case role::makes_inner:
        // In a chain the sentence stands alone and must name the cell; elsewhere "it" refers to a
        // cell already under discussion. No other role reads `in_chain`.
        if (in_chain)
            return (p << "makes " << m.at << " an inner cell, occupied; segment ends lie on it").text;
        return "makes it an inner cell";
    case role::meets:
        return "meets it: the first record to meet an inner cell already taken";
    case role::covers_twice:
        return "stays on its start cell and covers it twice";
    case role::end:
        return "has an end on it";
    case role::both_ends:
        return "has an end on it (both ends)";
    case role::forces:
        return (p << "has an end on " << m.from << ", so it forces its other end, " << m.at).text;
    case role::joins:
        break;
    }
    // Ends are numbered two to a record: record index 3 has ends 6 and 7, the odd one being the
    // cell its segment reaches.
    return (p << "joins " << cell_of_end(records, 2 * m.record) << " and " << cell_of_end(records, 2 * m.record + 1)).text;
}

const char* chain_name(list_kind k) { return k == list_kind::holder ? "holder" : "forcing"; }

const char* note_name(note::kind k) {
    static constexpr const char* names[] = {"stays", "other-case", "digit", "more-input", "short-length"};
    return names[static_cast<int>(k)];
}

namespace {

// Makes a view of the one byte, since `dir` has no terminating zero to end a string.
std::string letter(char dir) { return quote(std::string_view(&dir, 1), false); }

// What a letter that is no letter of a direction is, when the input read
// again tells: the first byte of a UTF-8 character of two bytes or more,
// which the bytes after it make; else nothing more is said.
std::string letter_kind(const note& n, char dir) {
    // Without the bytes after it, a lead byte names no character, so nothing is claimed. It also
    // keeps the shift below within its range.
    if (!utf8_lead(dir) || n.rest_size == 0)
        return "";
    // Valid UTF-8, checked where it was read. Named by its code point, its
    // bytes escaped as every byte of the input is: the character itself
    // could be a control or a change of writing direction on a terminal.
    const std::string bytes = std::string(1, dir) + std::string(n.rest, n.rest_size);
    // Strips the length marker from the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three bytes after it. E2 with two more leaves 2.
    std::uint32_t point = static_cast<unsigned char>(dir) & (0x7Fu >> (n.rest_size + 1));
    for (std::uint8_t i = 0; i < n.rest_size; ++i)
        point = point << 6 | (static_cast<unsigned char>(n.rest[i]) & 0x3Fu);
    // Room to spare: "U+", at most 8 hexadecimal digits of a 32-bit value and the final zero make
    // 11 bytes.
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(point));
    return ", the first byte of the multi-byte UTF-8 character " + std::string(code) + ", " + quote(bytes, false);
}

}  // namespace

// The bytes that can open a well-formed sequence of two to four: 80 to BF only continue one, C0
// and C1 would open overlong forms, and F5 upward would pass U+10FFFF. The cast matters because
// char may be signed, which would make these bytes negative.
bool utf8_lead(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0xC2 && b <= 0xF4;
}

// Assumes the record's letter is lower case, as for a note of kind other_case: 'd' is 100 - 97 +
// 65 = 68, 'D'. Another byte would be shifted to something meaningless.
std::string help_of(const explanation& e, const note& n) {
    return std::string("did you mean ") + static_cast<char>(e.records.at(n.record).dir - 'a' + 'A') + "?";
}

// The two outputs serve different kinds: `named` gets the position of the record's name, for
// more_input alone, and `cells` the cell named, for short_length alone. `named` is set to npos
// first, so that a caller can tell when no record is named.
std::string hint_of(const explanation& e, const note& n, std::size_t* named, std::vector<cell_named>* cells) {
    if (named)
        *named = std::string::npos;
    // A more_input note may carry no_record, which is no index into the log, so its record is not
    // looked up here.
    const char dir = n.what == note::kind::more_input ? 0 : e.records.at(n.record).dir;
    // Built ahead of the switch because three kinds use it: alone for `stays`, and as the opening
    // for other_case and digit.
    const std::string stays = "has the letter " + letter(dir) + letter_kind(n, dir) +
                              ", none of D, U, R and L: it stays on its start cell";
    switch (n.what) {
    case note::kind::other_case:
        return stays + "; " + help_of(e, n);
    case note::kind::digit:
        return stays + "; a digit where the letter stands: is a letter missing, and every later record shifted?";
    case note::kind::more_input: {
        // With k of 0 or less there is no last record to point to, so the words speak of the
        // header and `named` stays npos.
        if (n.record == note::no_record)
            return "the input goes on after the header, whose k of 0 or less asks for no records: is k too small?";
        const std::string lead = "the input goes on after ";
        if (named)
            *named = lead.size();
        return lead + record_words(n.record) + ": is k too small?";
    }
    case note::kind::short_length: {
        const record r = e.records.at(n.record);
        phrase p{cells, {}};
        // The cell is computed from the record's far end, so the words name the cell that the
        // segment really takes and not one worked out from the length given.
        return (p << "has a length of " << std::to_string(r.len) << ", below 1, which is taken as 2: the segment reaches "
                  << "the neighbouring cell, " << cell_of_end(e.records, 2 * n.record + 1) << ", as a segment of length 2 does")
            .text;
    }
    case note::kind::stays:
        break;
    }
    return stays;
}

std::string page_title(std::string_view file, bool yes) {
    return file_words(file) + ": " + verdict_word(yes) + " - ferrow-explain";
}

// Counts as count_of() words them: none reads "Yes: no problems", three read "No: 3 problems".
std::string all_title(std::size_t problems) {
    if (problems == 0)
        return std::string(verdict_word(true)) + ": no problems";
    return std::string(verdict_word(false)) + ": " + count_of(static_cast<std::int64_t>(problems), "problem", "problems");
}

namespace {

// What each legend_mark means, in its order.
constexpr const char* legends[] = {
    "a record: its segment, a dot on each end cell",
    "a record of the witness",
    "a record that stays on its start cell",
    "an inner cell of a segment",
    "the deciding cell",
    "a cell of the witness",
    "a forced end",
    "forces the end the arrow points to",
    "a cell of the fullest group (see above)",
    "records on the same cells, side by side",
    "goes on beyond the window (named at the edge)",
    "a record's number, counted from 1 in input order",
    "a record's segment; inner cells shaded",
    "the record picked in the text",
    "a culprit, taken out",
};
// constexpr so that page_words() can build its constant table from the same legends, which keeps
// both in the same words. The list above must follow the order of legend_mark.
constexpr const char* legend_of(legend_mark m) { return legends[static_cast<int>(m)]; }

}  // namespace

const char* legend_words(legend_mark m) { return legend_of(m); }

// `leads` tells which end of the segment the cell is: where it goes, or where it starts. Row and
// column count from 0, as cell_words() expects.
std::string edge_words(std::size_t record, bool leads, std::int64_t row, std::int64_t col) {
    return record_words(record) + (leads ? " leads to " : " starts at ") + cell_words(row, col);
}

std::string seed_words(cell c) { return "seed at " + cell_words(c); }

// `row` and `col` are the window's first, from 0, while `rows` and `cols` are sizes. The last one
// counted from 1 is therefore their plain sum: row 10 with 5 rows reads "rows 11 to 15".
std::string window_words(std::string_view file, std::int64_t row, std::int64_t rows, std::int64_t col, std::int64_t cols,
                         std::int64_t grid_rows, std::int64_t grid_cols) {
    return std::string(file) + ": rows " + std::to_string(row + 1) + " to " + std::to_string(row + rows) + " and columns " +
           std::to_string(col + 1) + " to " + std::to_string(col + cols) + " of the grid of " + std::to_string(grid_rows) + " x " +
           std::to_string(grid_cols);
}

// Opens with "; " because it is meant to be added to words already there.
std::string more_here_words(std::size_t hidden) {
    return "; and " + count_of(static_cast<std::int64_t>(hidden), "more record", "more records") + " drawn here";
}

// The table is static, so the span returned stays valid after the call. Holes such as {cell} are
// handed over unfilled, and their names and the keys must match what the page looks up.
std::span<const page_word> page_words() {
    static constexpr page_word words[] = {
        {"cell", cell_form},
        {"record", record_form},
        {"records-on", "{cell}: {records}"},
        {"no-record", "{cell}: no record"},
        {"more", "and {more} more"},
        {"off-grid", "off the grid"},
        {"find", "Find"},
        {"find-hint", "a record 12, a line 14: or 14:3, a cell 5,7"},
        {"found-record", "{record}, at {place}"},
        {"found-cell", "{cell}"},
        {"not-found", "\"{what}\" finds nothing drawn: give a record number, LINE: or LINE:COLUMN, or ROW,COLUMN"},
        {"problem", "problem {n} of {more}: {title}; takes out {record}"},
        {"keys-title", "Keys (? shows and hides them)"},
        {"keys", "arrows: move\n+ and -: zoom\nf: fit the witness\na: show all\n/: find a record, a line or a cell\n"
                 "n and p: the next and the previous problem\n?: these keys"},
        {"fit", "Fit the witness"},
        {"fit-yes", "Fit the fullest group"},
        {"show-all", "Show all"},
        {"moves", "Drag or use the arrow keys to move; wheel, pinch or + and \u2212 to zoom; hover a segment for its record."},
        {"canvas", "the instance"},
        {"sub", "{file}: the grid of {rows} x {cols}, {total} records"},
        {"cut", "Drawn: the {shown} records nearest the witness, of {total}; the rest are left out."},
        {"in-witness", "{record} (witness)"},
        {"legend-segment", legend_of(legend_mark::page_segment)},
        {"legend-witness", legend_of(legend_mark::witness)},
        {"legend-deciding", legend_of(legend_mark::deciding)},
        {"legend-outline", legend_of(legend_mark::outline)},
        {"legend-forced", legend_of(legend_mark::forced)},
        {"legend-picked", legend_of(legend_mark::picked)},
        {"taken-out", legend_of(legend_mark::taken_out)},
        {"fullest-mark", legend_of(legend_mark::fullest)},
    };
    return words;
}

// Each carries its own colons and spaces, so that it fits directly between a place and a message.
const char* severity_words(severity s) {
    switch (s) {
    case severity::error:
        return ": error: ";
    case severity::note:
        return ": note: ";
    case severity::help:
        break;
    }
    return ": help: ";
}

const char* slip_name(slip::kind k) {
    switch (k) {
    case slip::kind::letter_missing:
        return "letter-missing";
    case slip::kind::header_short:
        return "header-short";
    case slip::kind::header_long:
        return "header-long";
    case slip::kind::integer_for_letter:
        break;
    }
    return "integer-for-letter";
}

// The meaning of the two lines depends on the kind. For letter_missing, `letter_line` is where the
// letter was taken from and `at` the line that lacks one; for header_short, `at` is where k was
// taken from and `letter_line` the line that lacks an integer.
std::string slip_words(const slip& s) {
    const std::string took = " took " + letter(s.letter) + " from line " + std::to_string(s.letter_line) + " as its letter";
    switch (s.what) {
    case slip::kind::letter_missing:
        return record_words(s.record) + took + ": is its letter missing on line " + std::to_string(s.at.line) + "?";
    case slip::kind::header_long:
        return record_words(s.record) + " begins on line " + std::to_string(s.at.line) +
               ", the header's, and" + took + ": has the header an integer too many?";
    // The letter is the first byte of the integer found there: for 12 it is the 1, and the whole
    // 12 is quoted so that the reader can find it.
    case slip::kind::integer_for_letter:
        return record_words(s.record) + " took " + letter(s.letter) + " as its letter, the first byte of " +
               quote(s.integer, false) + " on line " + std::to_string(s.letter_line) +
               ": does an integer stand where its letter should?";
    case slip::kind::header_short:
        break;
    }
    // Names record 1 outright, since a header one integer short takes its k from the first record.
    return "the header took k, " + std::to_string(s.k) + ", from line " + std::to_string(s.at.line) +
           ", where record 1 begins: is an integer of the header missing on line " +
           std::to_string(s.letter_line) + "?";
}

}  // namespace ferrow::explain
