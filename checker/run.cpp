// ferrow: turns an outcome into the verdict line or a message and a status.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "ferrow.h"
#include "halves.h"

namespace ferrow {

namespace {

// The lines a run ends with: the verdict, or a message on the error output.
std::string_view verdict_line(const outcome& o) { return o.verdict ? "Yes\n" : "No\n"; }
std::string message_line(std::string_view message) { return "ferrow: " + std::string(message) + '\n'; }
// A failed write(2) leaves its reason in errno; a stream that fails without
// touching the system (as in the tests) has none to give.
std::string write_error_line(int why) {
    return message_line(std::string("write error: ") + (why != 0 ? std::strerror(why) : "output stream failed"));
}

int report(const outcome& o, std::ostream& out, std::ostream& err) {
    if (o.status != exit_verdict) {
        err << message_line(o.message);
        err.flush();
        return o.status;
    }
    errno = 0;
    out << verdict_line(o);
    out.flush();
    if (out.fail()) {
        err << write_error_line(errno);
        err.flush();
        return exit_system;
    }
    return exit_verdict;
}

// Writes all of `text` to fd; false when write(2) fails, errno saying why.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// report(), straight to file descriptors.
int report(const outcome& o, int out, int err) {
    if (o.status != exit_verdict) {
        write_all(err, message_line(o.message));
        return o.status;
    }
    errno = 0;
    if (!write_all(out, verdict_line(o))) {
        write_all(err, write_error_line(errno));
        return exit_system;
    }
    return exit_verdict;
}

}  // namespace

int run(std::istream& in, std::ostream& out, std::ostream& err) { return report(solve(*in.rdbuf()), out, err); }

std::optional<int> run_file(int in, int out, int err) {
    if (const std::optional<file_outcome> o = solve_file(in))
        return report(o->result, out, err);
    return std::nullopt;
}

}  // namespace ferrow
