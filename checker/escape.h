// ferrow: text made safe for the language it is written in, one escaper a
// language: the text of a message (ferrow's, and ferrow-explain's text
// form), JSON, XML (the picture), and HTML (the data a page carries).
#pragma once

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

// JSON: what stands between the double quotes of a JSON string whose value
// is `text`: a double quote and a backslash escaped with a backslash, and a
// control character or a byte beyond ASCII written \u00xx (the character of
// that number).
std::string json_escaped(std::string_view text);

// Whether the JSON string of text_escaped(bytes) is `bytes` as they are:
// every byte printable ASCII, and none a double quote or a backslash.
bool json_plain(std::string_view bytes);

// XML: text for character data or an attribute value: &, <, > and " as
// entities; a control character, and every byte beyond ASCII unless the
// whole is well-formed UTF-8, as '?'.
std::string xml_escaped(std::string_view text);

// HTML: what stands between the double quotes of a JSON string inside a
// page's script element: as json_escaped, and <, > and & as \u00xx too, so
// that nothing in it can close the element or open a comment.
std::string html_json_escaped(std::string_view text);

}  // namespace ferrow
