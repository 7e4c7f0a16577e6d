// ferrow-explain: rebuilding the runs of inner cells with their records.
#include "owned_runs.h"

#include "placement.h"
#include "radix_sort.h"

namespace ferrow::explain {

owned_runs runs_of(const record_log& records) {
    owned_runs out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const segment s = locate(records.at(i));
        if (s.inner == 0)
            continue;
        const line_run r = inner_line(s);
        (r.across ? out.across : out.down).push_back({r.line, r.lo, r.hi, static_cast<std::uint32_t>(i)});
    }
    const auto key = [](const owned_run& r) { return std::uint64_t{r.line} << 32 | r.lo; };
    radix_sort(out.across, 64, key);
    radix_sort(out.down, 64, key);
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
