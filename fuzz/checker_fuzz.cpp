// Fuzz target: arbitrary bytes as ferrow's standard input. The run must end
// in exactly one verdict line or exactly one message with a documented
// status, the same when the input arrives a few bytes at a time; the
// explanation must come to the same outcome; on grids small
// enough for the dense model checker, ferrow and the model must agree on the
// outcome, the explanation's witness must pass the independent check, and a
// verdict must not change when the instance moves to the far corner of the
// largest grid, where cell keys take 62 bits. The model and the far corner
// are fed by a plain reading of the input's own, not by ferrow's reader.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "check_input.h"
#include "explain.h"
#include "ferrow.h"
#include "model.h"
#include "outcome.h"
#include "trickle_buf.h"
#include "witness.h"

namespace {

// Cells up to which the model is asked too.
constexpr std::int64_t model_cells = 4096;

// The instance as a plain reading sees it, sharing no code with ferrow's
// reader: the header, when it reads whole, and the records up to the first
// that does not read or leaves the grid.
struct plain_instance {
    bool header = false;
    std::int64_t n = 0, m = 0, k = 0;
    struct item {
        std::int64_t x, y, len;
        char dir;
    };
    std::vector<item> records;
};

plain_instance read_plain(std::string_view text) {
    plain_instance in;
    std::size_t p = 0;
    const auto skip = [&] {
        while (p < text.size() && text[p] != 0 && std::strchr(" \t\n\v\f\r", text[p]) != nullptr)
            ++p;
    };
    // An optional sign and decimal digits, within [lo, hi].
    const auto number = [&](std::int64_t lo, std::int64_t hi, std::int64_t& v) {
        skip();
        const bool negative = p < text.size() && text[p] == '-';
        if (p < text.size() && (text[p] == '-' || text[p] == '+'))
            ++p;
        if (p == text.size() || !std::isdigit(static_cast<unsigned char>(text[p])))
            return false;
        // The magnitude, up to one past the largest the type holds.
        const std::uint64_t limit = std::uint64_t{1} << 63;
        std::uint64_t magnitude = 0;
        for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p)
            magnitude = std::min<std::uint64_t>(limit + 1, magnitude * 10 + static_cast<std::uint64_t>(text[p] - '0'));
        if (magnitude > limit || (!negative && magnitude == limit))
            return false;
        v = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        return v >= lo && v <= hi;
    };
    const std::int64_t side = 2147483647, i32 = 2147483647;
    if (!number(0, side, in.n) || !number(0, side, in.m) || !number(INT64_MIN, INT64_MAX, in.k))
        return in;
    in.header = true;
    for (std::int64_t i = 0; i < in.k; ++i) {
        plain_instance::item r{};
        if (!number(-i32 - 1, i32, r.x) || !number(-i32 - 1, i32, r.y) || !number(-i32 - 1, i32, r.len))
            break;
        skip();
        if (p == text.size())
            break;
        r.dir = text[p++];
        const std::int64_t dr = r.dir == 'D' ? 1 : r.dir == 'U' ? -1 : 0, dc = r.dir == 'R' ? 1 : r.dir == 'L' ? -1 : 0;
        const std::int64_t steps = r.len >= 3 ? r.len - 1 : 1;
        const std::int64_t far_x = r.x + steps * dr, far_y = r.y + steps * dc;
        if (r.x < 1 || r.x > in.n || r.y < 1 || r.y > in.m || far_x < 1 || far_x > in.n || far_y < 1 || far_y > in.m)
            break;
        in.records.push_back(r);
    }
    return in;
}

bool small_grid(const plain_instance& in) {
    return in.header && in.n <= model_cells && in.m <= model_cells && in.n * in.m <= model_cells;
}

// The records of input that could be read, moved to the far corner of the
// largest grid. When reading stopped early, the records before the stop
// still hold the clash that decided No.
std::string far_corner(const plain_instance& in) {
    std::string records;
    const std::int64_t largest = 2147483647, dx = largest - in.n, dy = largest - in.m;
    for (const plain_instance::item& r : in.records)
        records += std::to_string(r.x + dx) + ' ' + std::to_string(r.y + dy) + ' ' + std::to_string(r.len) + ' ' +
                   r.dir + '\n';
    return std::to_string(largest) + ' ' + std::to_string(largest) + ' ' + std::to_string(in.records.size()) + '\n' +
           records;
}

}  // namespace

std::optional<std::string> check_input(std::string_view input) {
    std::istringstream in{std::string(input)};
    std::ostringstream out, err;
    const int status = ferrow::run(in, out, err);
    const std::string o = out.str(), e = err.str();
    if (status == ferrow::exit_verdict) {
        if ((o != "Yes\n" && o != "No\n") || !e.empty())
            return "verdict run: stdout '" + o + "', stderr '" + e + "'";
    } else if (status != ferrow::exit_input && status != ferrow::exit_system) {
        return "status " + std::to_string(status);
    } else if (!o.empty() || e.rfind("ferrow: ", 0) != 0 || e.back() != '\n' || e.find('\n') != e.size() - 1) {
        return "failed run: status " + std::to_string(status) + ", stdout '" + o + "', stderr '" + e + "'";
    }

    std::stringbuf a{std::string(input)}, b{std::string(input)}, c{std::string(input)};
    const ferrow::outcome got = ferrow::solve(a);
    // A few bytes at a time, as from a slow pipe, items and tokens straddle
    // the ends of the reader's blocks: the outcome must not change.
    const std::size_t piece = 1 + input.size() % 97;
    trickle_buf slow{std::string(input), piece};
    if (const ferrow::outcome sliced = ferrow::solve(slow); !(sliced == got))
        return "read in pieces of " + std::to_string(piece) + " bytes, ferrow says " + ferrow::describe(sliced) +
               ", read whole " + ferrow::describe(got);
    const ferrow::explain::explanation why = ferrow::explain::explain(c, true);
    if (!(why.result == got))
        return "the explanation disagrees: ferrow " + ferrow::describe(got) + ", explanation " + ferrow::describe(why.result);
    const plain_instance plain = read_plain(input);
    if (!small_grid(plain))
        return std::nullopt;
    if (auto wrong = check_witness(std::string(input), why))
        return "the witness does not hold: " + *wrong;
    const model::result r = model::solve(b);
    const ferrow::outcome want{r.status, r.verdict, r.message};
    if (!(got == want))
        return "ferrow and the model disagree: ferrow " + ferrow::describe(got) + ", model " + ferrow::describe(want);
    if (want.status == ferrow::exit_verdict) {
        std::stringbuf far{far_corner(plain)};
        const ferrow::outcome moved = ferrow::solve(far);
        if (moved.status != ferrow::exit_verdict || moved.verdict != want.verdict)
            return "the verdict changes at the far corner: ferrow " + ferrow::describe(moved) + ", model " +
                   ferrow::describe(want);
    }
    return std::nullopt;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto wrong = check_input({reinterpret_cast<const char*>(data), size})) {
        std::fprintf(stderr, "ferrow fuzz: %s\n", wrong->c_str());
        std::abort();
    }
    return 0;
}
