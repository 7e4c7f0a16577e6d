// ferrow: the escapers, one a language (see escape.h).
#include "escape.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace ferrow {

namespace {

// Turns arbitrary bytes into text that message, JSON, XML, HTML or base64 output can carry, each
// call building a new string and sharing no state. The two message forms share one byte-by-byte
// loop. The JSON and HTML forms first go through a strict UTF-8 decoder; where that refuses the
// input, json_text returns nothing, while the other two start again with a byte-wise escaper. XML
// checks the whole text once and then decides each byte by that answer.
bool printable(unsigned char byte) { return byte >= 0x20 && byte < 0x7f; }

// Appends bytes as text_escaped writes them, a double quote escaped too
// when `quotes`.
void append_text(std::string& out, std::string_view bytes, bool quotes) {
    for (const char c : bytes) {
        // Through a signed char, a byte from 0x80 up would reach snprintf as a negative int and
        // print more than two digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || (quotes && c == '"')) {
            out += '\\';
            out += c;
        } else if (printable(byte)) {
            out += c;
        } else {
            // Room for the backslash, the x, two digits and the terminating null: byte 0x0A gives
            // \x0A.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
}

// JSON's escaping, and <, > and & too when `in_html`. The runs that need no
// escape are copied whole.
std::string json_of(std::string_view text, bool in_html) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        const bool markup = c == '<' || c == '>' || c == '&';
        if (c != '"' && c != '\\' && byte >= 0x20 && byte < 0x80 && !(in_html && markup))
            continue;
        // Flushes the run before this character, then starts the next run after it. For a"b, i is
        // 1: "a" is copied, from becomes 2, and "b" waits for the append after the loop.
        out.append(text, from, i - from);
        from = i + 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            char hex[7];
            std::snprintf(hex, sizeof hex, "\\u%04x", byte);
            out += hex;
        }
    }
    // Here from is at most text.size(), so an empty text or one ending in an escape appends
    // nothing.
    out.append(text, from);
    return out;
}

// Whether text is well-formed UTF-8, as XML needs it.
bool utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits tell how many continuation bytes follow; 9 marks a byte that
        // cannot lead.
        const std::size_t more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (more == 9 || i + more >= text.size() + (more == 0 ? 1 : 0))
            return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += more + 1;
    }
    return true;
}

}  // namespace

std::string text_escaped(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_text(out, bytes, false);
    return out;
}

std::string quote(std::string_view text, bool more) {
    std::string out = "\"";
    // Inner double quotes are escaped, so the first bare one after the opening quote ends the
    // text.
    append_text(out, text, true);
    out += '"';
    if (more)
        out += "...";
    return out;
}

namespace {

// json_text's work, and <, > and & escaped too when `in_html`.
std::optional<std::string> utf8_json(std::string_view bytes, bool in_html) {
    std::string out;
    out.reserve(bytes.size());
    const auto escape = [&out](std::uint32_t unit) {
        char hex[7];
        std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(unit));
        out += hex;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (printable(c) && !(in_html && (c == '<' || c == '>' || c == '&'))) {
                out += static_cast<char>(c);
            } else {
                escape(c);
            }
            ++i;
            continue;
        }
        // A lead byte, its continuation bytes, and the least code point
        // that needs that many: a smaller one is an overlong form.
        const std::size_t more = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
        // Refuses a byte that cannot lead and a sequence cut off by the end. Since i is below the
        // size, the subtraction cannot wrap.
        if (more == 0 || bytes.size() - i <= more)
            return std::nullopt;
        // The mask keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 continuation bytes. C3
        // A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        std::uint32_t point = c & (0x3f >> more);
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next >> 6) != 2)
                return std::nullopt;
            point = point << 6 | (next & 0x3f);
        }
        static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (point < least[more] || point > 0x10ffff || (point >= 0xd800 && point < 0xe000))
            return std::nullopt;
        if (point < 0x10000) {
            escape(point);
        } else {
            escape(0xd800 + ((point - 0x10000) >> 10));
            escape(0xdc00 + ((point - 0x10000) & 0x3ff));
        }
        i += more + 1;
    }
    return out;
}

// The characters of text when it is UTF-8, else its bytes, each as the
// character of that number; <, > and & escaped too when `in_html`.
std::string chars_or_bytes(std::string_view text, bool in_html) {
    std::optional<std::string> utf8 = utf8_json(text, in_html);
    return utf8 ? std::move(*utf8) : json_of(text, in_html);
}

}  // namespace

std::optional<std::string> json_text(std::string_view bytes) { return utf8_json(bytes, false); }

std::string json_string(std::string_view text) { return chars_or_bytes(text, false); }

std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each group of three bytes, a partial one included: 4 bytes need 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[i + 2]);
        // Missing bytes stay zero in the group, and '=' replaces digits made only of them: the
        // single byte 0x4D gives TQ==.
        out += digits[group >> 18 & 63];
        out += digits[group >> 12 & 63];
        out += left > 1 ? digits[group >> 6 & 63] : '=';
        out += left > 2 ? digits[group & 63] : '=';
    }
    return out;
}

std::string xml_escaped(std::string_view text) {
    // Settled before the loop, because a bad byte late in the text also changes how earlier ones
    // are written.
    const bool keep = utf8(text);
    std::string out;
    for (const char c : text) {
        if (!keep && static_cast<unsigned char>(c) >= 0x80) {
            out += '?';
            continue;
        }
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (static_cast<unsigned char>(c) < 0x20) out += '?';
        else out += c;
    }
    return out;
}

std::string html_json_escaped(std::string_view text) { return chars_or_bytes(text, true); }

}  // namespace ferrow
