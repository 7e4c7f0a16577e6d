// ferrow-explain: the text form, for a person, in the form of a compiler's
// diagnostics: the verdict line, then a headline at the place of the
// deciding record, a note at the place of each record it names with its
// text as written and its role, then the hints. Long lists and chains are
// cut to their first and last few entries.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "escape.h"
#include "reading.h"
#include "render.h"
#include "words.h"

namespace ferrow::explain {

namespace {

// Lists longer than this show their first and last `shown / 2` entries.
constexpr std::size_t shown = 10;

// "FILE:LINE:COLUMN" of record i.
std::string place(const explanation& e, std::size_t i) {
    return place_words(file_words(e.file), {e.records.line(i), e.records.column(i)});
}

// The text as it is written: it counts the bytes, so that it can tell
// `named` (when given) where it names each record.
class sink {
public:
    sink(std::ostream& out, std::vector<record_span>* named) : out_(out), named_(named) {}

    sink& operator<<(std::string_view s) {
        out_ << s;
        written_ += s.size();
        return *this;
    }
    sink& operator<<(char c) { return *this << std::string_view(&c, 1); }
    template <class Number>
        requires std::is_integral_v<Number>
    sink& operator<<(Number n) {
        return *this << std::string_view(std::to_string(n));
    }

    // Words that name record i at byte `at` of them (npos: none).
    void words(std::string_view s, std::size_t at, std::size_t i) {
        if (named_ && at != std::string_view::npos)
            named_->push_back({written_ + at, record_words(i).size(), i});
        *this << s;
    }
    // "record R".
    void record(std::size_t i) { words(record_words(i), 0, i); }
    // Words that name cell c at byte `at` of them (npos: none).
    void cell_in(std::string_view s, std::size_t at, cell c) {
        if (named_ && at != std::string_view::npos)
            named_->push_back({written_ + at, cell_words(c).size(), 0, false, true, c});
        *this << s;
    }
    // "row R, column C".
    void cell_of(cell c) { cell_in(cell_words(c), 0, c); }
    // Words that name each cell of `cells` where they say.
    void cells_in(std::string_view s, const std::vector<cell_named>& cells) {
        if (named_)
            for (const cell_named& c : cells)
                named_->push_back({written_ + c.at, cell_words(c.c).size(), 0, false, true, c.c});
        *this << s;
    }
    // Record i's number alone, "R", as a list of records names it.
    void number(std::size_t i) {
        const std::string s = std::to_string(i + 1);
        if (named_)
            named_->push_back({written_, s.size(), i});
        *this << s;
    }
    // Record i's place, "FILE:LINE:COLUMN".
    void place_of(const explanation& e, std::size_t i) {
        const std::string s = place(e, i);
        if (named_)
            named_->push_back({written_, s.size(), i, true});
        *this << s;
    }

private:
    std::ostream& out_;
    std::vector<record_span>* named_;
    std::size_t written_ = 0;
};

// A line of the input quoted under a message, with a caret under its
// column, in the margin its line number:
//     3 | 3 1 3 R
//       |       ^
template <class Out>
void write_quote(Out& out, const std::optional<excerpt>& x) {
    if (!x)
        return;
    const std::string number = std::to_string(x->line);
    const std::string margin(std::max<std::size_t>(number.size(), 4) + 1, ' ');
    out << std::string_view(margin).substr(number.size()) << std::string_view(number) << " | "
        << std::string_view(x->text) << '\n'
        << std::string_view(margin) << " | " << std::string_view(std::string(x->caret, ' ')) << "^\n";
}

// A slip found looking back: "FILE:L:C: note: WHAT", and its line quoted.
template <class Out>
void write_slip(Out& out, const std::string& file, const slip& s) {
    out << std::string_view(place_words(file_words(file), s.at)) << severity_words(severity::note) << std::string_view(slip_words(s))
        << '\n';
    write_quote(out, s.line);
}

// A note at record i's place: "FILE:L:C: note: record R "TEXT" WHAT", its
// text as written when it was quoted, the cells `cells` says WHAT names.
void note_at(sink& out, const explanation& e, std::size_t i, const std::string& what, const std::vector<cell_named>& cells) {
    out.place_of(e, i);
    out << severity_words(severity::note);
    out.record(i);
    if (const std::optional<quoted> q = text_of(e, i))
        out << ' ' << quote(q->text(), q->cut);
    out << ' ';
    out.cells_in(what, cells);
    out << '\n';
}

// Writes the entries [0, count) by `line`, cutting the middle of a long list.
template <class Line>
void cut_list(sink& out, std::size_t count, Line line) {
    for (std::size_t i = 0; i < count; ++i) {
        if (count > shown && i == shown / 2) {
            out << "  ... " << count - shown << " more ...\n";
            i = count - shown / 2 - 1;
            continue;
        }
        line(i);
    }
}

// The entries of a list of `count` that cut_list shows.
template <class Each>
void each_shown(std::size_t count, Each each) {
    for (std::size_t i = 0; i < count; ++i) {
        if (count > shown && i == shown / 2)
            i = count - shown / 2;
        each(i);
    }
}

// The mentions of a list that the text shows, by `each`, cutting the
// middle by `cut` (each_shown or cut_list): a chain's seed always, then its
// steps cut; any other list cut whole.
template <class Cut, class Each>
void shown_of(const mention_list& l, Cut cut, Each each) {
    const std::size_t whole = l.is_chain() ? 1 : 0;
    for (std::size_t i = 0; i < whole; ++i)
        each(l[i]);
    cut(l.size() - whole, [&](std::size_t i) { each(l[whole + i]); });
}

// The lines before a list's notes, that say what the list is.
void lead_in(sink& out, const explanation& e, const mention_list& l) {
    switch (l.which()) {
    case list_kind::clash:
        break;
    case list_kind::ends:
        if (std::get<crowd>(e.why).ends > witness_ends)
            out << "  the last six of them in input order:\n";
        break;
    case list_kind::inner:
        out << "  why it is occupied: it is an inner cell\n";
        break;
    case list_kind::forcing:
        out << "  how it is forced:\n";
        break;
    case list_kind::holder:
        out << "  why it is occupied: it was forced before:\n";
        break;
    case list_kind::part: {
        const imbalance& b = std::get<imbalance>(e.why);
        const auto cells = count_of(static_cast<std::int64_t>(b.cells.size()), "cell", "cells");
        const auto records = count_of(static_cast<std::int64_t>(b.records.size()), "record", "records");
        if (b.whole_group)
            out << "  the whole group: " << cells << " and " << records << ":\n";
        else
            out << "  a part of it with one record more than cells: " << cells << " joined by " << records << ":\n";
        cut_list(out, b.cells.size(), [&](std::size_t i) {
            out << "  ";
            out.cell_of(b.cells[i]);
            out << '\n';
        });
        break;
    }
    }
}

// The help right under the headline, at each record whose letter is one
// of d, u, r and l in the other case: "FILE:L:C: help: did you mean R?".
void write_help(sink& out, const explanation& e) {
    for (const note& n : e.notes)
        if (n.what == note::kind::other_case) {
            out.place_of(e, n.record);
            out << severity_words(severity::help) << help_of(e, n) << '\n';
        }
}

// Yes: the summary of what the rules saw.
void write_summary(sink& out, const explanation& e, const all_hold& yes) {
    out << file_words(e.file) << ": " << headline_of(e) << "\n";
    write_help(out, e);
    out << "  cells that carry segment ends: " << yes.end_cells << '\n'
        << "  forced ends: " << yes.forced_ends << '\n'
        << "  " << groups_words(yes, e.rows, e.cols) << '\n'
        << "  " << unlinked_words(yes, e.rows, e.cols) << '\n';
    if (yes.fullest) {
        std::size_t at = 0;
        const std::string words = fullest_words(*yes.fullest, false, &at);
        out << "  ";
        out.cell_in(words, at, yes.fullest->first);
        out << '\n';
    }
}

// No: the headline at the deciding record, then each list the witness
// mentions records in, a note a record with what it does.
void write_witness(sink& out, const explanation& e) {
    out.place_of(e, *deciding_record(e.why));
    out << ": ";
    std::size_t at = 0;
    const std::string headline = headline_of(e, &at);
    out.cell_in(headline, at, *deciding_cell(e.why));
    out << '\n';
    write_quote(out, e.headline_line);
    write_help(out, e);
    for (const mention_list& l : mentions_of(e.why)) {
        lead_in(out, e, l);
        shown_of(l, [&](std::size_t count, auto line) { cut_list(out, count, line); },
                 [&](const mention& m) {
                     std::vector<cell_named> cells;
                     const std::string what = role_words(m, l.is_chain(), e.records, &cells);
                     note_at(out, e, m.record, what, cells);
                 });
    }
}

}  // namespace

std::vector<std::size_t> records_shown(const explanation& e) {
    std::vector<std::size_t> which;
    for (const mention_list& l : mentions_of(e.why))
        shown_of(l, [](std::size_t count, auto each) { each_shown(count, each); },
                 [&](const mention& m) { which.push_back(m.record); });
    each_shown(e.notes.size(), [&](std::size_t i) {
        if (e.notes[i].what != note::kind::more_input)
            which.push_back(e.notes[i].record);
    });
    std::sort(which.begin(), which.end());
    which.erase(std::unique(which.begin(), which.end()), which.end());
    return which;
}

void write_text(std::ostream& to, const explanation& e, std::vector<record_span>* named) {
    sink out(to, named);
    out << verdict_word(e.result.verdict) << '\n';
    if (const auto* yes = std::get_if<all_hold>(&e.why))
        write_summary(out, e, *yes);
    else
        write_witness(out, e);
    cut_list(out, e.notes.size(), [&](std::size_t i) {
        const note& n = e.notes[i];
        if (n.what == note::kind::more_input) {
            std::size_t at = 0;
            const std::string hint = hint_of(e, n, &at);
            out << place_words(file_words(e.file), n.at) << severity_words(severity::note);
            out.words(hint, at, n.record);
            out << '\n';
        } else {
            std::vector<cell_named> cells;
            const std::string hint = hint_of(e, n, nullptr, &cells);
            note_at(out, e, n.record, hint, cells);
        }
    });
    for (const slip& x : e.slips)
        write_slip(out, e.file, x);
}

void write_error(std::ostream& out, const explanation& e) {
    const outcome& o = e.result;
    if (!o.error) {
        out << file_words(e.file) << severity_words(severity::error) << o.message << '\n';
        return;
    }
    out << place_words(file_words(e.file), {o.error->line, o.error->column}) << severity_words(severity::error)
        << message_without_place(*o.error) << '\n';
    write_quote(out, e.headline_line);
    for (const slip& x : e.slips)
        write_slip(out, e.file, x);
}

namespace {

constexpr std::size_t most_listed = 5;

// The short list of `count` records, of which `first` are the first in
// input order (all of them, or at least most_listed): "record 4",
// "records 1 and 2", "records 1, 2, 3, 4, 5 and 7 more"; each number
// names its record.
void list_of_records(sink& out, const std::vector<std::size_t>& first, std::size_t count) {
    out << (count == 1 ? "record " : "records ");
    const std::size_t shown_here = std::min(count, most_listed);
    for (std::size_t i = 0; i < shown_here; ++i) {
        if (i > 0)
            out << (i + 1 == shown_here && count <= most_listed ? " and " : ", ");
        out.number(first[i]);
    }
    if (count > most_listed)
        out << " and " << count - most_listed << " more";
}

}  // namespace

void write_brief(std::ostream& to, const explanation& e) {
    sink out(to, nullptr);
    const std::optional<std::size_t> at = deciding_record(e.why);
    if (!at) {
        out << file_words(e.file) << ": Yes";
    } else {
        out << place(e, *at) << ": " << verdict_word(false) << ", " << rule_words(*rule_of(e.why)) << ": "
            << cell_words(*deciding_cell(e.why)) << "; ";
        const std::vector<std::size_t> named = records_named(e.why);
        list_of_records(out, named, named.size());
    }
    // The help in short: the first record's whose letter is in the other case.
    const auto help = std::find_if(e.notes.begin(), e.notes.end(),
                                   [](const note& n) { return n.what == note::kind::other_case; });
    if (help != e.notes.end())
        out << "; help: " << help_of(e, *help) << " (" << record_words(help->record) << ')';
    out << '\n';
}

void write_brief_error(std::ostream& out, const explanation& e) {
    const outcome& o = e.result;
    if (o.error) {
        // The place goes in front, where a compiler puts it; the slip found
        // looking back follows on the same line.
        out << place_words(file_words(e.file), {o.error->line, o.error->column}) << severity_words(severity::error)
            << message_without_place(*o.error);
        if (!e.slips.empty())
            out << "; note: " << slip_words(e.slips.front());
        out << '\n';
    } else {
        out << file_words(e.file) << severity_words(severity::error) << o.message << '\n';
    }
}

}  // namespace ferrow::explain

namespace ferrow::explain {

namespace {

// The short list of the records a witness names, of k records in all, at
// a cost that follows the witness and not the list: the records are listed
// and sorted while they are few, and once they pass k / 64 marked on a bit
// a record instead (a chain can name millions).
void short_list_of(sink& out, const answer& a, std::size_t k) {
    std::vector<std::size_t> first;
    std::vector<std::uint64_t> marks;
    const auto mark = [&marks](std::size_t r) { marks[r / 64] |= std::uint64_t{1} << (r % 64); };
    for_each_named(a, [&](std::size_t r) {
        if (!marks.empty()) {
            mark(r);
            return;
        }
        first.push_back(r);
        if (first.size() > std::max<std::size_t>(1024, k / 64)) {
            marks.assign(k / 64 + 1, 0);
            for (const std::size_t x : first)
                mark(x);
            first.clear();
        }
    });
    if (marks.empty()) {
        std::sort(first.begin(), first.end());
        first.erase(std::unique(first.begin(), first.end()), first.end());
        list_of_records(out, first, first.size());
        return;
    }
    std::size_t count = 0;
    for (std::size_t w = 0; w < marks.size(); ++w) {
        count += static_cast<std::size_t>(std::popcount(marks[w]));
        for (std::uint64_t bits = marks[w]; bits != 0 && first.size() < most_listed; bits &= bits - 1)
            first.push_back(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }
    list_of_records(out, first, count);
}

// The numbers of a list of records on one line, cut as every list is, to
// its first and last shown / 2 with how many it leaves out: "4", "2, 5 and
// 7", "1, 2, 3, 4, 5, ... 20 more ..., 26, 27, 28, 29 and 30"; each number
// names its record.
void numbers_of(sink& out, const std::vector<std::size_t>& records) {
    std::size_t written = 0;
    each_shown(records.size(), [&](std::size_t i) {
        if (written > 0)
            out << (i + 1 == records.size() ? " and " : ", ");
        if (records.size() > shown && written == shown / 2)
            out << "... " << records.size() - shown << " more ..., ";
        out.number(records[i]);
        ++written;
    });
}

}  // namespace

void write_all_text(std::ostream& to, const explanation& e, const repair& r, std::size_t limit,
                    std::vector<record_span>* named) {
    sink out(to, named);
    out << verdict_word(r.problems.empty()) << '\n';
    const std::string file = file_words(e.file);
    std::vector<std::size_t> culprits;
    for (const problem& p : r.problems) {
        out.place_of(e, p.culprit);
        out << severity_words(severity::error) << rule_words(*rule_of(p.why)) << ": ";
        out.cell_of(*deciding_cell(p.why));
        out << "; ";
        short_list_of(out, p.why, e.records.size());
        out << "; takes out ";
        out.record(p.culprit);
        out << '\n';
        culprits.push_back(p.culprit);
    }
    std::sort(culprits.begin(), culprits.end());
    const std::string taken = count_of(static_cast<std::int64_t>(culprits.size()), "record", "records");
    const char* const whole = culprits.size() > shown ? "; --json lists them all" : "";
    if (culprits.empty()) {
        out << file << ": no problems: the three rules hold\n";
    } else if (r.passes) {
        out << file << ": taking out " << (culprits.size() == 1 ? "record " : "records ");
        numbers_of(out, culprits);
        out << " (" << taken << ") makes the instance pass" << whole << '\n';
    } else {
        out << file << ": the limit of " << limit << " is reached and the instance does not pass yet; " << taken
            << " taken out so far: ";
        numbers_of(out, culprits);
        out << whole << '\n';
    }
}

}  // namespace ferrow::explain
