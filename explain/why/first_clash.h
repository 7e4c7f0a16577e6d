// ferrow-explain: the witness of the placement rule, rebuilt from the
// records read.
#pragma once

#include "explanation.h"
#include "record_log.h"

namespace ferrow::explain {

// Works out the clash among the records read, of which some clash: the
// first record, in input order, that meets an inner cell already taken,
// the first such cell along it from its start, and the record that took
// that cell. The runs are rebuilt with their records; for each run, the
// earliest record among the runs that overlap it (on its line: a sweep
// with a heap of the open runs; across it: a sweep of the rows with a
// segment tree of minima over the runs down) gives the first record that
// meets a taken cell. Time O(k log k); memory 16 bytes a run, and about 44
// more a run down while the rows are swept.
clash first_clash(const record_log& records);

}  // namespace ferrow::explain
