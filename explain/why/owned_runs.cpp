// ferrow-explain: rebuilding the runs of inner cells with their records.
#include "owned_runs.h"

#include <bit>

#include "placement.h"
#include "radix_sort.h"

namespace ferrow::explain {

owned_runs runs_of(const record_log& records) {
    owned_runs out;
    // The bits the lines and starts take, of each kind, so that the sort
    // passes over those alone: on a grid of 2,000 x 2,000 cells, 22 bits in
    // two passes rather than 64 split level by level.
    std::uint32_t lines[2] = {}, starts[2] = {};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const segment s = locate(records.at(i));
        if (s.inner == 0)
            continue;
        const line_run r = inner_line(s);
        (r.across ? out.across : out.down).push_back({r.line, r.lo, r.hi, static_cast<std::uint32_t>(i)});
        lines[r.across] |= r.line;
        starts[r.across] |= r.lo;
    }
    for (const bool across : {true, false}) {
        const auto shift = static_cast<unsigned>(std::bit_width(starts[across]));
        const auto key = [shift](const owned_run& r) { return std::uint64_t{r.line} << shift | r.lo; };
        radix_sort(across ? out.across : out.down, shift + static_cast<unsigned>(std::bit_width(lines[across])), key);
    }
    return out;
}

run_sweep sweep_over(const buffer<owned_run>& runs, bool per_line) {
    run_sweep sweep(per_line);
    sweep.reserve(runs.size());
    for (const owned_run& r : runs)
        sweep.add(r.line, r.lo, r.hi);
    sweep.sort(32, 32);
    return sweep;
}

}  // namespace ferrow::explain
