// Fuzz target: arbitrary bytes as ferrow's standard input. The run must end
// in exactly one verdict line or exactly one message with a documented
// status; and on grids small enough for the dense model checker, ferrow and
// the model must agree on the outcome.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include "ferrow.h"
#include "lexer.h"
#include "model.h"

namespace {

// Cells up to which the model is asked too.
constexpr std::int64_t model_cells = 4096;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "ferrow fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

bool small_grid(const std::string& input) {
    std::stringbuf in{input};
    ferrow::lexer lex(in, 64);
    std::int64_t n = 0, m = 0;
    return lex.integer(0, 2147483647, n) == ferrow::lex::ok &&
           lex.integer(0, 2147483647, m) == ferrow::lex::ok && n <= model_cells && m <= model_cells &&
           n * m <= model_cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = ferrow::run(in, out, err);
    const std::string o = out.str(), e = err.str();
    if (status == 0) {
        if ((o != "Yes\n" && o != "No\n") || !e.empty())
            fail("verdict run", "stdout '" + o + "', stderr '" + e + "'");
    } else if (status != 1 && status != 2) {
        fail("status", std::to_string(status));
    } else if (!o.empty() || e.rfind("ferrow: ", 0) != 0 || e.back() != '\n' ||
               e.find('\n') != e.size() - 1) {
        fail("failed run", "status " + std::to_string(status) + ", stdout '" + o + "', stderr '" + e + "'");
    }

    if (small_grid(input)) {
        std::stringbuf a{input}, b{input};
        const ferrow::outcome got = ferrow::solve(a);
        const ferrow::outcome want = model::solve(b);
        if (got.status != want.status || got.verdict != want.verdict || got.message != want.message)
            fail("ferrow and the model disagree",
                 "ferrow " + std::to_string(got.status) + "/" + std::to_string(got.verdict) + " '" +
                     got.message + "', model " + std::to_string(want.status) + "/" +
                     std::to_string(want.verdict) + " '" + want.message + "'");
    }
    return 0;
}
