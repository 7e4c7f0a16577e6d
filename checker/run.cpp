// ferrow: turns an outcome into the verdict line or a message and a status.
#include <cerrno>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>

#include "ferrow.h"
#include "halves.h"

namespace ferrow {

namespace {

int report(const outcome& o, std::ostream& out, std::ostream& err) {
    if (o.status != exit_verdict) {
        err << "ferrow: " << o.message << '\n';
        err.flush();
        return o.status;
    }
    errno = 0;
    out << (o.verdict ? "Yes" : "No") << '\n';
    out.flush();
    if (out.fail()) {
        // The failed write(2) leaves its reason in errno; a stream that fails
        // without touching the system (as in the tests) has none to give.
        const int why = errno;
        err << "ferrow: write error: "
            << (why != 0 ? std::strerror(why) : "output stream failed") << '\n';
        err.flush();
        return exit_system;
    }
    return exit_verdict;
}

}  // namespace

int run(std::istream& in, std::ostream& out, std::ostream& err) { return report(solve(*in.rdbuf()), out, err); }

int run(int fd, std::istream& in, std::ostream& out, std::ostream& err) {
    if (const std::optional<file_outcome> o = solve_file(fd))
        return report(o->result, out, err);
    return run(in, out, err);
}

}  // namespace ferrow
