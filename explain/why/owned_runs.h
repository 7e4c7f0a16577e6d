// ferrow-explain: the runs of inner cells of the records read, each with
// its record, rebuilt from the record log.
#pragma once

#include <cstdint>

#include "buffer.h"
#include "record_log.h"
#include "run_sweep.h"

namespace ferrow::explain {

// A run of inner cells with its record: on line `line` (a row across, a
// column down), from `lo` to `hi`.
struct owned_run {
    std::uint32_t line, lo, hi;
    std::uint32_t record;
};

// The runs of the records, across and down, each sorted by line and start;
// a segment that stays on its start cell has a run of that one cell across.
// Time O(k) for k records (radix sorts on the bits the lines and starts
// take, 11 a pass); memory 16 bytes a run.
struct owned_runs {
    buffer<owned_run> across, down;
};
owned_runs runs_of(const record_log& records);

// The runs of one kind, sorted by line and start, ready for the sweep that
// meets them with the other kind: an index a line when `per_line`, else an
// index a run, in their order.
run_sweep sweep_over(const buffer<owned_run>& runs, bool per_line);

}  // namespace ferrow::explain
