// Fuzz target: arbitrary bytes as ferrow's standard input. The run must end
// in exactly one verdict line or exactly one message with a documented
// status; on grids small enough for the dense model checker, ferrow and the
// model must agree on the outcome; and a verdict must not change when the
// instance moves to the far corner of the largest grid, where cell keys
// take 62 bits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "ferrow.h"
#include "instance.h"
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
    ferrow::header h;
    return !ferrow::instance_reader(in).read_header(h) && h.n <= model_cells && h.m <= model_cells &&
           h.n * h.m <= model_cells;
}

// The records of input that could be read, moved to the far corner of the
// largest grid. When reading stopped early, the records before the stop
// still hold the clash that decided No.
std::string far_corner(const std::string& input) {
    std::stringbuf in{input};
    ferrow::instance_reader reader(in);
    ferrow::header h;
    if (reader.read_header(h))
        return {};
    std::string records;
    std::int64_t count = 0;
    ferrow::segment s;
    const std::int64_t largest = 2147483647, dx = largest - h.n, dy = largest - h.m;
    for (; count < h.k && !reader.read_segment(count, s); ++count)
        records += std::to_string(s.x + dx) + ' ' + std::to_string(s.y + dy) + ' ' +
                   std::to_string(s.len) + ' ' + s.dir + '\n';
    return std::to_string(largest) + ' ' + std::to_string(largest) + ' ' + std::to_string(count) +
           '\n' + records;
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
        if (want.status == 0) {
            std::stringbuf far{far_corner(input)};
            const ferrow::outcome moved = ferrow::solve(far);
            if (moved.status != 0 || moved.verdict != want.verdict)
                fail("the verdict changes at the far corner",
                     "ferrow " + std::to_string(moved.status) + "/" + std::to_string(moved.verdict) +
                         " '" + moved.message + "', model " + std::to_string(want.verdict));
        }
    }
    return 0;
}
