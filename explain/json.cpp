// ferrow-explain: the JSON form, one document with the whole witness.
#include <cstdio>
#include <ostream>
#include <string>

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

}  // namespace

void write_json(std::ostream& out, const explanation& e) {
    out << "{\"verdict\": \"" << (e.result.verdict ? "Yes" : "No") << "\"";
    const auto records = [&](const std::vector<std::size_t>& list) {
        return list_of(list.size(), [&](std::size_t i) { return record_of(e, list[i]); });
    };
    if (!e.decided) {
        out << ", \"summary\": {\"records\": " << e.records.size() << ", \"end_cells\": " << e.end_cells
            << ", \"forced_ends\": " << e.forced_ends << ", \"groups\": " << e.groups;
        if (e.fullest)
            out << ", \"fullest_group\": {\"cell\": " << cell_of(e.fullest->first) << ", \"cells\": " << e.fullest->cells
                << ", \"entries\": " << e.fullest->entries << "}";
        out << "}";
    } else {
        static const char* const names[] = {"placement", "ends", "forced", "balance"};
        out << ", \"rule\": \"" << names[static_cast<int>(*e.decided)] << "\", \"cell\": " << cell_of(e.at);
        switch (*e.decided) {
        case rule::placement:
        case rule::ends:
            out << ", \"records\": " << records(e.named);
            break;
        case rule::forced:
            out << ", \"chain\": " << chain_of(e, e.forcing) << ", \"holder\": ";
            if (e.holder_inner_of)
                out << "{\"inner_of\": " << record_of(e, *e.holder_inner_of) << "}";
            else
                out << "{\"chain\": " << chain_of(e, *e.holder_chain) << "}";
            break;
        case rule::balance:
            out << ", \"cells\": " << e.group.cells << ", \"entries\": " << e.group.entries
                << ", \"witness\": {\"cells\": "
                << list_of(e.witness_cells.size(), [&](std::size_t i) { return cell_of(e.witness_cells[i]); })
                << ", \"records\": " << records(e.witness_records) << (e.whole_group ? ", \"whole_group\": true" : "")
                << "}";
            break;
        }
    }
    out << ", \"notes\": " << list_of(e.notes.size(), [&](std::size_t i) {
        const char dir = e.records.at(e.notes[i]).dir;
        return "{\"record\": " + std::to_string(e.notes[i] + 1) + ", \"line\": " + std::to_string(e.records.line(e.notes[i])) +
               ", \"dir\": " + string_of(std::string_view(&dir, 1)) +
               ", \"note\": \"the letter is none of D, U, R and L: the segment stays on its start cell\"}";
    }) << "}\n";
}

}  // namespace ferrow::explain
