// ferrow-explain: why ferrow says Yes or No, with a witness anyone can check:
// ferrow's own check run with a tracer, and the witness of the rule that
// objected worked out from what it heard.
#pragma once

#include <streambuf>

#include "explanation.h"
#include "halves.h"

namespace ferrow::explain {

// Reads one instance and explains ferrow's verdict on it. `forced_cells`
// is filled only when `picture` is set. With `places_later`, the records'
// lines and columns are not kept: place_records must then find those of
// the records shown, and of the notes, before they are written. Without
// `walk`, a balance witness's part is left without its walk, which only
// the JSON document writes: the walk costs a pass over the part's records
// and 29 bytes a record, the walk itself included.
//
// With `places_later`, where `file` names the regular file that `in`
// reads, from its offset on, it is read in two halves at once where it
// can be (solve_halves), and otherwise from `in`, with the same
// explanation either way.
struct file_halves {
    int fd = -1;
    halves_options options;
};
explanation explain(std::streambuf& in, bool picture, bool places_later = false, bool walk = true,
                    const file_halves& file = {});

}  // namespace ferrow::explain
