// ferrow-explain: which record has a cell as an inner cell.
#pragma once

#include <cstddef>
#include <optional>

#include "cell_keys.h"
#include "owned_runs.h"

namespace ferrow::explain {

// Which record has a cell as an inner cell, among records placed apart.
// Time O(k log k) to build, O(log k) a look-up; memory 16 bytes a run.
class inner_owners {
public:
    explicit inner_owners(const record_log& records) : runs_(runs_of(records)) {}
    std::optional<std::size_t> of(cell c) const;

private:
    owned_runs runs_;
};

}  // namespace ferrow::explain
