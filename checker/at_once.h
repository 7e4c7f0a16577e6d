// ferrow: two pieces of work at once, one on a thread of its own.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace ferrow {

namespace detail {

// The other thread's stack. The work handed to it keeps its arrays in
// memory taken before it starts, so a small stack is plenty; only the pages
// it touches count, but the default would reserve 8 MiB. The C library
// keeps a finished thread's stack for the next thread of the same size and
// gives back only its pages more than 16 KiB below where the thread ended,
// so work that stays within that faults its stack in once a run, not once
// a call; an array of its own on that stack would be faulted in again.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t thread_stack = std::size_t{4} << 20;
#else
inline constexpr std::size_t thread_stack = std::size_t{256} << 10;
#endif

// Starts run(arg) on a thread with the small stack; false when none can
// be started.
inline bool start_thread(pthread_t& t, void* (*run)(void*), void* arg) noexcept {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    const bool started = pthread_attr_setstacksize(&attr, thread_stack) == 0 &&
                         pthread_create(&t, &attr, run, arg) == 0;
    pthread_attr_destroy(&attr);
    return started;
}

}  // namespace detail

// Runs f on a thread of its own while g runs on this one, and returns when
// both are done; where no thread can be started, runs g and then f here
// (f may wait for what g does).
// Neither may throw. Nothing is allocated for the thread: a std::thread's
// state is freed on the thread it starts, and the first free there gives
// that thread a malloc arena of its own, whose pages stay for the run. So
// that it gets none, f should neither allocate nor free (what it needs is
// made before and let go after).
template <class F, class G>
void at_once(F f, G g) {
    pthread_t other;
    const auto run = [](void* work) -> void* {
        (*static_cast<F*>(work))();
        return nullptr;
    };
    if (!detail::start_thread(other, run, &f)) {
        g();
        f();
        return;
    }
    g();
    pthread_join(other, nullptr);
}

}  // namespace ferrow
