// ferrow: the checking routine, for ferrow, which wants the verdict, and for
// the explanation of a verdict, which asks the deciding phase why.
#pragma once

#include <optional>
#include <streambuf>

#include "balance.h"
#include "end_cells.h"
#include "ferrow.h"
#include "placement.h"
#include "propagation.h"
#include "record_log.h"
#include "segment.h"

namespace ferrow {

// The rules, in the order in which they are checked.
enum class rule { placement, ends, forced, balance };

// What a run keeps when it is asked why: every record read, in input
// order, and the values of the phases after placement that ran, up to the
// one that decided. (Placement's answers are rebuilt from the records: see
// first_clash and inner_owners.)
struct evidence {
    std::int64_t rows = 0, cols = 0;         // the grid, once the header is read
    record_log records;
    std::optional<spot> text_after;          // text after the k-th record, seen without reading on
    std::optional<rule> decided;             // the rule that decided No
    std::optional<crowded_cell> crowded;     // when the five-end limit decided
    std::optional<forcing> forced;           // from propagation on; holds the end cells when it decided
    std::optional<balance_test> balanced;    // from the balance test on; holds the end cells then
};

// Reads one instance from in and applies the rules in order: segment
// placement, the five-end limit, forced-end propagation, component balance.
// The first objection decides No. When why is given, fills it as well.
// Never throws: a failure comes back as the outcome's status and message.
// Time O(k log k) for k records; memory about 30 bytes a record. Neither
// depends on the grid's area nor on the segments' lengths.
outcome check(std::streambuf& in, evidence* why);

}  // namespace ferrow
