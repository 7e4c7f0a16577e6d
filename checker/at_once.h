// ferrow: two pieces of work at once, one on a thread of its own.
#pragma once

#include <system_error>
#include <thread>

namespace ferrow {

// Runs f on a thread of its own while g runs on this one, and returns when
// both are done; where no thread can be started, runs f and then g here.
// Neither may throw.
template <class F, class G>
void at_once(F f, G g) {
    std::thread other;
    try {
        other = std::thread(f);
    } catch (const std::system_error&) {
        f();
        g();
        return;
    }
    g();
    other.join();
}

}  // namespace ferrow
