// ferrow-explain: what the greedy repair found (--all): each problem with
// its culprit, whether the records left pass, and the instance it read.
#pragma once

#include <cstddef>
#include <vector>

#include "explanation.h"
#include "ferrow.h"
#include "reading.h"
#include "record_log.h"

namespace ferrow::explain {

// One objection of the greedy repair, as ferrow-explain would explain the
// records still in (numbered as in the input), and its culprit.
struct problem {
    answer why;
    std::size_t culprit = 0;
};

// The greedy repair: the first objection, its culprit taken out, the records
// left checked again by the same rules in the same order, until they pass or
// `limit` records are out. `passes` says whether the records left pass.
struct repair {
    std::vector<problem> problems;
    bool passes = false;
};

// An instance read for the repair by read_whole (repair.h), up to where it
// says, or the failure that ended the reading.
struct whole_instance {
    outcome result;  // a format or system failure; status exit_verdict when read
    header head;
    record_log records;
    bool stopped = false;  // reading ended at the culprit past the limit
};

}  // namespace ferrow::explain
