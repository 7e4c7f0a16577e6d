// ferrow-explain: the JSON form: one document per instance, the same
// contract for every rule and for errors (ferrow-explain.schema.json).
// Every key has one meaning and one type wherever it appears; keys that do
// not apply to a document are left out, never null.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <ostream>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "escape.h"
#include "render.h"
#include "segment.h"
#include "words.h"

namespace ferrow::explain {

namespace {

// The document gathered in a block and handed to the stream a block at a
// time: a witness can name every record, and the stream's own formatting
// would cost more than the check for each of them.
class sink {
public:
    explicit sink(std::ostream& out) : out_(out) {}
    ~sink() { flush(); }
    sink(const sink&) = delete;
    sink& operator=(const sink&) = delete;

    sink& operator<<(std::string_view text) {
        if (used_ + text.size() > sizeof block_) {
            flush();
            if (text.size() > sizeof block_) {
                out_.write(text.data(), static_cast<std::streamsize>(text.size()));
                return *this;
            }
        }
        std::memcpy(block_ + used_, text.data(), text.size());
        used_ += text.size();
        return *this;
    }
    // A literal: its length known here, so that the copy is a few moves.
    template <std::size_t n>
    [[gnu::always_inline]] sink& operator<<(const char (&text)[n]) {
        static_assert(n <= sizeof block_);
        if (used_ + n > sizeof block_)
            flush();
        std::memcpy(block_ + used_, text, n - 1);
        used_ += n - 1;
        return *this;
    }
    sink& operator<<(const std::string& text) { return *this << std::string_view(text); }
    sink& operator<<(char c) {
        if (used_ == sizeof block_)
            flush();
        block_[used_++] = c;
        return *this;
    }
    template <class integer>
        requires(std::is_integral_v<integer> && !std::is_same_v<integer, char> && !std::is_same_v<integer, bool>)
    sink& operator<<(integer v) {
        if (used_ + 24 > sizeof block_)
            flush();
        used_ = static_cast<std::size_t>(std::to_chars(block_ + used_, block_ + sizeof block_, v).ptr - block_);
        return *this;
    }

    void flush() {
        out_.write(block_, static_cast<std::streamsize>(used_));
        used_ = 0;
    }

    // Room for n bytes at once, for a writer that fills it with put() and
    // hands back where it stopped: one check of the room for a whole
    // record's object rather than one for each of its pieces.
    char* room(std::size_t n) {
        if (used_ + n > sizeof block_)
            flush();
        return block_ + used_;
    }
    void advance(const char* end) { used_ = static_cast<std::size_t>(end - block_); }

private:
    std::ostream& out_;
    char block_[1 << 16];
    std::size_t used_ = 0;
};

// Pieces written into room() by hand: a literal, an integer, a span.
template <std::size_t n>
[[gnu::always_inline]] inline char* put(char* p, const char (&text)[n]) {
    std::memcpy(p, text, n - 1);
    return p + n - 1;
}
template <class integer>
    requires std::is_integral_v<integer>
[[gnu::always_inline]] inline char* put(char* p, integer v) {
    return std::to_chars(p, p + 24, v).ptr;
}
[[gnu::always_inline]] inline char* put(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// A JSON string whose value is `text`: its characters when it is UTF-8
// (a message may quote a character of the input, such as "é"), else each
// byte as the character of that number.
void string_of(sink& out, std::string_view text) { out << '"' << json_string(text) << '"'; }

// Bytes as the documents give a name or a text taken from the input:
// {"text": T} when they are well-formed UTF-8, else {"bytes": B} in
// base64, so that a script gets the bytes back either way; "cut": true
// after them when they go on beyond what is shown. Linear in the bytes.
void bytes_of(sink& out, std::string_view bytes, bool cut = false) {
    if (json_plain(bytes)) {
        out << "{\"text\": \"" << bytes << '"';
    } else if (const std::optional<std::string> text = json_text(bytes)) {
        out << "{\"text\": \"" << *text << '"';
    } else {
        out << "{\"bytes\": \"" << base64(bytes) << '"';
    }
    out << std::string_view(cut ? ", \"cut\": true}" : "}");
}

// A cell of the grid: {"row", "col"}, from 1.
char* cell_at(char* p, std::int64_t row, std::int64_t col) {
    p = put(p, "{\"row\": ");
    p = put(p, row + 1);
    p = put(p, ", \"col\": ");
    p = put(p, col + 1);
    *p++ = '}';
    return p;
}

void cell_of(sink& out, cell c) { out.advance(cell_at(out.room(64), c.row, c.col)); }

// A place in the text: {"line", "column"}, from 1, a column counting bytes.
void place_of(sink& out, spot at) {
    out << "{\"line\": " << at.line << ", \"column\": " << at.column << "}";
}

// The room a record's object takes in the block, but for its text and
// letter when those are not plain: its keys, integers of at most 20 bytes,
// a text of at most quoted_most bytes, three cells and the longest role
// come to less than 500 bytes with the text.
constexpr std::size_t record_room = 640 + quoted_most;

// Bytes as bytes_of gives them, at p in out's room: in place when they are
// plain, else through bytes_of, after which the room is taken again.
char* bytes_at(sink& out, char* p, std::string_view bytes, bool cut) {
    if (!json_plain(bytes)) {
        out.advance(p);
        bytes_of(out, bytes, cut);
        return out.room(record_room);
    }
    p = put(p, "{\"text\": \"");
    p = put(p, bytes);
    p = put(p, cut ? std::string_view("\", \"cut\": true}") : std::string_view("\"}"));
    return p;
}

// The object of the record of m: its number, its place in the text, its
// text as written, its items under the input's names, its two end cells,
// its role and the cell it plays it on (but for joins, which joins its end
// cells). `near` is where the last record's place was found, for the next
// one's to be looked for there first. A witness can name every record of
// the input, so the object is written into room taken once for all of it,
// not piece by piece.
void record_of(sink& out, const explanation& e, const mention& m, std::size_t& near) {
    const std::size_t i = m.record;
    const record rec = e.records.at(i);
    const spot at = e.records.where(i, near);
    char* p = out.room(record_room);
    p = put(p, "{\"number\": ");
    p = put(p, i + 1);
    p = put(p, ", \"place\": {\"line\": ");
    p = put(p, at.line);
    p = put(p, ", \"column\": ");
    p = put(p, at.column);
    p = put(p, ", \"offset\": ");
    p = put(p, e.records.offset(i));
    p = put(p, "}");
    if (quoted_plainly(e, i) && json_plain(std::string_view(&rec.dir, 1))) {
        // Most records: their text is their values, written straight in.
        p = put(p, ", \"written\": {\"text\": \"");
        p += plain_text(rec, p);
        p = put(p, "\"}");
    } else if (const std::optional<quoted> q = text_of(e, i)) {
        p = put(p, ", \"written\": ");
        p = bytes_at(out, p, q->text(), q->cut);
    }
    p = put(p, ", \"items\": {\"x\": ");
    p = put(p, rec.x);
    p = put(p, ", \"y\": ");
    p = put(p, rec.y);
    p = put(p, ", \"len\": ");
    p = put(p, rec.len);
    p = put(p, ", \"dir\": ");
    p = bytes_at(out, p, std::string_view(&rec.dir, 1), false);
    const segment s = locate(rec);
    p = put(p, "}, \"end_cells\": [");
    p = cell_at(p, s.row, s.col);
    p = put(p, ", ");
    p = cell_at(p, s.far_row, s.far_col);
    p = put(p, "], \"role\": \"");
    p = put(p, std::string_view(role_name(m.what)));
    p = put(p, "\"");
    if (m.what != role::joins) {
        p = put(p, ", \"cell\": ");
        p = cell_at(p, m.at.row, m.at.col);
    }
    *p++ = '}';
    out.advance(p);
}

template <class Item>
void list_of(sink& out, std::size_t count, Item item) {
    // Written as it goes: a witness's list can be as long as the input.
    out << '[';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            out << ", ";
        item(i);
    }
    out << ']';
}

// Calls f on each mention of l in the order the documents give them: a
// part's records in the order of its walk, when it has one; any other list
// as it stands (a chain seed first, in forcing order).
template <class Each>
void in_order(const explanation& e, const mention_list& l, Each f) {
    if (l.which() == list_kind::part) {
        const imbalance& b = std::get<imbalance>(e.why);
        if (!b.walk.empty()) {
            for (const std::uint32_t k : b.walk)
                f(l[k]);
            return;
        }
    }
    l.each(f);
}

// The records of every list of mentions, one after the other as the lists
// come (mentions_of), and the chains, each as the positions in `records`
// (from 0) of its steps: a record named in two lists is there once for each.
void records_of(sink& out, const explanation& e, const std::vector<mention_list>& lists) {
    out << ", \"records\": [";
    std::size_t near = 0;
    bool first = true;
    for (const mention_list& l : lists)
        // Inlined into each of the walk's loops: a call a mention would
        // cost more than the record's object takes to write.
        in_order(e, l, [&](const mention& m) __attribute__((always_inline)) {
            if (!first)
                out << ", ";
            first = false;
            record_of(out, e, m, near);
        });
    out << ']';
    if (!lists.front().is_chain())
        return;
    out << ", \"chains\": [";
    std::size_t from = 0;
    bool first_chain = true;
    for (const mention_list& l : lists) {
        if (l.is_chain()) {
            out << std::string_view(first_chain ? "" : ", ") << "{\"role\": \"" << std::string_view(chain_name(l.which()))
                << "\", \"steps\": ";
            list_of(out, l.size(), [&](std::size_t k) { out << from + k; });
            out << '}';
            first_chain = false;
        }
        from += l.size();
    }
    out << ']';
}

void group_of(sink& out, const group_counts& g) {
    out << "{\"first\": ";
    cell_of(out, g.first);
    out << ", \"cell_count\": " << g.cells << ", \"entry_count\": " << g.entries << "}";
}

// The members a witness has besides its records and chains: the ends on a
// crowded cell; an unbalanced part's group and cells.
struct extras {
    sink& out;

    void operator()(const crowd& c) const { out << ", \"end_count\": " << c.ends; }
    void operator()(const imbalance& b) const {
        out << ", \"group\": ";
        group_of(out, b.group);
        out << ", \"whole_group\": " << std::string_view(b.whole_group ? "true" : "false") << ", \"cells\": ";
        list_of(out, b.cells.size(), [&](std::size_t i) { cell_of(out, b.cells[i]); });
    }
    void operator()(const auto&) const {}
};

// The members after the verdict: for Yes the summary; for No the rule and
// its cell, the extras, every record the witness names and its chains when
// it has any. The first follows `lead`, each other a comma.
void members_of(sink& out, const explanation& e, std::string_view lead = ", ") {
    if (const auto* yes = std::get_if<all_hold>(&e.why)) {
        out << lead << "\"summary\": {\"record_count\": " << e.records.size()
            << ", \"end_cell_count\": " << yes->end_cells << ", \"forced_end_count\": " << yes->forced_ends
            << ", \"group_count\": " << yes->groups << "}";
        if (yes->fullest) {
            out << ", \"fullest\": ";
            group_of(out, *yes->fullest);
        }
        return;
    }
    const rule r = *rule_of(e.why);
    out << lead << "\"rule\": {\"number\": " << name_of(r).number << ", \"name\": \"" << std::string_view(rule_key(r))
        << "\"}, \"cell\": ";
    cell_of(out, *deciding_cell(e.why));
    std::visit(extras{out}, e.why);
    records_of(out, e, mentions_of(e.why));
}

// The slips found looking back, as values: each one's kind, where its note
// stands, its record and the letter it took and from which line, the k
// read, or the integer where a letter stands, and what it says. Left out
// when there are none.
void slips_of(sink& out, std::span<const slip> slips) {
    if (slips.empty())
        return;
    out << ", \"slips\": ";
    list_of(out, slips.size(), [&](std::size_t i) {
        const slip& s = slips[i];
        out << "{\"kind\": \"" << std::string_view(slip_name(s.what)) << "\", \"place\": ";
        place_of(out, s.at);
        if (s.what == slip::kind::header_short) {
            out << ", \"k\": " << s.k << ", \"header_line\": " << s.letter_line;
        } else {
            out << ", \"record\": " << s.record + 1 << ", \"letter\": ";
            bytes_of(out, std::string_view(&s.letter, 1));
            out << ", \"letter_line\": " << s.letter_line;
        }
        if (s.what == slip::kind::integer_for_letter) {
            out << ", \"integer\": ";
            bytes_of(out, s.integer);
        }
        out << ", \"message\": ";
        string_of(out, slip_words(s));
        out << "}";
    });
}

void start_of(sink& out, const std::string& file, int status) {
    out << "{\"version\": " << json_version << ", \"file\": ";
    bytes_of(out, file);
    out << ", \"status\": " << status;
}

}  // namespace

void write_json(std::ostream& stream, const explanation& e, int status) {
    sink out(stream);
    start_of(out, e.file, status);
    out << ", \"verdict\": \"" << std::string_view(verdict_word(e.result.verdict)) << "\"";
    members_of(out, e);
    out << ", \"notes\": ";
    list_of(out, e.notes.size(), [&](std::size_t i) {
        const note& n = e.notes[i];
        out << "{\"kind\": \"" << std::string_view(note_name(n.what)) << "\", \"place\": ";
        place_of(out, n.at);
        if (n.record != note::no_record)
            out << ", \"record\": " << n.record + 1;
        out << ", \"message\": ";
        string_of(out, hint_of(e, n));
        out << "}";
    });
    slips_of(out, e.slips);
    out << "}\n";
}

void write_json_error(std::ostream& stream, const std::string& file, const outcome& o, std::span<const slip> slips) {
    sink out(stream);
    start_of(out, file, o.status);
    out << ", \"error\": {\"kind\": \"" << std::string_view(o.status == exit_input ? "format" : "system")
        << "\", \"message\": ";
    string_of(out, o.message);
    if (const std::optional<format_error>& f = o.error) {
        out << ", \"place\": ";
        place_of(out, {f->line, f->column});
        if (f->record > 0)
            out << ", \"record\": " << f->record;
        out << ", \"item\": ";
        string_of(out, f->item);
        out << ", \"expected\": ";
        string_of(out, f->expected);
        // The input's bytes found, alone; or, where no bytes stand for
        // what was found (the end of the input), the words that tell it.
        out << ", \"found\": ";
        if (f->found_bytes)
            bytes_of(out, *f->found_bytes, f->found_cut);
        else
            bytes_of(out, f->found);
    }
    out << "}";
    slips_of(out, slips);
    out << "}\n";
}

}  // namespace ferrow::explain

namespace ferrow::explain {

void write_all_json(std::ostream& stream, explanation& e, repair& r, std::size_t limit, int status) {
    sink out(stream);
    start_of(out, e.file, status);
    out << ", \"verdict\": \"" << std::string_view(verdict_word(r.problems.empty())) << "\"";
    out << ", \"problems\": [";
    std::vector<std::size_t> culprits;
    for (std::size_t i = 0; i < r.problems.size(); ++i) {
        problem& p = r.problems[i];
        culprits.push_back(p.culprit);
        std::swap(e.why, p.why);
        // Written as it goes, as the one problem's document is: a witness
        // can name every record.
        out << std::string_view(i > 0 ? ", {" : "{");
        members_of(out, e, "");
        out << ", \"culprit\": " << p.culprit + 1 << "}";
        std::swap(e.why, p.why);
    }
    std::sort(culprits.begin(), culprits.end());
    out << "], \"culprits\": ";
    list_of(out, culprits.size(), [&](std::size_t i) { out << culprits[i] + 1; });
    out << ", \"passes\": " << std::string_view(r.passes ? "true" : "false") << ", \"limit\": " << limit << "}\n";
}

}  // namespace ferrow::explain
