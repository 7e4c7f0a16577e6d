// ferrow-explain: the page: one self-contained HTML file that draws every
// record (or the million nearest the witness) on a canvas to pan and zoom,
// beside the explanation's text. The records travel packed, each as a head
// byte and variable-length integers (see pack_record), all in base64, packed
// straight into the page as they are read from the record log; the script
// (html_page.js, embedded at build time) unpacks them.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "html_page.h"
#include "escape.h"
#include "line_count.h"
#include "palette.h"
#include "scene.h"
#include "segment.h"
#include "words.h"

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

// As varint, at w: returns the byte after it.
inline std::uint8_t* put(std::uint8_t* w, std::uint64_t v) {
    for (; v >= 0x80; v >>= 7)
        *w++ = static_cast<std::uint8_t>(v | 0x80);
    *w++ = static_cast<std::uint8_t>(v);
    return w;
}

// How many bytes varint takes for v.
inline int size_of(std::uint64_t v) { return static_cast<int>(std::bit_width(v | 1) + 6) / 7; }

// v in 4 bytes, low first, at w: returns the byte after them.
inline std::uint8_t* put32(std::uint8_t* w, std::uint32_t v) {
    for (int k = 0; k < 4; ++k, v >>= 8)
        *w++ = static_cast<std::uint8_t>(v);
    return w;
}

// A signed number as an unsigned one, small either side of 0.
std::uint64_t zigzag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }

// Bytes packed into a page as base64: they gather in a block that, once
// nearly full, is encoded and written out whole but for the last one or two
// bytes of a group of three. Memory: 112 KiB, whatever the size.
class packer {
public:
    explicit packer(std::ostream& out) : out_(out) {}

    void byte(std::uint8_t b) { raw_[used_++] = b; }

    // As varint above, into the block.
    void varint(std::uint64_t v) { used_ = static_cast<std::size_t>(put(raw_.data() + used_, v) - raw_.data()); }

    // Where the next item goes: an item of at most `room` bytes is written
    // through this cursor (kept in a register, where bytes written through
    // a member would make the compiler reload the member after each) and
    // handed back to spill().
    std::uint8_t* cursor() { return raw_.data() + used_; }
    void spill(std::uint8_t* end) {
        used_ = static_cast<std::size_t>(end - raw_.data());
        spill();
    }

    // Called between items: room for one more item of at most `room` bytes.
    void spill() {
        if (used_ > raw_.size() - room)
            encode(used_ - used_ % 3);
    }

    // The rest, padded.
    void finish() { encode(used_); }

    // The most bytes one item may add between spills.
    static constexpr std::size_t room = 64;

private:
    // Writes the first n bytes as base64, keeping the rest for later.
    void encode(std::size_t n) {
        static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        char* t = text_.data();
        std::size_t i = 0;
        for (; i + 3 <= n; i += 3) {
            const std::uint32_t v = std::uint32_t{raw_[i]} << 16 | std::uint32_t{raw_[i + 1]} << 8 | raw_[i + 2];
            t[0] = digits[v >> 18];
            t[1] = digits[v >> 12 & 63];
            t[2] = digits[v >> 6 & 63];
            t[3] = digits[v & 63];
            t += 4;
        }
        if (i < n) {
            const std::uint32_t v = std::uint32_t{raw_[i]} << 16 | (i + 1 < n ? std::uint32_t{raw_[i + 1]} << 8 : 0);
            t[0] = digits[v >> 18];
            t[1] = digits[v >> 12 & 63];
            t[2] = i + 1 < n ? digits[v >> 6 & 63] : '=';
            t[3] = '=';
            t += 4;
            i = n;
        }
        out_.write(text_.data(), t - text_.data());
        std::copy(raw_.begin() + static_cast<std::ptrdiff_t>(n), raw_.begin() + static_cast<std::ptrdiff_t>(used_), raw_.begin());
        used_ -= n;
    }

    std::ostream& out_;
    std::array<std::uint8_t, 3 << 14> raw_;
    std::array<char, (3 << 14) / 3 * 4> text_;
    std::size_t used_ = 0;
};

// The records drawn: all; or, beyond most_records, the witness's records
// first when they take at most half the room, then the nearest to the
// focus, those at the last distance taken in input order. Each record has a
// key, 0 for the witness's records first, else its distance + 1, worked out
// once into an array; the last key taken is found by counting the keys'
// high 16 bits, then the low 16 bits of those in the bucket where the
// count reaches most_records. Time: one pass over the records and two over
// their keys; memory: 4 bytes a record (from the pool, whose blocks the
// run has let go), and two tables of 2^16 counts.
class choice {
public:
    explicit choice(const scene& s)
        : n_(s.records->size()), all_(n_ <= most_records) {
        if (all_)
            return;
        const bool witness_first = s.witness_size <= most_records / 2 && !s.witness.empty();
        keys_.resize(n_);
        std::vector<std::size_t> count(std::size_t{1} << 16);
        for (std::size_t i = 0; i < n_; ++i) {
            const std::uint32_t k = witness_first && s.witness[i] ? 0 : key(s.records->at(i), s.focus);
            keys_[i] = k;
            ++count[k >> 16];
        }
        std::size_t below = 0;  // the keys below the bucket reached
        std::uint32_t high = 0;
        for (; below + count[high] < most_records; ++high)
            below += count[high];
        std::fill(count.begin(), count.end(), 0);
        for (const std::uint32_t k : keys_)
            if (k >> 16 == high)
                ++count[k & 0xffff];
        std::uint32_t low = 0;
        for (; below + count[low] < most_records; ++low)
            below += count[low];
        last_ = high << 16 | low;
        at_last_ = most_records - below;
    }

    std::size_t size() const { return std::min(n_, most_records); }

    // Whether record i is drawn; asked of each record once, in input order.
    bool take(std::size_t i) {
        if (all_)
            return true;
        const std::uint32_t k = keys_[i];
        if (k == last_ && at_last_ > 0) {
            --at_last_;
            return true;
        }
        return k < last_;
    }

private:
    // Record r's distance + 1 from cell c, in cells: the larger of the row
    // and column distances from c to the record's extent.
    static std::uint32_t key(const record& r, cell c) {
        const segment g = locate(r);
        const auto off = [](std::int64_t at, std::int64_t a, std::int64_t b) {
            return std::max<std::int64_t>({0, std::min(a, b) - at, at - std::max(a, b)});
        };
        const std::int64_t d = std::max(off(c.row, g.row, g.far_row), off(c.col, g.col, g.far_col));
        return static_cast<std::uint32_t>(std::min<std::int64_t>(d + 1, UINT32_MAX));
    }

    std::size_t n_;
    bool all_;
    buffer<std::uint32_t> keys_;
    std::uint32_t last_ = 0;
    std::size_t at_last_ = 0;
};

// Where each record drawn starts, asked in input order: as kept with the
// records, or, where they were kept without (the page alone reads the
// input again instead), counted in the input read again (line_count).
// An input cut short since gives no place: `lost` says so, and the page
// fails rather than show places that are not the records'. Time: linear
// in the input; memory: one block of 256 KiB.
class places {
public:
    explicit places(const scene& s)
        : records_(*s.records), again_(!s.records->placed_all() && s.input >= 0),
          lines_(again_ ? s.input : -1, s.input_start, again_ ? std::size_t{1} << 18 : 0) {}

    spot of(std::size_t i) {
        if (!again_)
            return {records_.line(i), records_.column(i)};
        const std::int64_t at = records_.offset(i);
        if (lines_.reach(at) <= 0) {
            lost = true;
            return {};
        }
        return lines_.at(at);
    }

    bool lost = false;

private:
    const record_log& records_;
    bool again_;
    line_count lines_;
};

// The rows and columns the drawn records span, first and last: beyond them
// a page has no cell to mark.
struct extent {
    std::int64_t r0 = INT64_MAX, r1 = INT64_MIN, c0 = INT64_MAX, c1 = INT64_MIN;
    bool holds(cell c) const { return c.row >= r0 && c.row <= r1 && c.col >= c0 && c.col <= c1; }
};

// The cells within x, at most most_records of them, each as the steps from
// the one before in row and column.
void pack_cells(packer& p, std::span<const cell> cells, const extent& x) {
    std::int64_t row = 0, col = 0;
    std::size_t count = 0;
    for (const cell c : cells) {
        if (!x.holds(c))
            continue;
        if (++count > most_records)
            break;
        p.varint(zigzag(c.row - row));
        p.varint(zigzag(c.col - col));
        row = c.row;
        col = c.col;
        p.spill();
    }
    p.finish();
}

// The page's head, with its title and style, and the body's fixed part.
void write_head(std::ostream& out, const scene& s) {
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << xml_escaped(page_title(s.file, s.verdict)) << "</title>\n"
        << "<style>" << html_page_css << "</style>\n</head>\n<body>\n" << html_page_body;
}

// The record before the one packed: its number, start cell and line.
struct packed_last {
    std::int64_t index = -1, row = 0, col = 0, line = 1;
};

// Record r, number i, whose segment is g and place `at`, packed at w after
// `last`; returns the byte after it. A record packed is a head byte, the
// direction (0 to 3 for D, U, R and L) + 4 * apart + 8 * absolute + 16 * the
// length when it is 0 to 6, else 16 * 7 and zigzag(len) follows; then, absolute, the record's x and y as read,
// 4 bytes each, low first, else the steps in row and column from the record
// before; and, when apart is set, the steps in record number and line and
// the column * 2 + 1 when the direction is another character, whose byte
// follows, else the column * 2. A record that is not apart is the next in
// number, on the next line, at column 1, going D, U, R or L: most are, and
// take 3 bytes on a tile. A record far from the one before is absolute when
// its steps would take more than 8 bytes: 9 bytes in all for a short one
// scattered at random over the largest grid.
[[gnu::always_inline]] inline std::uint8_t* pack_record(std::uint8_t* w, const record& r, const segment& g, std::int64_t i,
                                                        spot at, const packed_last& last) {
    const int dir = r.dir == 'D' ? 0 : r.dir == 'U' ? 1 : r.dir == 'R' ? 2 : r.dir == 'L' ? 3 : 4;
    const bool apart = dir == 4 || i != last.index + 1 || at.line != last.line + 1 || at.column != 1;
    const std::uint64_t step_row = zigzag(g.row - last.row), step_col = zigzag(g.col - last.col);
    const bool absolute = size_of(step_row) + size_of(step_col) > 8;
    const bool short_len = r.len >= 0 && r.len <= 6;
    *w++ = static_cast<std::uint8_t>((dir & 3) | (apart ? 4 : 0) | (absolute ? 8 : 0) | (short_len ? r.len : 7) << 4);
    if (!short_len)
        w = put(w, zigzag(r.len));
    if (absolute) {
        w = put32(w, static_cast<std::uint32_t>(r.x));
        w = put32(w, static_cast<std::uint32_t>(r.y));
    } else {
        w = put(w, step_row);
        w = put(w, step_col);
    }
    if (apart) {
        w = put(w, static_cast<std::uint64_t>(i - last.index));
        w = put(w, static_cast<std::uint64_t>(at.line - last.line));
        w = put(w, static_cast<std::uint64_t>(at.column) * 2 + (dir == 4 ? 1u : 0u));
        if (dir == 4)
            *w++ = static_cast<std::uint8_t>(r.dir);
    }
    return w;
}

// The records drawn, packed in the element "records"; the rows and columns
// they span, and the witness's records among them as steps in record
// number, kept for the elements after it.
struct drawn {
    extent span;
    std::vector<std::uint8_t> witness;
};
drawn pack_records(std::ostream& out, packer& p, const scene& s, choice& shown, places& where) {
    out << "<script type=\"text/plain\" id=\"records\">";
    drawn d;
    packed_last last;
    std::int64_t witness_index = -1;
    const record_log& records = *s.records;
    const bool any_witness = !s.witness.empty();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!shown.take(i))
            continue;
        const record r = records.at(i);
        const segment g = locate(r);
        d.span.r0 = std::min({d.span.r0, g.row, g.far_row});
        d.span.r1 = std::max({d.span.r1, g.row, g.far_row});
        d.span.c0 = std::min({d.span.c0, g.col, g.far_col});
        d.span.c1 = std::max({d.span.c1, g.col, g.far_col});
        const spot at = where.of(i);
        const auto index = static_cast<std::int64_t>(i);
        p.spill(pack_record(p.cursor(), r, g, index, at, last));
        last = {index, g.row, g.col, at.line};
        if (any_witness && s.witness[i]) {
            varint(d.witness, static_cast<std::uint64_t>(index - witness_index));
            witness_index = index;
        }
    }
    p.finish();
    out << "</script>\n";
    return d;
}

// The witness's records drawn, as pack_records kept them, in the element
// "witness"; then its cells, the forced ends and, for Yes, the fullest
// group's cells, each within the records' span.
void pack_witness(std::ostream& out, packer& p, const scene& s, const drawn& d) {
    out << "<script type=\"text/plain\" id=\"witness\">";
    for (std::size_t i = 0; i < d.witness.size(); ++i) {
        p.byte(d.witness[i]);
        if (i % 32 == 31)
            p.spill();
    }
    p.finish();
    out << "</script>\n<script type=\"text/plain\" id=\"witness-cells\">";
    pack_cells(p, {s.witness_cells.data(), s.witness_cells.size()}, d.span);
    out << "</script>\n<script type=\"text/plain\" id=\"forced\">";
    pack_cells(p, s.forced, d.span);
    out << "</script>\n<script type=\"text/plain\" id=\"group-cells\">";
    pack_cells(p, s.fullest_cells, d.span);
    out << "</script>\n";
}

// A JSON string inside the page's script element.
void string_of(std::ostream& out, std::string_view text) { out << '"' << html_json_escaped(text) << '"'; }

// Text in pieces, where it names records and cells as `named` says: plain
// strings, for each "record R" (or a record's number alone, in a list)
// {"record": R, "text": "record R"}, R counted from 1, for each record's
// place {"place": R, "text": "FILE:LINE:COLUMN"}, and for each cell
// {"cell": [row, column] from 0, "text": "row R, column C"}; the page links
// those, and reads no record nor cell from the prose.
void write_pieces(std::ostream& out, std::string_view text, std::span<const record_span> named) {
    std::size_t from = 0;
    out << '[';
    const auto plain = [&](std::size_t to) {
        if (to > from) {
            out << (from > 0 ? ", " : "");
            string_of(out, text.substr(from, to - from));
        }
    };
    for (const record_span& r : named) {
        plain(r.at);
        out << (r.at > 0 ? ", " : "");
        if (r.names_cell)
            out << "{\"cell\": [" << r.at_cell.row << ", " << r.at_cell.col << "]";
        else
            out << (r.place ? "{\"place\": " : "{\"record\": ") << r.record + 1;
        out << ", \"text\": ";
        string_of(out, text.substr(r.at, r.size));
        out << '}';
        from = r.at + r.size;
    }
    plain(text.size());
    out << ']';
}

// Each problem of --all: {"title" (in pieces, its deciding cell a piece),
// "culprit" (from 1), "deciding": [row, column], "box": [first row, first
// column, last row, last column]}.
void write_problems(std::ostream& out, const scene& s) {
    for (const problem_view& p : s.problems) {
        out << (&p == s.problems.data() ? "{" : ", {") << "\"title\": ";
        const record_span deciding{p.title_cell, cell_words(p.deciding).size(), 0, false, true, p.deciding};
        write_pieces(out, p.title, {&deciding, p.title_cell == std::string::npos ? 0u : 1u});
        out << ", \"culprit\": " << p.culprit + 1 << ", \"deciding\": [" << p.deciding.row << ", " << p.deciding.col
            << "], \"box\": [" << p.r0 << ", " << p.c0 << ", " << p.r1 << ", " << p.c1 << "]}";
    }
}

// The page's facts, in the element "meta": after the records, so that it
// can give the rows and columns they span (first and last), and say whether
// those fit in 32 bits (the script then keeps the cells in arrays of 32-bit
// integers); and the colours it draws with.
void write_meta(std::ostream& out, const scene& s, std::size_t shown, const extent& span) {
    const bool wide =
        shown > 0 && (span.r0 < INT32_MIN || span.c0 < INT32_MIN || span.r1 > INT32_MAX || span.c1 > INT32_MAX);
    out << "<script type=\"application/json\" id=\"meta\">{\"title\": ";
    string_of(out, s.title);
    out << ", \"file\": ";
    string_of(out, s.file);
    out << ", \"rows\": " << s.rows << ", \"cols\": " << s.cols << ", \"verdict\": " << (s.verdict ? "true" : "false")
        << ", \"total\": " << s.records->size() << ", \"shown\": " << shown
        << ", \"wide\": " << (wide ? "true" : "false") << ", \"extent\": ";
    if (shown > 0)
        out << "[" << span.r0 << ", " << span.c0 << ", " << span.r1 << ", " << span.c1 << "]";
    else
        out << "null";
    out << ", \"deciding\": ";
    if (s.deciding)
        out << "[" << s.deciding->row << ", " << s.deciding->col << "]";
    else
        out << "null";
    // Which of the legend's marks the page draws.
    out << ", \"marks\": {\"witness\": " << (s.witness_size > 0 ? "true" : "false")
        << ", \"deciding\": " << (s.deciding ? "true" : "false") << ", \"outline\": " << (s.witness_cells.empty() ? "false" : "true")
        << ", \"forced\": " << (s.forced.empty() ? "false" : "true")
        << ", \"fullest\": " << (s.fullest_cells.empty() ? "false" : "true") << "}";
    // For Yes, the fullest group the page frames, with what its caption
    // says of it; for No, null.
    out << ", \"fullest\": ";
    if (s.fullest) {
        out << "{\"first\": [" << s.fullest->first.row << ", " << s.fullest->first.col << "], \"cells\": " << s.fullest->cells
            << ", \"entries\": " << s.fullest->entries << ", \"words\": ";
        string_of(out, fullest_words(*s.fullest, true));
        out << "}";
    } else {
        out << "null";
    }
    out << ", \"focus\": [" << s.focus.row << ", " << s.focus.col << "], \"colours\": {";
    for (const palette::named& c : palette::page) {
        out << (&c == palette::page ? "" : ", ");
        string_of(out, c.name);
        out << ": ";
        string_of(out, c.value);
    }
    out << "}, \"words\": {";
    for (const page_word& w : page_words()) {
        out << (&w == page_words().data() ? "" : ", ");
        string_of(out, w.name);
        out << ": ";
        string_of(out, w.text);
    }
    out << "}, \"problems\": [";
    write_problems(out, s);
    out << "], \"text\": ";
    write_pieces(out, s.text, s.named);
    out << "}</script>\n";
}

}  // namespace

// The steps: the head, the records packed, the witness and its cells, the
// page's facts, its script.
bool write_html(std::ostream& out, const scene& s) {
    write_head(out, s);
    choice shown(s);
    places where(s);
    const auto packing = std::make_unique<packer>(out);
    const drawn d = pack_records(out, *packing, s, shown, where);
    pack_witness(out, *packing, s, d);
    write_meta(out, s, shown.size(), d.span);
    out << "<script>" << html_page_js << "</script>\n</body>\n</html>\n";
    return !where.lost;
}

}  // namespace ferrow::explain
