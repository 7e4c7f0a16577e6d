// Fuzz target: arbitrary bytes through ferrow-explain's forms, each run as
// the program runs (its run(), on streams in memory) and read back by a
// consumer that shares no code with the writer: the text must be one
// verdict line like ferrow's and printable lines; the JSON must parse (by
// nlohmann's parser) and hold the keys of what it tells; the picture must
// be well-formed XML (by expat) with an svg root; and the instance that
// --all --repaired writes must pass ferrow and, on small grids, the dense
// model.
#include <expat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check_input.h"
#include "explain_run.h"
#include "ferrow.h"
#include "model.h"
#include "outcome.h"
#include "plain.h"
#include "render.h"

namespace {

// Cells up to which the model is asked too.
constexpr std::int64_t model_cells = 4096;

// The keys a --json document must hold, by what it tells: the document's
// contract (explain/ferrow-explain.schema.json) in brief, kept here alone,
// to follow the JSON's version. `what` is "every" document, "Yes", "No", a
// rule's name as rule.name gives it, or "error".
struct keys_of {
    std::string_view what;
    std::initializer_list<const char*> keys;
};
constexpr keys_of json_keys[] = {
    {"every", {"version", "file", "status"}},
    {"Yes", {"verdict", "summary", "notes"}},
    {"No", {"verdict", "rule", "cell", "records", "notes"}},
    {"placement", {}},
    {"ends", {"end_count"}},
    {"forced-ends", {"chains"}},
    {"balance", {"group", "whole_group", "cells"}},
    {"error", {"error"}},
};

// The name of the rule a No document reports.
std::string rule_in(const nlohmann::json& doc) { return doc.at("rule").at("name").get<std::string>(); }

// The keys of `what` missing from doc, or none when `what` is unknown.
std::optional<std::string> missing_keys(const nlohmann::json& doc, std::string_view what) {
    for (const keys_of& k : json_keys) {
        if (k.what != what)
            continue;
        std::string missing;
        for (const char* key : k.keys)
            if (!doc.contains(key))
                missing += std::string(missing.empty() ? "" : ", ") + key;
        return missing;
    }
    return std::nullopt;
}

struct ran {
    int status;
    std::string out, err;
};

// ferrow-explain with `args` on `input`, all in memory.
ran explain_with(std::initializer_list<const char*> args, std::string_view input) {
    std::vector<std::string> words{"ferrow-explain"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::istringstream in{std::string(input)};
    std::ostringstream out, err;
    const int status = ferrow::explain::run(static_cast<int>(words.size()), argv.data(), in, out, err);
    return {status, out.str(), err.str()};
}

// A run that gave no verdict: its status is ferrow's, nothing on `out`
// (unless a document there tells the error), one message on err.
std::optional<std::string> failed_alike(const ran& r, const ferrow::outcome& want, const char* form) {
    if (r.status != want.status)
        return std::string(form) + ": status " + std::to_string(r.status) + ", ferrow " + ferrow::describe(want);
    // A format error is told at its place in the input, compiler-style;
    // any other failure under the program's name.
    const char* lead = want.status == ferrow::exit_input ? "<stdin>:" : "ferrow-explain: ";
    if (r.err.rfind(lead, 0) != 0 || (want.status == ferrow::exit_input && r.err.find(": error: ") == std::string::npos) ||
        r.err.back() != '\n')
        return std::string(form) + ": no message for " + ferrow::describe(want) + ": '" + r.err + "'";
    return std::nullopt;
}

std::optional<std::string> check_text(std::string_view input, const ferrow::outcome& want) {
    const ran r = explain_with({}, input);
    if (want.status != ferrow::exit_verdict)
        return r.out.empty() ? failed_alike(r, want, "text") : "text: output for an error: '" + r.out + "'";
    if (r.status != ferrow::exit_verdict || !r.err.empty())
        return "text: status " + std::to_string(r.status) + ", stderr '" + r.err + "'";
    const std::string first = want.verdict ? "Yes\n" : "No\n";
    if (r.out.rfind(first, 0) != 0)
        return "text: the first line is not ferrow's '" + first + "': '" + r.out.substr(0, 80) + "'";
    if (r.out.back() != '\n')
        return "text: the last line has no line feed";
    // The input's bytes are shown escaped: no control byte and nothing
    // beyond ASCII reaches a terminal.
    for (const char c : r.out)
        if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f))
            return "text: a raw byte " + std::to_string(static_cast<unsigned char>(c)) + " in '" + r.out + "'";
    return std::nullopt;
}

std::optional<std::string> check_json(std::string_view input, const ferrow::outcome& want) {
    const ran r = explain_with({"--json"}, input);
    if (r.status != want.status)
        return "json: status " + std::to_string(r.status) + ", ferrow " + ferrow::describe(want);
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(r.out);
    } catch (const nlohmann::json::exception& e) {
        return std::string("json: not JSON (") + e.what() + "): '" + r.out + "'";
    }
    if (!doc.is_object())
        return "json: not an object: '" + r.out + "'";
    std::vector<std::string> told{"every"};
    if (want.status != ferrow::exit_verdict) {
        told.push_back("error");
    } else {
        told.push_back(want.verdict ? "Yes" : "No");
        if (!doc.contains("verdict") || doc["verdict"] != told.back())
            return "json: the verdict is not ferrow's " + told.back() + ": '" + r.out + "'";
        if (!want.verdict) {
            if (!doc.contains("rule") || !doc["rule"].is_object() || !doc["rule"].contains("name") ||
                !doc["rule"]["name"].is_string())
                return "json: a No without its rule's name: '" + r.out + "'";
            told.push_back(rule_in(doc));
        }
    }
    for (const std::string& what : told) {
        const std::optional<std::string> missing = missing_keys(doc, what);
        if (!missing)
            return "json: a rule of no known name, '" + what + "'";
        if (!missing->empty())
            return "json: " + what + " without " + *missing + ": '" + r.out + "'";
    }
    if (doc["version"] != ferrow::explain::json_version)
        return "json: version " + doc["version"].dump();
    return std::nullopt;
}

// What expat makes of the picture: its root element's name, or why it is
// not well-formed XML.
struct xml_read {
    std::string root;
    std::optional<std::string> wrong;
};

xml_read read_xml(const std::string& text) {
    xml_read got;
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &got.root);
    XML_SetStartElementHandler(p, [](void* root, const XML_Char* name, const XML_Char**) {
        auto& r = *static_cast<std::string*>(root);
        if (r.empty())
            r = name;
    });
    if (XML_Parse(p, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR)
        got.wrong = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " +
                    std::to_string(XML_GetCurrentLineNumber(p)) + ", column " +
                    std::to_string(XML_GetCurrentColumnNumber(p));
    XML_ParserFree(p);
    return got;
}

std::optional<std::string> check_svg(std::string_view input, const ferrow::outcome& want) {
    const ran r = explain_with({"--svg", "-"}, input);
    if (want.status != ferrow::exit_verdict)
        return r.out.empty() ? failed_alike(r, want, "svg") : "svg: output for an error";
    if (r.status != ferrow::exit_verdict || !r.err.empty())
        return "svg: status " + std::to_string(r.status) + ", stderr '" + r.err + "'";
    const xml_read x = read_xml(r.out);
    if (x.wrong)
        return "svg: not well-formed XML: " + *x.wrong + ": '" + r.out.substr(0, 2000) + "'";
    if (x.root != "svg")
        return "svg: the root element is '" + x.root + "'";
    return std::nullopt;
}

bool small_grid(const plain::instance& in) {
    return in.header && in.n <= model_cells && in.m <= model_cells && in.n * in.m <= model_cells;
}

std::optional<std::string> check_repaired(std::string_view input) {
    // No limit short of every record: the repaired instance is written
    // whenever the input reads whole.
    const ran r = explain_with({"--all", "--limit", "2147483647", "--repaired", "-"}, input);
    if (r.status == ferrow::exit_input || r.status == ferrow::exit_system)
        return r.out.empty() && !r.err.empty() ? std::nullopt
                                               : std::optional<std::string>("repaired: a failure with output '" +
                                                                            r.out + "', stderr '" + r.err + "'");
    if (r.status != ferrow::exit_verdict || !r.err.empty())
        return "repaired: status " + std::to_string(r.status) + ", stderr '" + r.err + "'";
    std::stringbuf again{r.out};
    const ferrow::outcome got = ferrow::solve(again);
    if (got.status != ferrow::exit_verdict || !got.verdict)
        return "repaired: ferrow says " + ferrow::describe(got) + " of the repaired instance '" + r.out + "'";
    if (!small_grid(plain::read(r.out)))
        return std::nullopt;
    std::stringbuf for_model{r.out};
    const model::result m = model::solve(for_model);
    if (m.status != ferrow::exit_verdict || !m.verdict)
        return "repaired: the model says " + (m.status == 0 ? std::string("No") : m.message) +
               " of the repaired instance '" + r.out + "'";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> check_input(std::string_view input) {
    std::stringbuf whole{std::string(input)};
    const ferrow::outcome want = ferrow::solve(whole);
    if (auto wrong = check_text(input, want))
        return wrong;
    if (auto wrong = check_json(input, want))
        return wrong;
    if (auto wrong = check_svg(input, want))
        return wrong;
    return check_repaired(input);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto wrong = check_input({reinterpret_cast<const char*>(data), size})) {
        std::fprintf(stderr, "ferrow-explain fuzz: %s\n", wrong->c_str());
        std::abort();
    }
    return 0;
}
