// How the tests print and compare what a run comes to, so that a failure
// shows both sides in the same words.
#pragma once

#include <ostream>
#include <string>

#include "ferrow.h"

namespace ferrow {

inline bool operator==(const outcome& a, const outcome& b) {
    return a.status == b.status && a.message == b.message && (a.status != exit_verdict || a.verdict == b.verdict);
}

// "Yes", "No", or "status S: message".
inline std::string describe(const outcome& o) {
    if (o.status == exit_verdict && o.message.empty())
        return o.verdict ? "Yes" : "No";
    return "status " + std::to_string(o.status) + ": " + o.message;
}

inline std::ostream& operator<<(std::ostream& os, const outcome& o) { return os << describe(o); }

// gtest prints values through this.
inline void PrintTo(const outcome& o, std::ostream* os) { *os << describe(o); }

}  // namespace ferrow
