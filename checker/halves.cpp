// ferrow: reading a regular file in two halves at once.
#include "halves.h"

#include <algorithm>
#include <string>

#include "split.h"
#include "two_halves.h"

namespace ferrow {

namespace halves {

namespace {

// The bytes past the split looked through for a record's start.
constexpr std::size_t search = std::size_t{64} << 10;
// The first stretch looked through: a page.
constexpr std::size_t first_search = std::size_t{4} << 10;

}  // namespace

std::optional<stretch> stretch_of(const file_stretch& file, const halves_options& options) {
    if (file.to - file.from < options.least)
        return std::nullopt;
    const std::int64_t from = file.from, to = file.to;
    const std::int64_t split_at = from + std::clamp<std::int64_t>(options.split.value_or((to - from) / 2), 0, to - from);
    return stretch{from, to, split_at};
}

std::optional<stretch> stretch_of(int fd, const halves_options& options) {
    const std::optional<file_stretch> file = regular_stretch(fd);
    if (!file)
        return std::nullopt;
    return stretch_of(*file, options);
}

// A short stretch is looked through first, and four times more only while
// none holds one: records are short, so the first almost always does, and
// its few pages are all this touches. record_start() reads a stretch from
// its start, so a stretch cut shorter finds the same place or none.
std::optional<std::int64_t> second_start(int fd, std::int64_t at, std::int64_t to) {
    std::string bytes;
    for (std::size_t most = first_search;; most *= 4) {
        bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(to - at, static_cast<std::int64_t>(most))));
        file_view view(fd, at, to, bytes.size());
        bytes.resize(static_cast<std::size_t>(view.sgetn(bytes.data(), static_cast<std::streamsize>(bytes.size()))));
        if (auto i = split::record_start(bytes))
            return at + static_cast<std::int64_t>(*i);
        if (bytes.size() < most || most >= search)
            return std::nullopt;
    }
}

}  // namespace halves

namespace {

// The whole input in one, as a stream: the reader's block is as large as
// a stream's.
outcome in_one(int fd, std::int64_t from, std::int64_t to) {
    file_view view(fd, from, to, std::size_t{1} << 20);
    return solve(view);
}

}  // namespace

std::optional<file_outcome> solve_file(int fd, const halves_options& options) {
    const std::optional<file_stretch> file = regular_stretch(fd);
    if (!file)
        return std::nullopt;
    const std::optional<halves::stretch> s = halves::stretch_of(*file, options);
    if (!s)
        return file_outcome{in_one(fd, file->from, file->to), false};
    try {
        no_trace none;
        std::optional<outcome> two = halves::in_two(fd, *s, none, false);
        memory::trim();
        if (two)
            return file_outcome{std::move(*two), true};
    } catch (const std::exception&) {
        // Memory or a thread refused: the input is read in one, which says
        // what it comes to without them.
        memory::trim();
    }
    return file_outcome{in_one(fd, s->from, s->to), false};
}

}  // namespace ferrow
