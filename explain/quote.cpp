// ferrow-explain: the records as written, read again from where they
// start, and the copy of standard input that makes that possible when
// standard input cannot be read twice.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "explain.h"
#include "repair.h"

namespace ferrow::explain {

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// How many bytes of `text` the record that starts it takes: three integers
// and a letter, by the reader's rules; text.size() when it goes on beyond.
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

}  // namespace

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
    std::sort(which.begin(), which.end());
    which.erase(std::unique(which.begin(), which.end()), which.end());
    return which;
}

void quote_records(int fd, std::int64_t start, explanation& e, const std::vector<std::size_t>& which) {
    // In input order the offsets ascend: one window read at a time serves
    // the records that lie close together.
    constexpr std::size_t window_size = std::size_t{1} << 16;
    std::string window(window_size, '\0');
    std::int64_t window_at = -1, window_end = -1;
    e.texts.clear();
    e.texts.reserve(which.size());
    for (const std::size_t i : which) {
        const std::int64_t at = start + e.records.offset(i);
        if (at < window_at || at + static_cast<std::int64_t>(quoted_most) + 1 > window_end) {
            const ssize_t got = pread(fd, window.data(), window_size, at);
            if (got <= 0)
                continue;
            window_at = at;
            window_end = at + got;
        }
        const auto from = static_cast<std::size_t>(at - window_at);
        const std::string_view text(window.data() + from,
                                    std::min<std::size_t>(quoted_most + 1, static_cast<std::size_t>(window_end - at)));
        const std::size_t length = record_length(text);
        const bool cut = length > quoted_most;
        e.texts.push_back({i, std::string(text.substr(0, std::min(length, quoted_most))), cut});
    }
}

void place_records(int fd, std::int64_t start, explanation& e, const std::vector<std::size_t>& which) {
    // Lines and columns as the reader counts them: a line ends at each
    // line feed, and a column is a byte's place in its line, from 1.
    constexpr std::size_t block_size = std::size_t{1} << 16;
    std::string block(block_size, '\0');
    std::int64_t block_at = 0, block_end = 0;  // the part of the input in `block`
    std::int64_t read = 0;                     // bytes of the input counted so far
    std::int64_t line = 1;                     // the line at byte `read`
    std::int64_t line_start = 0;               // where that line begins
    for (const std::size_t i : which) {
        const std::int64_t at = e.records.offset(i);
        while (read < at) {
            if (read == block_end) {
                const ssize_t got = pread(fd, block.data(), block_size, start + read);
                if (got <= 0)
                    return;
                block_at = read;
                block_end = read + got;
            }
            const std::int64_t upto = std::min(at, block_end);
            const char* end = block.data() + (upto - block_at);
            for (const char* p = block.data() + (read - block_at);
                 (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
                 ++p) {
                ++line;
                line_start = block_at + (p - block.data()) + 1;
            }
            read = upto;
        }
        e.records.place(i, {line, at - line_start + 1});
    }
    for (note& n : e.notes)
        if (n.what != note::kind::more_input)
            n.at = {e.records.line(n.record), e.records.column(n.record)};
}

const quoted* text_of(const explanation& e, std::size_t i) {
    const auto found = std::lower_bound(e.texts.begin(), e.texts.end(), i,
                                        [](const quoted& q, std::size_t v) { return q.record < v; });
    return found != e.texts.end() && found->record == i ? &*found : nullptr;
}

}  // namespace ferrow::explain
