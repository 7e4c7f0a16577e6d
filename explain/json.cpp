// ferrow-explain: the JSON form, one document with the whole witness.
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "explain.h"

namespace ferrow::explain {

namespace {

// A JSON string: quotes, backslashes and control characters escaped, and a
// byte beyond ASCII, which would not be UTF-8 alone, written as the text
// \xNN that the messages use.
std::string string_of(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char hex[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            std::snprintf(hex, sizeof hex, "\\u%04x", byte);
            out += hex;
        } else if (byte >= 0x80) {
            std::snprintf(hex, sizeof hex, "\\\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string cell_of(cell c) {
    return "{\"row\": " + std::to_string(c.row + 1) + ", \"col\": " + std::to_string(c.col + 1) + "}";
}

std::string record_of(const explanation& e, std::size_t i) {
    const record r = e.records.at(i);
    return "{\"record\": " + std::to_string(i + 1) + ", \"line\": " + std::to_string(e.records.line(i)) +
           ", \"x\": " + std::to_string(r.x) + ", \"y\": " + std::to_string(r.y) + ", \"len\": " + std::to_string(r.len) +
           ", \"dir\": " + string_of(std::string_view(&r.dir, 1)) + "}";
}

template <class Item>
std::string list_of(std::size_t count, Item item) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += ", ";
        out += item(i);
    }
    return out + "]";
}

std::string chain_of(const explanation& e, const chain& c) {
    std::string out = "[{\"cell\": " + cell_of(c.seed) + ", \"inner_of\": " + record_of(e, c.inner_of) + "}";
    for (const chain::step& s : c.steps)
        out += ", {\"record\": " + record_of(e, s.record) + ", \"cell\": " + cell_of(s.forced) + "}";
    return out + "]";
}

std::string records_of(const explanation& e, std::span<const std::size_t> list) {
    return list_of(list.size(), [&](std::size_t i) { return record_of(e, list[i]); });
}

// The members after the verdict, one set per witness.
struct members {
    const explanation& e;

    std::string operator()(const all_hold& yes) const {
        std::string out = ", \"summary\": {\"records\": " + std::to_string(e.records.size()) +
                          ", \"end_cells\": " + std::to_string(yes.end_cells) +
                          ", \"forced_ends\": " + std::to_string(yes.forced_ends) +
                          ", \"groups\": " + std::to_string(yes.groups);
        if (yes.fullest)
            out += ", \"fullest_group\": {\"cell\": " + cell_of(yes.fullest->first) +
                   ", \"cells\": " + std::to_string(yes.fullest->cells) +
                   ", \"entries\": " + std::to_string(yes.fullest->entries) + "}";
        return out + "}";
    }

    std::string operator()(const clash& c) const {
        return head("placement", c.at) + ", \"records\": " + records_of(e, std::vector<std::size_t>{c.earlier, c.later});
    }

    std::string operator()(const crowd& c) const { return head("ends", c.at) + ", \"records\": " + records_of(e, c.ends); }

    std::string operator()(const blocked_end& b) const {
        std::string out = head("forced", b.at) + ", \"chain\": " + chain_of(e, b.forcing) + ", \"holder\": ";
        if (const auto* inner = std::get_if<blocked_end::inner_of>(&b.holder))
            return out + "{\"inner_of\": " + record_of(e, inner->record) + "}";
        return out + "{\"chain\": " + chain_of(e, std::get<chain>(b.holder)) + "}";
    }

    std::string operator()(const imbalance& b) const {
        return head("balance", b.group.first) + ", \"cells\": " + std::to_string(b.group.cells) +
               ", \"entries\": " + std::to_string(b.group.entries) + ", \"witness\": {\"cells\": " +
               list_of(b.cells.size(), [&](std::size_t i) { return cell_of(b.cells[i]); }) +
               ", \"records\": " + records_of(e, b.records) + (b.whole_group ? ", \"whole_group\": true" : "") + "}";
    }

    static std::string head(const char* rule, cell at) {
        return std::string(", \"rule\": \"") + rule + "\", \"cell\": " + cell_of(at);
    }
};

}  // namespace

void write_json(std::ostream& out, const explanation& e) {
    out << "{\"verdict\": \"" << (e.result.verdict ? "Yes" : "No") << "\"" << std::visit(members{e}, e.why);
    out << ", \"notes\": " << list_of(e.notes.size(), [&](std::size_t i) {
        const char dir = e.records.at(e.notes[i]).dir;
        return "{\"record\": " + std::to_string(e.notes[i] + 1) + ", \"line\": " + std::to_string(e.records.line(e.notes[i])) +
               ", \"dir\": " + string_of(std::string_view(&dir, 1)) +
               ", \"note\": \"the letter is none of D, U, R and L: the segment stays on its start cell\"}";
    }) << "}\n";
}

}  // namespace ferrow::explain
