// ferrow-explain: lines of the input read again for the quotes under the
// messages (see excerpt.h).
#include "excerpt.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "escape.h"
#include "line_count.h"

namespace ferrow::explain {

namespace {

// A line of at most this many bytes is quoted whole; a longer one is cut to
// `context` bytes on each side of the column.
constexpr std::int64_t whole_line = 80;
constexpr std::int64_t context = 36;

}  // namespace

std::optional<std::int64_t> line_begin(int fd, std::int64_t start, std::int64_t line) {
    std::string block(std::size_t{1} << 16, '\0');
    std::int64_t at = 0, seen = 1;
    while (seen < line) {
        const ssize_t got = fill(fd, start + at, block);
        if (got <= 0)
            return std::nullopt;
        const char* const end = block.data() + got;
        for (const char* p = block.data(); seen < line && (p = static_cast<const char*>(std::memchr(
                                                               p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
             ++p) {
            ++seen;
            if (seen == line)
                return at + (p - block.data()) + 1;
        }
        at += got;
    }
    return 0;
}

std::optional<excerpt> excerpt_at(int fd, std::int64_t start, std::int64_t begin, spot at) {
    const std::int64_t column = std::max<std::int64_t>(at.column - 1, 0);
    // The bytes [from, from + size) of the line, as far as it goes.
    const std::int64_t from = column < whole_line - context ? begin : begin + column - context;
    std::string bytes(static_cast<std::size_t>(from == begin ? whole_line : 2 * context) + 1, '\0');
    const ssize_t got = fill(fd, start + from, bytes);
    if (got < 0)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    const std::size_t feed = bytes.find('\n');
    // One byte more than is shown tells whether the line goes on.
    bool cut_right = false;
    if (feed != std::string::npos) {
        bytes.resize(feed);
    } else if (bytes.size() == static_cast<std::size_t>(from == begin ? whole_line : 2 * context) + 1) {
        bytes.pop_back();
        cut_right = true;
    }
    excerpt x;
    x.line = at.line;
    const std::string left = from > begin ? "..." : "";
    const auto before = static_cast<std::size_t>(std::min<std::int64_t>(column - (from - begin),
                                                                          static_cast<std::int64_t>(bytes.size())));
    x.caret = left.size() + text_escaped(std::string_view(bytes).substr(0, before)).size() +
              static_cast<std::size_t>(column - (from - begin)) - before;
    x.text = left + text_escaped(bytes) + (cut_right ? "..." : "");
    return x;
}

std::optional<excerpt> record_line(int fd, std::int64_t start, const explanation& e, std::size_t i) {
    const spot at = e.records.where(i);
    if (at.line == 0)
        return std::nullopt;
    return excerpt_at(fd, start, e.records.offset(i) - (at.column - 1), at);
}

}  // namespace ferrow::explain
