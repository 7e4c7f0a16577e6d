// The picture read as a document: its elements, their attributes and text,
// in document order, so that tests ask what it draws and not how the
// markup is spelled. Reads the XML the picture writes: elements,
// attributes in double quotes, text and the five named entities.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace svg_doc {

struct element {
    std::string name;
    std::map<std::string, std::string> attrs;
    std::string text;  // the text directly inside it, entities decoded
    std::vector<element> children;

    std::string attr(const std::string& key) const {
        const auto found = attrs.find(key);
        return found == attrs.end() ? "" : found->second;
    }
    double number(const std::string& key) const { return std::stod(attrs.at(key)); }
    // The first child named `n`, or nullptr.
    const element* child(const std::string& n) const {
        for (const element& c : children)
            if (c.name == n)
                return &c;
        return nullptr;
    }
};

inline std::string decoded(const std::string& s) {
    static const std::pair<const char*, char> named[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool done = false;
        for (const auto& [name, c] : named)
            if (s.compare(i, std::char_traits<char>::length(name), name) == 0) {
                out += c;
                i += std::char_traits<char>::length(name);
                done = true;
                break;
            }
        if (!done)
            out += s[i++];
    }
    return out;
}

class reader {
public:
    explicit reader(const std::string& s) : s_(s) {}
    element root() {
        skip_to_element();
        return read();
    }

private:
    void skip_to_element() {
        while (true) {
            at_ = s_.find('<', at_);
            if (at_ == std::string::npos)
                throw std::runtime_error("no element");
            if (s_.compare(at_, 2, "<?") == 0 || s_.compare(at_, 2, "<!") == 0)
                at_ = s_.find('>', at_) + 1;
            else
                return;
        }
    }
    void blanks() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r'))
            ++at_;
    }
    std::string name() {
        const std::size_t from = at_;
        while (at_ < s_.size() && s_[at_] != ' ' && s_[at_] != '>' && s_[at_] != '/' && s_[at_] != '=' && s_[at_] != '\n')
            ++at_;
        return s_.substr(from, at_ - from);
    }
    // An element at '<', up to and past its end.
    element read() {
        element e;
        ++at_;
        e.name = name();
        while (true) {
            blanks();
            if (s_.compare(at_, 2, "/>") == 0) {
                at_ += 2;
                return e;
            }
            if (s_[at_] == '>') {
                ++at_;
                break;
            }
            const std::string key = name();
            if (s_.compare(at_, 2, "=\"") != 0)
                throw std::runtime_error("attribute without a quoted value: " + key);
            const std::size_t end = s_.find('"', at_ + 2);
            e.attrs[key] = decoded(s_.substr(at_ + 2, end - at_ - 2));
            at_ = end + 1;
        }
        while (true) {
            const std::size_t open = s_.find('<', at_);
            if (open == std::string::npos)
                throw std::runtime_error("unclosed element " + e.name);
            e.text += decoded(s_.substr(at_, open - at_));
            at_ = open;
            if (s_.compare(at_, 2, "</") == 0) {
                at_ = s_.find('>', at_) + 1;
                return e;
            }
            e.children.push_back(read());
        }
    }
    const std::string& s_;
    std::size_t at_ = 0;
};

inline element parse(const std::string& svg) { return reader(svg).root(); }

// Calls f on e and every element under it, in document order.
inline void each(const element& e, const std::function<void(const element&)>& f) {
    f(e);
    for (const element& c : e.children)
        each(c, f);
}

}  // namespace svg_doc
