// ferrow: the escapers, one a language (see escape.h).
#include "escape.h"

#include <algorithm>
#include <cstdio>

namespace ferrow {

namespace {

bool printable(unsigned char byte) { return byte >= 0x20 && byte < 0x7f; }

// Appends bytes as text_escaped writes them, a double quote escaped too
// when `quotes`.
void append_text(std::string& out, std::string_view bytes, bool quotes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || (quotes && c == '"')) {
            out += '\\';
            out += c;
        } else if (printable(byte)) {
            out += c;
        } else {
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
    out.append(text, from);
    return out;
}

// Whether text is well-formed UTF-8, as XML needs it.
bool utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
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
    append_text(out, text, true);
    out += '"';
    if (more)
        out += "...";
    return out;
}

std::string json_escaped(std::string_view text) { return json_of(text, false); }

bool json_plain(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return printable(static_cast<unsigned char>(c)) && c != '"' && c != '\\';
    });
}

std::string xml_escaped(std::string_view text) {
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

std::string html_json_escaped(std::string_view text) { return json_of(text, true); }

}  // namespace ferrow
