// ferrow-explain: which record first meets an inner cell already taken, and
// where: the witness of the placement rule.
#include "first_clash.h"

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

#include "min_tree.h"
#include "owned_runs.h"

namespace ferrow::explain {

namespace {

constexpr std::uint32_t no_record = ~std::uint32_t{0};

// For runs sorted by line and start: the least, over pairs of overlapping
// runs, of the later record of the pair. The open runs of a line sit in a
// heap by record; those that end before a run starts are dropped as they
// come to the top. The heap is emptied, not made anew, at each line, so
// that its room is allocated once, not once a line. Time O(r log r) for r
// runs; memory the most runs open at once.
std::uint32_t first_overlap_on_lines(const buffer<owned_run>& runs) {
    std::uint32_t best = no_record;
    using open = std::pair<std::uint32_t, std::uint32_t>;  // record, last cell
    const std::greater<> later{};  // the least record on top
    std::vector<open> heap;
    for (std::size_t j = 0; j < runs.size(); ++j) {
        if (j > 0 && runs[j].line != runs[j - 1].line)
            heap.clear();
        while (!heap.empty() && heap.front().second < runs[j].lo) {
            std::pop_heap(heap.begin(), heap.end(), later);
            heap.pop_back();
        }
        if (!heap.empty())
            best = std::min(best, std::max(runs[j].record, heap.front().first));
        heap.push_back({runs[j].record, runs[j].hi});
        std::push_heap(heap.begin(), heap.end(), later);
    }
    return best;
}

// The same for a run across and a run down that cross: the rows are swept
// from the top (run_sweep), a segment tree over the runs down (in column
// order) holding the record of each run open at the current row.
std::uint32_t first_crossing(const buffer<owned_run>& across, const buffer<owned_run>& down) {
    std::uint32_t best = no_record;
    if (across.empty() || down.empty())
        return best;
    run_sweep sweep = sweep_over(down, false);
    min_tree open_records(down.size(), no_record);  // over the runs down in column order
    for (const owned_run& a : across) {  // in row order
        sweep.advance(a.line, [&](std::size_t i) { open_records.set(i, down[i].record); },
                      [&](std::size_t i) { open_records.set(i, no_record); });
        const auto [from, to] = sweep.between(a.lo, a.hi);
        const std::uint32_t m = open_records.least(from, to);
        if (m != no_record)
            best = std::min(best, std::max(a.record, m));
    }
    return best;
}

}  // namespace

clash first_clash(const record_log& records) {
    const owned_runs runs = runs_of(records);
    const buffer<owned_run>& across = runs.across;
    const buffer<owned_run>& down = runs.down;
    std::uint32_t later = std::min({first_overlap_on_lines(across), first_overlap_on_lines(down),
                                    first_crossing(across, down)});
    // A segment that stays on its start cell with two inner cells or more
    // clashes with itself.
    for (std::size_t i = 0; i < records.size() && i < later; ++i) {
        const segment s = locate(records.at(i));
        if (!s.moves() && s.inner >= 2) {
            later = static_cast<std::uint32_t>(i);
            break;
        }
    }
    // The first cell along the later record, from its start, that an earlier
    // record has as an inner cell; its own start cell when none has.
    const segment s = locate(records.at(later));
    clash out{{static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.col)}, later, later};
    // Staying on its start cell, the segment meets it again at its second
    // step; an earlier record must have it by the first to come before.
    std::int64_t nearest = s.moves() ? s.inner + 1 : 2;
    const auto consider = [&](std::int64_t t, std::uint32_t record) {
        if (t >= 1 && t <= s.inner && t < nearest) {
            nearest = t;
            out.earlier = record;
            out.at = {static_cast<std::uint32_t>(s.row + t * s.dr), static_cast<std::uint32_t>(s.col + t * s.dc)};
        }
    };
    // The step t at which the later segment reaches a cell of run r, if it
    // does: its first cell of r along its way.
    const auto along = [&](const owned_run& r, bool is_across) {
        const std::int64_t line = is_across ? s.row : s.col, pos = is_across ? s.col : s.row;
        const std::int32_t step = is_across ? s.dc : s.dr, cross = is_across ? s.dr : s.dc;
        if (cross == 0 && step == 0)
            return std::int64_t{r.line == line && r.lo <= pos && pos <= r.hi ? 1 : 0};
        if (cross == 0) {  // along the same kind of line
            if (r.line != line)
                return std::int64_t{0};
            const std::int64_t from = step > 0 ? pos + 1 : pos - s.inner, to = step > 0 ? pos + s.inner : pos - 1;
            const std::int64_t lo = std::max<std::int64_t>(from, r.lo), hi = std::min<std::int64_t>(to, r.hi);
            if (lo > hi)
                return std::int64_t{0};
            return step > 0 ? lo - pos : pos - hi;
        }
        // Across the run's line: the one cell where the segment crosses it.
        const std::int64_t t = (static_cast<std::int64_t>(r.line) - line) * cross;
        const std::int64_t at = pos;
        return r.lo <= at && at <= r.hi ? t : std::int64_t{0};
    };
    for (const owned_run& r : across)
        if (r.record < later)
            consider(along(r, true), r.record);
    for (const owned_run& r : down)
        if (r.record < later)
            consider(along(r, false), r.record);
    return out;
}

}  // namespace ferrow::explain
