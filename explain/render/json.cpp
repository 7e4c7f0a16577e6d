// ferrow-explain: the JSON form: one document per instance, the same
// contract for every rule and for errors (ferrow-explain.schema.json).
// Every key has one type wherever it appears; keys that do not apply to a
// document are left out, never null.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "escape.h"
#include "render.h"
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

// A JSON string whose value is `text`.
void string_of(sink& out, std::string_view text) { out << '"' << json_escaped(text) << '"'; }

// A JSON string whose value is text_escaped(bytes), and "..." after it when
// `cut`: in one piece, without escaping it first, when it is plain.
void text_of_bytes(sink& out, std::string_view bytes, bool cut) {
    out << '"';
    if (json_plain(bytes))
        out << bytes;
    else
        out << json_escaped(text_escaped(bytes));
    if (cut)
        out << "...";
    out << '"';
}

void cell_of(sink& out, cell c) {
    char* p = out.room(64);
    p = put(p, "{\"row\": ");
    p = put(p, c.row + std::int64_t{1});
    p = put(p, ", \"col\": ");
    p = put(p, c.col + std::int64_t{1});
    *p++ = '}';
    out.advance(p);
}

// The room a record's object takes in the block, but for its text and
// letter when those need escaping: integers of at most 20 bytes, a text of
// at most quoted_most bytes, and the longest role.
constexpr std::size_t record_room = 256 + quoted_most;

// A JSON string whose value is text_escaped(bytes), and "..." after it when
// `cut`, at p in out's room: in place when nothing in it needs escaping,
// else through text_of_bytes, after which the room is taken again.
char* text_at(sink& out, char* p, std::string_view bytes, bool cut) {
    if (!json_plain(bytes)) {
        out.advance(p);
        text_of_bytes(out, bytes, cut);
        return out.room(record_room);
    }
    *p++ = '"';
    p = put(p, bytes);
    if (cut)
        p = put(p, "...");
    *p++ = '"';
    return p;
}

// Record i's object. `near` is where the last record's place was found,
// for the next one's to be looked for there first. A witness can name every
// record of the input, so the object is written into room taken once for
// all of it, not piece by piece.
void record_of(sink& out, const explanation& e, std::size_t i, role r, std::size_t& near) {
    const record rec = e.records.at(i);
    const spot at = e.records.where(i, near);
    char* p = out.room(record_room);
    p = put(p, "{\"number\": ");
    p = put(p, i + 1);
    p = put(p, ", \"line\": ");
    p = put(p, at.line);
    p = put(p, ", \"column\": ");
    p = put(p, at.column);
    p = put(p, ", \"text\": ");
    if (quoted_plainly(e, i) && json_plain(std::string_view(&rec.dir, 1))) {
        // Most records: their text is their values, written straight in.
        *p++ = '"';
        p += plain_text(rec, p);
        *p++ = '"';
    } else if (const std::optional<quoted> q = text_of(e, i)) {
        p = text_at(out, p, q->text(), q->cut);
    } else {
        p = put(p, "\"\"");
    }
    p = put(p, ", \"x\": ");
    p = put(p, rec.x);
    p = put(p, ", \"y\": ");
    p = put(p, rec.y);
    p = put(p, ", \"len\": ");
    p = put(p, rec.len);
    p = put(p, ", \"dir\": ");
    p = text_at(out, p, std::string_view(&rec.dir, 1), false);
    p = put(p, ", \"role\": \"");
    p = put(p, std::string_view(role_name(r)));
    p = put(p, "\"}");
    out.advance(p);
}

// The list of l's mentions: each one's record object, or for a chain each
// step's object, its cell and its record. Written as it goes: a chain or a
// part can be as long as the input.
void mentions_of_list(sink& out, const explanation& e, const mention_list& l) {
    out << '[';
    const bool steps = l.is_chain();
    std::size_t near = 0;
    bool first = true;
    // Inlined into each of the walk's loops: a call a mention would cost
    // more than the record's object takes to write.
    l.each([&](const mention& m) __attribute__((always_inline)) {
        if (steps) {
            if (first)
                out << "{\"cell\": ";
            else
                out << ", {\"cell\": ";
            cell_of(out, m.at);
            out << ", \"record\": ";
        } else if (!first) {
            out << ", ";
        }
        first = false;
        record_of(out, e, m.record, m.what, near);
        if (steps)
            out << "}";
    });
    out << ']';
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

// A chain's steps, all of one shape: a cell and the record that put it
// there; the seed first (an inner cell of its record), then each forced end.
void chain_of(sink& out, const explanation& e, const mention_list& l) {
    out << "{\"role\": \"" << std::string_view(chain_name(l.which())) << "\", \"steps\": ";
    mentions_of_list(out, e, l);
    out << "}";
}

void group_of(sink& out, const group_counts& g) {
    out << "{\"cell\": ";
    cell_of(out, g.first);
    out << ", \"cells\": " << g.cells << ", \"entries\": " << g.entries << "}";
}

// The members a witness has besides its records and chains: the ends on a
// crowded cell; an unbalanced part's group and cells.
struct extras {
    sink& out;

    void operator()(const crowd& c) const { out << ", \"ends\": " << c.ends; }
    void operator()(const imbalance& b) const {
        out << ", \"group\": ";
        group_of(out, b.group);
        out << ", \"whole_group\": " << std::string_view(b.whole_group ? "true" : "false") << ", \"cells\": ";
        list_of(out, b.cells.size(), [&](std::size_t i) { cell_of(out, b.cells[i]); });
    }
    void operator()(const auto&) const {}
};

// The members after the verdict: for Yes the summary; for No the rule and
// its cell, the extras, the records the witness mentions apart from chains
// (none when it has only chains), and its chains when it has any.
void members_of(sink& out, const explanation& e) {
    if (const auto* yes = std::get_if<all_hold>(&e.why)) {
        out << ", \"summary\": {\"records\": " << e.records.size() << ", \"end_cells\": " << yes->end_cells
            << ", \"forced_ends\": " << yes->forced_ends << ", \"groups\": " << yes->groups << "}";
        if (yes->fullest) {
            out << ", \"fullest\": ";
            group_of(out, *yes->fullest);
        }
        return;
    }
    const rule_name r = name_of(*rule_of(e.why));
    out << ", \"rule\": {\"number\": " << r.number << ", \"name\": \"" << std::string_view(r.name) << "\"}, \"cell\": ";
    cell_of(out, *deciding_cell(e.why));
    std::visit(extras{out}, e.why);
    const std::vector<mention_list> lists = mentions_of(e.why);
    const auto records = std::find_if(lists.begin(), lists.end(), [](const mention_list& l) { return !l.is_chain(); });
    out << ", \"records\": ";
    if (records == lists.end())
        out << "[]";
    else
        mentions_of_list(out, e, *records);
    if (lists.front().is_chain()) {
        out << ", \"chains\": [";
        bool first = true;
        for (const mention_list& l : lists) {
            if (!l.is_chain())
                continue;
            out << std::string_view(first ? "" : ", ");
            chain_of(out, e, l);
            first = false;
        }
        out << "]";
    }
}

void start_of(sink& out, const std::string& file, int status) {
    out << "{\"version\": " << json_version << ", \"file\": ";
    string_of(out, text_escaped(file));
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
        out << "{\"kind\": \"" << std::string_view(note_name(n.what)) << "\", \"line\": " << n.at.line
            << ", \"column\": " << n.at.column;
        if (n.record != note::no_record)
            out << ", \"record\": " << n.record + 1;
        out << ", \"message\": ";
        string_of(out, hint_of(e, n));
        out << "}";
    });
    out << "}\n";
}

void write_json_error(std::ostream& stream, const std::string& file, const outcome& o) {
    sink out(stream);
    start_of(out, file, o.status);
    out << ", \"error\": {\"kind\": \"" << std::string_view(o.status == exit_input ? "format" : "system")
        << "\", \"message\": ";
    string_of(out, o.message);
    if (const std::optional<format_error>& f = o.error) {
        out << ", \"line\": " << f->line << ", \"column\": " << f->column;
        if (f->record > 0)
            out << ", \"record\": " << f->record;
        out << ", \"item\": ";
        string_of(out, f->item);
        out << ", \"expected\": ";
        string_of(out, f->expected);
        out << ", \"found\": ";
        string_of(out, f->found);
    }
    out << "}}\n";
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
        std::ostringstream witness;
        {
            sink members_out(witness);
            members_of(members_out, e);
        }
        out << std::string_view(i > 0 ? ", {" : "{") << witness.view().substr(2)
            << ", \"culprit\": " << p.culprit + 1 << "}";
        std::swap(e.why, p.why);
    }
    std::sort(culprits.begin(), culprits.end());
    out << "], \"culprits\": ";
    list_of(out, culprits.size(), [&](std::size_t i) { out << culprits[i] + 1; });
    out << ", \"passes\": " << std::string_view(r.passes ? "true" : "false") << ", \"limit\": " << limit << "}\n";
}

}  // namespace ferrow::explain
