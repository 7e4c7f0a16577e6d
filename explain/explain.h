// ferrow-explain: why ferrow says Yes or No, with a witness anyone can check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <variant>
#include <vector>

#include "buffer.h"
#include "cell_keys.h"
#include "ferrow.h"
#include "record_log.h"

namespace ferrow::explain {

// The rules, in the order in which they are checked.
enum class rule { placement, ends, forced_ends, balance };

// How a cell came to be occupied: from its seed, an occupied cell (an inner
// cell of record `inner_of`) that carries segment ends, through one forced
// end per step, each forced by the record of that step.
struct chain {
    cell seed;
    std::size_t inner_of = 0;
    struct step {
        std::size_t record;
        cell forced;
    };
    buffer<step> steps;  // a chain can take millions of steps
};

// A group of linked cells and its counts, from its first cell by rows.
struct group_counts {
    cell first;
    std::int64_t cells = 0, entries = 0;
};

// Why the verdict is what it is: one witness for each rule that can decide
// No, and a summary when every rule holds. Records count from 0 here and
// from 1 wherever they are shown.

// Rule 1: `later`, the first record in input order to meet an inner cell
// already taken, meets `at`, an inner cell of `earlier` (the same record
// when a segment that stays on its start cell covers it twice).
struct clash {
    cell at;
    std::size_t earlier = 0, later = 0;
};

// The five-end limit: `at`, the first such cell by rows, carries more than 5
// segment ends; one record per end, in input order.
struct crowd {
    cell at;
    std::vector<std::size_t> ends;
};

// Rule 2: `at` is forced, by the last step of `forcing`, but it is occupied
// already: an inner cell of a record, or forced before by another chain.
struct blocked_end {
    struct inner_of {
        std::size_t record;
    };
    cell at;
    chain forcing;
    std::variant<inner_of, chain> holder;
};

// Rule 3: the group from `group.first` holds fewer cells than half its link
// entries; `cells` and `records` are a connected part of it with one record
// more than it has cells, or the whole group (`whole_group`).
struct imbalance {
    group_counts group;
    buffer<cell> cells;  // a witness can be as large as the input
    buffer<std::size_t> records;
    bool whole_group = false;
};

// Yes: what the rules saw. Every cell without links is a group of its own,
// not counted in `groups`; `fullest` is the group with the least room under
// rule 3.
struct all_hold {
    std::uint64_t end_cells = 0, forced_ends = 0, groups = 0;
    std::optional<group_counts> fullest;
};

using answer = std::variant<all_hold, clash, crowd, blocked_end, imbalance>;

// The rule that decided No, none for Yes.
std::optional<rule> rule_of(const answer& a);

// The cell at which the deciding rule objected.
std::optional<cell> deciding_cell(const answer& a);

// The explanation of a run.
struct explanation {
    outcome result;                   // ferrow's outcome: the verdict, or the status and message
    std::int64_t rows = 0, cols = 0;  // the grid
    record_log records;               // every record read, with its line
    answer why;                       // meaningful when the outcome is a verdict

    // Legal but likely a slip: records whose letter is none of D, U, R, L.
    std::vector<std::size_t> notes;

    // For the picture: every forced end, when asked for the picture.
    std::vector<cell> forced_cells;
};

// Reads one instance and explains ferrow's verdict on it. `forced_cells`
// is filled only when `picture` is set.
explanation explain(std::streambuf& in, bool picture);

// The three forms.
void write_text(std::ostream& out, const explanation& e);
void write_json(std::ostream& out, const explanation& e);
void write_svg(std::ostream& out, const explanation& e);

}  // namespace ferrow::explain
