// ferrow-explain: the page: one self-contained HTML file that draws every
// record (or the million nearest the witness) on a canvas to pan and zoom,
// beside the explanation's text. The records travel packed: per record the
// steps from the previous one in record number, row, column and line, and
// the length with the direction, each a variable-length integer, all in
// base64; the script (html_page.js, embedded at build time) unpacks them.
#include <algorithm>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "html_page.h"
#include "scene.h"
#include "segment.h"

namespace ferrow::explain {

namespace {

// The most records a page draws: beyond it, those nearest the witness.
constexpr std::size_t most_records = 1000000;

// Appends v in 7-bit groups, low first, the high bit set on all but the last.
void varint(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (; v >= 0x80; v >>= 7)
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
    out.push_back(static_cast<std::uint8_t>(v));
}

// A signed number as an unsigned one, small either side of 0.
std::uint64_t zigzag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }

void base64(std::ostream& out, const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string chunk;
    chunk.reserve(1 << 16);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t a = bytes[i], b = i + 1 < bytes.size() ? bytes[i + 1] : 0, c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t v = a << 16 | b << 8 | c;
        chunk += digits[v >> 18 & 63];
        chunk += digits[v >> 12 & 63];
        chunk += i + 1 < bytes.size() ? digits[v >> 6 & 63] : '=';
        chunk += i + 2 < bytes.size() ? digits[v & 63] : '=';
        if (chunk.size() >= (1 << 16) - 4) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk;
}

// A JSON string that is safe inside a script element.
std::string js_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char hex[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&' || byte >= 0x80) {
            std::snprintf(hex, sizeof hex, "\\u%04x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Cells, each as the steps from the one before in row and column.
std::vector<std::uint8_t> packed_cells(const std::vector<cell>& cells) {
    std::vector<std::uint8_t> out;
    std::int64_t row = 0, col = 0;
    for (const cell c : cells) {
        varint(out, zigzag(c.row - row));
        varint(out, zigzag(c.col - col));
        row = c.row;
        col = c.col;
    }
    return out;
}

// How far record i lies from cell c, in cells: the larger of the row and
// column distances from c to the record's extent.
std::int64_t distance(const record_log& records, std::size_t i, cell c) {
    const segment g = locate(records.at(i));
    const auto off = [](std::int64_t at, std::int64_t a, std::int64_t b) {
        return std::max<std::int64_t>({0, std::min(a, b) - at, at - std::max(a, b)});
    };
    return std::max(off(c.row, g.row, g.far_row), off(c.col, g.col, g.far_col));
}

// The records drawn: all; or, beyond most_records, the witness's records
// first when they take at most half the room, then the nearest to the
// focus, those at the last distance taken in input order. The last
// distance is found by selection. Time: linear in the records; memory: two
// keys of 4 bytes a record.
std::vector<std::size_t> chosen(const scene& s) {
    const std::size_t n = s.records->size();
    std::vector<std::size_t> out;
    if (n <= most_records) {
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = i;
        return out;
    }
    const bool witness_first = s.witness_size <= most_records / 2;
    std::vector<std::uint32_t> key(n);
    for (std::size_t i = 0; i < n; ++i)
        key[i] = static_cast<std::uint32_t>(std::min<std::int64_t>(distance(*s.records, i, s.focus) + 1, UINT32_MAX));
    if (witness_first && !s.witness.empty())
        for (std::size_t i = 0; i < n; ++i)
            key[i] = s.witness[i] ? 0 : key[i];
    std::uint32_t last = 0;
    {
        std::vector<std::uint32_t> sorted = key;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(most_records - 1), sorted.end());
        last = sorted[most_records - 1];
    }
    // All nearer than the last key, and at it as many as there is room for.
    std::size_t at_last = most_records - static_cast<std::size_t>(std::count_if(key.begin(), key.end(), [&](std::uint32_t d) { return d < last; }));
    out.reserve(most_records);
    for (std::size_t i = 0; i < n; ++i)
        if (key[i] < last || (key[i] == last && at_last > 0)) {
            at_last -= key[i] == last ? 1u : 0u;
            out.push_back(i);
        }
    return out;
}

// The rows and columns the drawn records span, first and last: beyond them
// a page has no cell to mark.
struct extent {
    std::int64_t r0 = INT64_MAX, r1 = INT64_MIN, c0 = INT64_MAX, c1 = INT64_MIN;
    bool holds(cell c) const { return c.row >= r0 && c.row <= r1 && c.col >= c0 && c.col <= c1; }
};

std::vector<cell> near(std::span<const cell> cells, const extent& x) {
    std::vector<cell> out;
    for (const cell c : cells)
        if (x.holds(c) && out.size() < most_records)
            out.push_back(c);
    return out;
}

}  // namespace

void write_html(std::ostream& out, const scene& s) {
    const std::vector<std::size_t> shown = chosen(s);
    // Per record: record number, row, column, length with direction, line.
    std::vector<std::uint8_t> records;
    records.reserve(shown.size() * 6);
    std::int64_t index = -1, row = 0, col = 0, line = 0;
    extent span;
    for (const std::size_t i : shown) {
        const record r = s.records->at(i);
        const segment g = locate(r);
        span.r0 = std::min({span.r0, g.row, g.far_row});
        span.r1 = std::max({span.r1, g.row, g.far_row});
        span.c0 = std::min({span.c0, g.col, g.far_col});
        span.c1 = std::max({span.c1, g.col, g.far_col});
        const std::int64_t at_line = s.records->line(i);
        varint(records, static_cast<std::uint64_t>(static_cast<std::int64_t>(i) - index));
        varint(records, zigzag(r.x - 1 - row));
        varint(records, zigzag(r.y - 1 - col));
        const int dir = r.dir == 'D' ? 0 : r.dir == 'U' ? 1 : r.dir == 'R' ? 2 : r.dir == 'L' ? 3 : 4;
        varint(records, zigzag(r.len) * 8 + static_cast<std::uint64_t>(dir));
        if (dir == 4)
            records.push_back(static_cast<std::uint8_t>(r.dir));
        varint(records, static_cast<std::uint64_t>(at_line - line));
        index = static_cast<std::int64_t>(i);
        row = r.x - 1;
        col = r.y - 1;
        line = at_line;
    }
    // The witness's records among those drawn.
    std::vector<std::uint8_t> witness;
    index = -1;
    for (const std::size_t i : shown)
        if (!s.witness.empty() && s.witness[i]) {
            varint(witness, static_cast<std::uint64_t>(static_cast<std::int64_t>(i) - index));
            index = static_cast<std::int64_t>(i);
        }

    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>ferrow-explain: " << s.title.substr(0, s.title.find(':')) << "</title>\n"
        << "<style>" << html_page_css << "</style>\n</head>\n<body>\n"
        << html_page_body
        << "<script type=\"application/json\" id=\"meta\">{\"title\": " << js_string(s.title)
        << ", \"file\": " << js_string(s.file) << ", \"rows\": " << s.rows << ", \"cols\": " << s.cols
        << ", \"verdict\": " << (s.verdict ? "true" : "false") << ", \"total\": " << s.records->size()
        << ", \"shown\": " << shown.size() << ", \"deciding\": ";
    if (s.deciding)
        out << "[" << s.deciding->row << ", " << s.deciding->col << "]";
    else
        out << "null";
    out << ", \"focus\": [" << s.focus.row << ", " << s.focus.col << "], \"text\": " << js_string(s.text) << "}</script>\n";
    const auto blob = [&](const char* id, const std::vector<std::uint8_t>& bytes) {
        out << "<script type=\"text/plain\" id=\"" << id << "\">";
        base64(out, bytes);
        out << "</script>\n";
    };
    blob("records", records);
    blob("witness", witness);
    blob("witness-cells", packed_cells(near(s.witness_cells, span)));
    blob("forced", packed_cells(near(s.forced, span)));
    out << "<script>" << html_page_js << "</script>\n</body>\n</html>\n";
}

}  // namespace ferrow::explain
