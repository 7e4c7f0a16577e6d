// ferrow-explain: ferrow's message about input that breaks the format, read
// back into its parts (see fault.h).
#include "fault.h"

#include <cstdio>
#include <string_view>

namespace ferrow::explain {

namespace {

// The length of the quoted text at the start of `text` ("..." after it
// included, when cut), or 0: quote() escapes a quote inside with a backslash.
std::size_t quoted_length(std::string_view text) {
    if (text.empty() || text[0] != '"')
        return 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return text.substr(i + 1).starts_with("...") ? i + 4 : i + 1;
    }
    return 0;
}

}  // namespace

std::optional<fault> fault_of(const outcome& o) {
    // "line L, column C: [record R: ]ITEM: " and then, in the reader's own
    // words, one of: "expected WHAT, found FOUND" (WHAT never holds
    // ", found "); "\"TOKEN\" is not WHAT: ..." for an item glued to the
    // next; "found FOUND before the number; ..." for a byte order mark.
    if (o.status != exit_input)
        return std::nullopt;
    fault f;
    const std::string& m = o.message;
    int used = 0;
    long long line = 0, column = 0, record = 0;
    if (std::sscanf(m.c_str(), "line %lld, column %lld: %n", &line, &column, &used) != 2 || used == 0)
        return std::nullopt;
    std::size_t at = static_cast<std::size_t>(used);
    used = 0;
    if (std::sscanf(m.c_str() + at, "record %lld: %n", &record, &used) == 1 && used > 0)
        at += static_cast<std::size_t>(used);
    const std::size_t item_end = m.find(": ", at);
    if (item_end == std::string::npos)
        return std::nullopt;
    f.line = line;
    f.column = column;
    f.record = record;
    f.item = m.substr(at, item_end - at);
    const std::string_view rest = std::string_view(m).substr(item_end + 2);
    if (rest.starts_with("expected ")) {
        const std::size_t found_at = rest.find(", found ");
        if (found_at == std::string_view::npos)
            return std::nullopt;
        f.expected = rest.substr(9, found_at - 9);
        f.found = rest.substr(found_at + 8);
    } else if (const std::size_t token = quoted_length(rest); token > 0 && rest.substr(token).starts_with(" is not ")) {
        const std::string_view what = rest.substr(token + 8);
        f.expected = what.substr(0, what.find(':'));
        f.found = rest.substr(0, token);
    } else if (rest.starts_with("found ") && rest.find(" before ") != std::string_view::npos) {
        f.found = rest.substr(6, rest.find(" before ") - 6);
        f.expected = "an integer";
    } else {
        return std::nullopt;
    }
    return f;
}

}  // namespace ferrow::explain
