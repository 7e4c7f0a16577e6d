// ferrow-explain: the records as written, read again from where they
// start, and the copy of standard input that makes that possible when
// standard input cannot be read twice.
#include "quote.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "line_count.h"

namespace ferrow::explain {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::size_t record_length(std::string_view text) {
    std::size_t p = 0;
    const auto space = [&] {
        while (p < text.size() && is_space(text[p]))
            ++p;
    };
    for (int item = 0; item < 3; ++item) {
        space();
        if (p < text.size() && (text[p] == '+' || text[p] == '-'))
            ++p;
        while (p < text.size() && is_digit(text[p]))
            ++p;
    }
    space();
    return std::min(p + 1, text.size());
}

spool::spool(std::streambuf& source) : source_(source), file_(std::tmpfile()) {}

spool::~spool() {
    if (file_ != nullptr)
        std::fclose(file_);
}

int spool::fd() const { return file_ != nullptr ? fileno(file_) : -1; }

spool::int_type spool::underflow() {
    // As much as the source holds already, or at least one byte: the
    // lexer's own rule, so that nothing is waited for that is not needed.
    std::streamsize n = source_.in_avail();
    if (n <= 0) {
        if (traits_type::eq_int_type(source_.sgetc(), traits_type::eof()))
            return traits_type::eof();
        n = std::max<std::streamsize>(source_.in_avail(), 1);
    }
    n = std::min<std::streamsize>(n, sizeof block_);
    const std::streamsize got = source_.sgetn(block_, n);
    if (got <= 0)
        return traits_type::eof();
    if (file_ != nullptr && std::fwrite(block_, 1, static_cast<std::size_t>(got), file_) != static_cast<std::size_t>(got)) {
        std::fclose(file_);
        file_ = nullptr;
    }
    setg(block_, block_, block_ + got);
    return traits_type::to_int_type(*gptr());
}

std::streamsize spool::showmanyc() {
    const std::streamsize n = source_.in_avail();
    return n > 0 ? n : 0;
}

bool spool::done() {
    return file_ != nullptr && std::fflush(file_) == 0;
}

namespace {

// The bytes [from, to) of fd, or to its end when `to` is negative.
bool read_range(int fd, std::int64_t from, std::int64_t to, std::string& text) {
    text.clear();
    char block[1 << 16];
    for (std::int64_t at = from; to < 0 || at < to;) {
        const std::size_t want = to < 0 ? sizeof block : std::min<std::size_t>(sizeof block, static_cast<std::size_t>(to - at));
        const ssize_t got = pread(fd, block, want, at);
        if (got < 0)
            return false;
        if (got == 0)
            return to < 0;
        text.append(block, static_cast<std::size_t>(got));
        at += got;
        // The last record ends at its letter: read on only while it may not.
        if (to < 0 && record_length(text) < text.size())
            break;
    }
    return true;
}

}  // namespace

bool write_repaired(std::ostream& out, int fd, std::int64_t start, const whole_instance& w, const repair& r) {
    std::vector<std::uint8_t> taken(w.records.size(), 0);
    for (const problem& p : r.problems)
        taken[p.culprit] = 1;
    const auto left = static_cast<std::int64_t>(w.records.size() - r.problems.size());
    out << w.head.n << ' ' << w.head.m << ' ' << left << '\n';
    std::string text;
    for (std::size_t i = 0; i < w.records.size(); ++i) {
        if (taken[i])
            continue;
        // Only whitespace lies between a record's letter and the next record.
        const bool last = i + 1 == w.records.size();
        if (!read_range(fd, start + w.records.offset(i), last ? -1 : start + w.records.offset(i + 1), text))
            return false;
        std::size_t length = record_length(text);
        if (length == 0)
            return false;
        out.write(text.data(), static_cast<std::streamsize>(length)) << '\n';
    }
    return true;
}

std::vector<std::size_t> records_to_quote(const explanation& e) {
    std::vector<std::size_t> which = records_named(e.why);
    for (const note& n : e.notes)
        if (n.what != note::kind::more_input)
            which.push_back(n.record);
    ascending_once(which);
    return which;
}

namespace {

// A record read again: its three integers and its letter, by the reader's
// rules, and how many bytes it takes; `whole` is false when the text ends
// before its letter. Integers beyond the reader's range are kept at a
// value no record holds.
struct reread {
    bool whole = false;
    bool plain = true;  // written as its values print, one space apart
    std::size_t length = 0;
    std::int64_t items[3] = {};
    char dir = 0;
};

reread parse_record(std::string_view text) {
    reread r;
    std::size_t p = 0;
    // Whitespace, plain when it is one space.
    const auto space = [&] {
        const std::size_t from = p;
        while (p < text.size() && is_space(text[p]))
            ++p;
        r.plain = r.plain && p == from + 1 && text[from] == ' ';
    };
    for (std::int64_t& item : r.items) {
        // The record starts at its first integer: no whitespace before it.
        if (&item != r.items)
            space();
        const bool minus = p < text.size() && text[p] == '-';
        r.plain = r.plain && !(p < text.size() && text[p] == '+');
        if (p < text.size() && (text[p] == '+' || text[p] == '-'))
            ++p;
        const std::size_t digits = p;
        std::int64_t v = 0;
        for (; p < text.size() && is_digit(text[p]); ++p)
            v = std::min<std::int64_t>(v * 10 + (text[p] - '0'), std::int64_t{1} << 40);
        // A plain integer has no leading zero, and 0 no sign.
        r.plain = r.plain && p > digits && (text[digits] != '0' || (p == digits + 1 && !minus));
        item = minus ? -v : v;
    }
    space();
    if (p == text.size())
        return r;
    r.dir = text[p];
    r.length = p + 1;
    r.whole = true;
    return r;
}

// Record i read again from `text`, the input from where it starts on as
// far as is at hand, or from fd when it goes on beyond that: its length, or
// the message that says why it is not the record that was checked.
struct agreement {
    std::optional<std::string> wrong;
    std::size_t length = 0;
    bool plain = false;
    std::string more;  // the record's bytes, when read on from fd
};

agreement read_again(int fd, std::int64_t at, std::string_view text, const record_log& records, std::size_t i) {
    // Most records are written as their values print: if the text starts
    // so, parsing it would find those values, plainly written.
    char plain[40];
    const std::size_t size = plain_text(records.at(i), plain);
    if (text.size() >= size && std::memcmp(text.data(), plain, size) == 0)
        return {std::nullopt, size, true, {}};
    reread r = parse_record(text);
    std::string more;
    // A record spread over more than the text at hand: read on from fd,
    // twice as far each time, until it ends or the input does.
    for (std::size_t want = std::max<std::size_t>(2 * text.size(), 64); !r.whole; want *= 2) {
        more.resize(want);
        const ssize_t filled = fill(fd, at, more);
        if (filled < 0)
            return {std::string("read error: ") + std::strerror(errno), 0, false, {}};
        const auto got = static_cast<std::size_t>(filled);
        r = parse_record(std::string_view(more.data(), got));
        if (got < want && !r.whole)
            return {"changed while it was read: it ends before record " + std::to_string(i + 1), 0, false, {}};
    }
    const record rec = records.at(i);
    if (r.items[0] != rec.x || r.items[1] != rec.y || r.items[2] != rec.len || r.dir != rec.dir)
        return {"changed while it was read: record " + std::to_string(i + 1) + " is not as it was", 0, false, {}};
    more.resize(more.empty() ? 0 : r.length);
    return {std::nullopt, r.length, r.plain, std::move(more)};
}

// Keeps the text of record i, read again (from where it starts) as `a`
// found it in `text`, unless it is written plainly, as its values print.
void keep_text(explanation& e, std::size_t i, std::string_view text, const agreement& a) {
    if (!a.more.empty())
        text = a.more;
    const std::size_t length = a.length;
    if (a.plain)
        return;
    // Written otherwise: kept as it is, cut. (A record that goes on beyond
    // the text at hand is longer than any quote.)
    const std::size_t kept = std::min({length, quoted_most, text.size()});
    e.texts.records.push_back(i);
    e.texts.bytes.append(text.data(), kept);
    e.texts.ends.push_back(2 * e.texts.bytes.size() + (length > quoted_most ? 1 : 0));
}

}  // namespace

std::optional<std::string> quote_records(int fd, std::int64_t start, explanation& e,
                                         const std::vector<std::size_t>& which) {
    // In input order the offsets ascend: one window read at a time serves
    // the records that lie close together.
    constexpr std::size_t window_size = std::size_t{1} << 16;
    std::string window(window_size, '\0');
    std::int64_t window_at = -1, window_end = -1;
    e.texts = quotes{};
    for (const std::size_t i : which) {
        const std::int64_t at = start + e.records.offset(i);
        if (at < window_at || at + static_cast<std::int64_t>(quoted_most) + 1 > window_end) {
            const ssize_t got = fill(fd, at, window);
            if (got < 0)
                return std::string("read error: ") + std::strerror(errno);
            window_at = at;
            window_end = at + got;
        }
        const auto from = static_cast<std::size_t>(at - window_at);
        const std::string_view text(window.data() + from, static_cast<std::size_t>(window_end - at));
        const agreement a = read_again(fd, at, text, e.records, i);
        if (a.wrong)
            return a.wrong;
        keep_text(e, i, text, a);
    }
    e.texts.read = true;
    return std::nullopt;
}

std::optional<std::string> place_records(int fd, std::int64_t start, explanation& e,
                                         const std::vector<std::size_t>& which, bool quote) {
    // Lines and columns as the reader counts them: a line ends at each
    // line feed, and a column is a byte's place in its line, from 1.
    line_count lines(fd, start, std::size_t{1} << 16);
    e.records.reserve_places(which.size());
    if (quote)
        e.texts = quotes{};
    for (const std::size_t i : which) {
        const std::int64_t at = e.records.offset(i);
        const int reached = lines.reach(at);
        if (reached < 0)
            return std::string("read error: ") + std::strerror(errno);
        if (reached == 0)
            return "changed while it was read: it ends before record " + std::to_string(i + 1);
        // The place is that of the record checked only if the record is
        // there still.
        const std::string_view text = lines.from(at);
        const agreement a = read_again(fd, start + at, text, e.records, i);
        if (a.wrong)
            return a.wrong;
        e.records.place(i, lines.at(at));
        if (quote)
            keep_text(e, i, text, a);
    }
    e.texts.read = e.texts.read || quote;
    for (note& n : e.notes)
        if (n.what != note::kind::more_input)
            n.at = e.records.where(n.record);
    return std::nullopt;
}

}  // namespace ferrow::explain
