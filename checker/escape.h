// ferrow: text made safe for the language it is written in, one escaper a
// language: the text of a message (ferrow's, and ferrow-explain's text
// form), JSON, XML (the picture), and HTML (the data a page carries).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrow {

// Text: bytes of the input as a person reads them: printable ASCII as it
// is, a backslash doubled, and every other byte written \xNN.
std::string text_escaped(std::string_view bytes);

// Text quoted for a message: in double quotes, escaped as text_escaped does
// and a double quote with a backslash too; `more` marks text cut short with
// "..." after the quotes.
std::string quote(std::string_view text, bool more);

// Whether the JSON string of text_escaped(bytes) is `bytes` as they are:
// every byte printable ASCII, and none a double quote or a backslash. Here,
// where the compiler can see it: it is asked of every record a JSON
// document writes.
inline bool json_plain(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f || c == '"' || c == '\\')
            return false;
    return true;
}

// JSON: what stands between the double quotes of a JSON string whose value
// is the text that `bytes` encode, when they are well-formed UTF-8 (no
// overlong form, no surrogate, nothing beyond U+10FFFF), in printable ASCII:
// a double quote and a backslash escaped with a backslash, every other
// character outside printable ASCII written \uXXXX (a pair of them beyond
// U+FFFF). None when the bytes are not well-formed UTF-8. Time linear.
std::optional<std::string> json_text(std::string_view bytes);

// JSON: what stands between the double quotes of a JSON string of text:
// its characters when it is well-formed UTF-8, as json_text writes them
// (the phrase book's words hold characters beyond ASCII), else the same
// escapes for printable ASCII, and every other byte written \u00xx, the
// character of that number. Time linear.
std::string json_string(std::string_view text);

// Base64 (RFC 4648, with its padding): bytes that are not text, for JSON.
// Time linear.
std::string base64(std::string_view bytes);

// XML: text for character data or an attribute value: &, <, > and " as
// entities; a control character, and every byte beyond ASCII unless the
// whole is well-formed UTF-8, as '?'.
std::string xml_escaped(std::string_view text);

// HTML: what stands between the double quotes of a JSON string inside a
// page's script element: as json_string, and <, > and & as \u00xx too, so
// that nothing in it can close the element or open a comment.
std::string html_json_escaped(std::string_view text);

}  // namespace ferrow
