// ferrow-explain: the parts of ferrow's message about input that breaks the
// format: where, which item, what was expected and what was found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ferrow.h"

namespace ferrow::explain {

// The parts of a message about input that breaks the format.
struct fault {
    std::int64_t line = 0, column = 0;
    std::int64_t record = 0;  // from 1; 0 for the header
    std::string item, expected, found;
};
// The parts of o's message, when o is about input that breaks the format.
std::optional<fault> fault_of(const outcome& o);

}  // namespace ferrow::explain
