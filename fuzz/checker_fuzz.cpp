// Fuzz target: arbitrary bytes as ferrow's standard input. The run must end
// in exactly one verdict line or exactly one message with a documented
// status, the same when the input arrives a few bytes at a time; the
// explanation must come to the same outcome; on grids small
// enough for the dense model checker, ferrow and the model must agree on the
// outcome, the explanation's witness must pass the independent check, and a
// verdict must not change when the instance moves to the far corner of the
// largest grid, where cell keys take 62 bits. The far corner is fed, and
// the model asked, by the tests' plain reading of the input (tests/plain),
// not by ferrow's reader. From a regular file, read in two halves at once,
// the outcome must be the same again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "check_input.h"
#include "explain.h"
#include "ferrow.h"
#include "halves.h"
#include "model.h"
#include "outcome.h"
#include "plain.h"
#include "trickle_buf.h"
#include "witness.h"

namespace {

// Cells up to which the model is asked too.
constexpr std::int64_t model_cells = 4096;

bool small_grid(const plain::instance& in) {
    return in.header && in.n <= model_cells && in.m <= model_cells && in.n * in.m <= model_cells;
}

// The records of input that could be read, moved to the far corner of the
// largest grid. When reading stopped early, the records before the stop
// still hold the clash that decided No.
std::string far_corner(const plain::instance& in) {
    std::string records;
    const std::int64_t largest = 2147483647, dx = largest - in.n, dy = largest - in.m;
    for (const plain::record& r : in.records)
        records += std::to_string(r.x + dx) + ' ' + std::to_string(r.y + dy) + ' ' + std::to_string(r.len) + ' ' +
                   r.dir + '\n';
    return std::to_string(largest) + ' ' + std::to_string(largest) + ' ' + std::to_string(in.records.size()) + '\n' +
           records;
}

// The input read from a regular file in two halves, split in the middle
// and at a place its bytes choose, against `want`, the stream's outcome.
std::optional<std::string> in_halves(std::string_view input, const ferrow::outcome& want) {
    const int fd = memfd_create("ferrow-fuzz", 0);
    if (fd < 0 || write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        if (fd >= 0)
            close(fd);
        return std::nullopt;  // no scratch file to be had: nothing to compare
    }
    std::size_t chosen = 0;
    for (const char c : input)
        chosen = chosen * 31 + static_cast<unsigned char>(c);
    std::optional<std::string> wrong;
    for (const std::size_t split : {input.size() / 2, input.empty() ? 0 : chosen % input.size()}) {
        const auto got = ferrow::solve_file(fd, {0, static_cast<std::int64_t>(split)});
        if (!got || !(got->result == want)) {
            wrong = "read in two halves split at " + std::to_string(split) + ", ferrow says " +
                    (got ? ferrow::describe(got->result) : "nothing") + ", read as a stream " + ferrow::describe(want);
            break;
        }
    }
    close(fd);
    return wrong;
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
    // From a regular file, read in two halves at once at a split drawn from
    // the input: the same outcome.
    if (auto wrong = in_halves(input, got))
        return wrong;
    const ferrow::explain::explanation why = ferrow::explain::explain(c, true);
    if (!(why.result == got))
        return "the explanation disagrees: ferrow " + ferrow::describe(got) + ", explanation " + ferrow::describe(why.result);
    const plain::instance as_read = plain::read(input);
    if (!small_grid(as_read))
        return std::nullopt;
    if (auto wrong = check_witness(std::string(input), why))
        return "the witness does not hold: " + *wrong;
    const model::result r = model::solve(b);
    const ferrow::outcome want{r.status, r.verdict, r.message};
    if (!(got == want))
        return "ferrow and the model disagree: ferrow " + ferrow::describe(got) + ", model " + ferrow::describe(want);
    if (want.status == ferrow::exit_verdict) {
        std::stringbuf far{far_corner(as_read)};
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
