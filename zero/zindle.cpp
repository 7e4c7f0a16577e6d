// zindle: writes the answer line and reports a failed write.
#include "zindle.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace zindle {

bool solve(std::ostream& out) {
    out << 0 << '\n';
    out.flush();
    return !out.fail();
}

int run(std::ostream& out, std::ostream& err) {
    errno = 0;
    if (solve(out))
        return exit_ok;
    // The failed write(2) leaves its reason in errno; a stream that fails
    // without touching the system (as in the tests) has none to give.
    const int why = errno;
    err << "zindle: write error: "
        << (why != 0 ? std::strerror(why) : "output stream failed") << '\n';
    err.flush();
    return exit_write;
}

}  // namespace zindle
