// ferrow-explain: the greedy repair: the culprits of rule 1 and of the
// five-end limit each in one pass, forcing and balance part by part.
#include "repair.h"

#include <algorithm>
#include <bit>
#include <map>
#include <optional>
#include <vector>

#include "cell_keys.h"
#include "check.h"
#include "end_cells.h"
#include "fenwick.h"
#include "kept_cells.h"
#include "memory.h"
#include "owned_runs.h"
#include "parts.h"
#include "placement.h"
#include "radix_sort.h"

namespace ferrow::explain {

namespace {

using greedy::none;

bool self_clash(const segment& s) { return !s.moves() && s.inner >= 2; }

// ---- Rule 1 ----

// Marks the runs that overlap another run on their own line: after the
// sort, a run overlaps one before it when it starts by the furthest end so
// far, and one after it when the next starts by its own end. Time O(r).
void mark_on_lines(const buffer<owned_run>& runs, buffer<std::uint8_t>& involved) {
    std::uint32_t reach = 0;
    for (std::size_t j = 0; j < runs.size(); ++j) {
        const bool same = j > 0 && runs[j].line == runs[j - 1].line;
        if (same && runs[j].lo <= reach)
            involved[runs[j].record] = 1;
        if (j + 1 < runs.size() && runs[j + 1].line == runs[j].line && runs[j + 1].lo <= runs[j].hi)
            involved[runs[j].record] = 1;
        reach = same ? std::max(reach, runs[j].hi) : runs[j].hi;
    }
}

// Marks the runs of `a` that cross some run of `b` (the other kind): a sweep
// over a's lines (run_sweep), b's runs open from their first to their last
// position, a Fenwick tree counting the open runs of b per line of b. Time
// O(r log r), memory 28 bytes a run of b.
void mark_crossings(const buffer<owned_run>& a, const buffer<owned_run>& b, buffer<std::uint8_t>& involved) {
    if (a.empty() || b.empty())
        return;
    run_sweep sweep = sweep_over(b, true);
    fenwick open(sweep.indexes());
    for (const owned_run& r : a) {
        sweep.advance(r.line, [&](std::size_t i) { open.add(i, 1); }, [&](std::size_t i) { open.add(i, -1); });
        const auto [lo, hi] = sweep.between(r.lo, r.hi);
        if (lo < hi && open.prefix(hi) - open.prefix(lo) > 0)
            involved[r.record] = 1;
    }
}

// A segment tree over the lines of one kind of run (rows across, columns
// down) whose every node holds the union of the intervals of the kept runs
// on its lines, as disjoint intervals: it finds the first line, in either
// direction within a range, on which a kept run covers a position. An
// insertion costs O(log^2 c) amortised, a search O(log^2 c), for c lines.
class union_tree {
public:
    explicit union_tree(std::vector<std::uint32_t> lines) : lines_(std::move(lines)) {
        while (size_ < lines_.size())
            size_ *= 2;
        nodes_.resize(2 * size_);
    }

    void insert(std::uint32_t line, std::uint32_t lo, std::uint32_t hi) {
        std::size_t v = size_ + static_cast<std::size_t>(std::lower_bound(lines_.begin(), lines_.end(), line) - lines_.begin());
        for (; v >= 1; v /= 2)
            add(nodes_[v], lo, hi);
    }

    // The first line from `a` to `b` (from b down to a when not forward) on
    // which a kept run covers position p.
    std::optional<std::uint32_t> first(std::uint32_t a, std::uint32_t b, std::uint32_t p, bool forward) const {
        const auto from = static_cast<std::size_t>(std::lower_bound(lines_.begin(), lines_.end(), a) - lines_.begin());
        const auto to = static_cast<std::size_t>(std::upper_bound(lines_.begin(), lines_.end(), b) - lines_.begin());
        if (from >= to)
            return std::nullopt;
        const std::size_t at = find(1, 0, size_, from, to, p, forward);
        if (at == none)
            return std::nullopt;
        return lines_[at];
    }

private:
    using intervals = std::map<std::uint32_t, std::uint32_t>;

    static void add(intervals& m, std::uint32_t lo, std::uint32_t hi) {
        auto it = m.upper_bound(lo);
        if (it != m.begin() && std::prev(it)->second >= lo) {
            --it;
            lo = it->first;
            hi = std::max(hi, it->second);
            it = m.erase(it);
        }
        while (it != m.end() && it->first <= hi) {
            hi = std::max(hi, it->second);
            it = m.erase(it);
        }
        m.emplace(lo, hi);
    }

    static bool covers(const intervals& m, std::uint32_t p) {
        auto it = m.upper_bound(p);
        return it != m.begin() && std::prev(it)->second >= p;
    }

    std::size_t find(std::size_t v, std::size_t lo, std::size_t hi, std::size_t from, std::size_t to, std::uint32_t p,
                     bool forward) const {
        if (hi <= from || lo >= to || !covers(nodes_[v], p))
            return none;
        if (hi - lo == 1)
            return lo;
        const std::size_t mid = (lo + hi) / 2;
        const std::size_t first = forward ? find(2 * v, lo, mid, from, to, p, true) : find(2 * v + 1, mid, hi, from, to, p, false);
        if (first != none)
            return first;
        return forward ? find(2 * v + 1, mid, hi, from, to, p, true) : find(2 * v, lo, mid, from, to, p, false);
    }

    std::vector<std::uint32_t> lines_;
    std::size_t size_ = 1;
    std::vector<intervals> nodes_;
};

// The kept runs of one kind: per line a map from first position to last and
// record, and the union tree over their lines.
struct kept_side {
    std::map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> runs;  // line << 32 | lo -> hi, record
    union_tree tree;

    // The kept run on `line` that covers p: its record.
    std::uint32_t owner(std::uint32_t line, std::uint32_t p) const {
        auto it = runs.upper_bound(std::uint64_t{line} << 32 | p);
        if (it == runs.begin())
            return none;
        --it;
        return it->first >> 32 == line && it->second.first >= p ? it->second.second : none;
    }

    // The first position from a to b on `line`, in the direction given, that
    // a kept run covers.
    std::optional<std::uint32_t> first_on(std::uint32_t line, std::uint32_t a, std::uint32_t b, bool forward) const {
        if (forward) {
            auto it = runs.upper_bound(std::uint64_t{line} << 32 | a);
            if (it != runs.begin() && std::prev(it)->first >> 32 == line && std::prev(it)->second.first >= a)
                return a;
            if (it != runs.end() && it->first >> 32 == line && static_cast<std::uint32_t>(it->first) <= b)
                return static_cast<std::uint32_t>(it->first);
            return std::nullopt;
        }
        auto it = runs.upper_bound(std::uint64_t{line} << 32 | b);
        if (it == runs.begin())
            return std::nullopt;
        --it;
        if (it->first >> 32 == line && it->second.first >= a)
            return std::min(b, it->second.first);
        return std::nullopt;
    }

    void insert(std::uint32_t line, std::uint32_t lo, std::uint32_t hi, std::uint32_t record) {
        runs.emplace(std::uint64_t{line} << 32 | lo, std::pair{hi, record});
        tree.insert(line, lo, hi);
    }
};

std::vector<std::uint32_t> lines_of(const buffer<owned_run>& runs, const buffer<std::uint8_t>& involved) {
    std::vector<std::uint32_t> out;
    for (const owned_run& r : runs)
        if (involved[r.record] && (out.empty() || out.back() != r.line))
            out.push_back(r.line);
    return out;
}

// The rule-1 problems, in input order: a record is a culprit exactly when
// it covers its start cell twice or meets a run of a record kept before it.
std::vector<problem> placement_problems(const record_log& records, buffer<std::uint8_t>& out) {
    const std::size_t k = records.size();
    buffer<std::uint8_t> involved;
    involved.assign(k, 0);
    {
        const owned_runs runs = runs_of(records);
        mark_on_lines(runs.across, involved);
        mark_on_lines(runs.down, involved);
        mark_crossings(runs.across, runs.down, involved);
        mark_crossings(runs.down, runs.across, involved);
    }
    for (std::size_t i = 0; i < k; ++i)
        if (self_clash(locate(records.at(i))))
            involved[i] = 1;
    // The lines of the runs involved, for the trees.
    owned_runs few;
    for (std::size_t i = 0; i < k; ++i) {
        if (!involved[i])
            continue;
        const segment s = locate(records.at(i));
        const line_run r = inner_line(s);
        (r.across ? few.across : few.down).push_back({r.line, r.lo, r.hi, static_cast<std::uint32_t>(i)});
    }
    const auto by_line = [](const owned_run& a, const owned_run& b) { return a.line < b.line; };
    std::sort(few.across.begin(), few.across.end(), by_line);
    std::sort(few.down.begin(), few.down.end(), by_line);
    kept_side across{{}, union_tree(lines_of(few.across, involved))};
    kept_side down{{}, union_tree(lines_of(few.down, involved))};

    std::vector<problem> found;
    for (std::size_t i = 0; i < k; ++i) {
        if (!involved[i])
            continue;
        const segment s = locate(records.at(i));
        const line_run r = inner_line(s);
        const bool twice = self_clash(s);
        // Along the walk from the start cell; a segment that stays has one
        // cell, its start.
        const bool forward = r.across ? s.dc >= 0 : s.dr >= 0;
        const std::uint32_t a = twice ? r.lo : r.lo, b = twice ? r.lo : r.hi;
        kept_side& same = r.across ? across : down;
        kept_side& other = r.across ? down : across;
        std::optional<std::uint32_t> at = same.first_on(r.line, a, b, forward);
        std::uint32_t owner = at ? same.owner(r.line, *at) : none;
        if (const auto c = other.tree.first(a, b, r.line, forward)) {
            if (!at || (forward ? *c < *at : *c > *at)) {
                at = c;
                owner = other.owner(*c, r.line);
            }
        }
        if (!at && !twice) {
            same.insert(r.line, r.lo, r.hi, static_cast<std::uint32_t>(i));
            continue;
        }
        clash c;
        c.later = i;
        c.earlier = at ? owner : i;
        const std::uint32_t pos = at ? *at : r.lo;
        c.at = r.across ? cell{r.line, pos} : cell{pos, r.line};
        out[i] = 1;
        found.push_back({c, i});
    }
    return found;
}

// ---- The five-end limit ----

struct end_entry {
    std::uint32_t col, row, end;
};

// The five-end problems, at most `room` of them, by one walk over the end
// cells in row-major order: taking a record out only lowers the counts, at
// its two cells, so a cell passed never crowds again. Each culprit is the
// last record left on its cell, and each witness the last six ends left
// there, read back from the cell's last end: O(m) for a cell of m ends,
// however many problems it makes.
std::vector<problem> crowd_problems(const record_log& records, buffer<std::uint8_t>& out, const cell_keys& keys,
                                    std::size_t room) {
    const std::size_t k = records.size();
    buffer<end_entry> ends;
    ends.reserve(2 * k);
    for (std::size_t i = 0; i < k; ++i) {
        if (out[i])
            continue;
        const segment s = locate(records.at(i));
        const cell a = greedy::start_of(s), b = greedy::far_of(s);
        ends.push_back({a.col, a.row, static_cast<std::uint32_t>(2 * i)});
        ends.push_back({b.col, b.row, static_cast<std::uint32_t>(2 * i + 1)});
    }
    const auto key = [keys](const end_entry& e) { return keys.row_major({e.row, e.col}); };
    radix_sort(ends, keys.bits(), key);

    std::vector<problem> found;
    for (std::size_t p = 0; p < ends.size() && found.size() < room;) {
        std::size_t q = p + 1;
        while (q < ends.size() && key(ends[q]) == key(ends[p]))
            ++q;
        std::size_t count = 0;
        for (std::size_t i = p; i < q; ++i)
            count += !out[ends[i].end / 2];
        // The cell's ends are in input order (a record's two ends next to
        // each other): each culprit is the last record left among them,
        // and each problem's witness the last six ends left, read back
        // from `top`, which only moves down, past the records taken out.
        // An end taken out is read again by at most six problems.
        for (std::size_t top = q; count > max_ends && found.size() < room;) {
            crowd c{{ends[p].row, ends[p].col}, count, {}};
            for (std::size_t i = top, seen = 0; seen < witness_ends;)
                if (const std::uint32_t r = ends[--i].end / 2; !out[r])
                    c.last[witness_ends - ++seen] = r;
            const std::uint32_t culprit = c.last.back();
            count -= c.last[witness_ends - 2] == culprit ? 2u : 1u;
            out[culprit] = 1;
            found.push_back({c, culprit});
            while (out[ends[top - 1].end / 2])
                --top;
        }
        p = q;
    }
    return found;
}

}  // namespace

std::size_t culprit_of(const answer& a) { return deciding_record(a).value_or(0); }

repair repair_all(const record_log& records, std::size_t limit, bool walk) {
    repair out;
    buffer<std::uint8_t> taken;
    taken.assign(records.size(), 0);
    // One problem past the limit tells whether the records left pass.
    const auto enough = [&] { return out.problems.size() > limit; };
    const auto add = [&](std::vector<problem> found) {
        for (problem& p : found)
            if (!enough())
                out.problems.push_back(std::move(p));
    };
    add(placement_problems(records, taken));
    // Most instances pass once the clashes are out: ferrow's phases tell,
    // at ferrow's cost. They are heard linking the end cells, at 4 bytes a
    // slot: when the records left fail, the repair's end cells are read off
    // theirs instead of being sorted and linked anew. A crowded cell stops
    // them: its culprits are taken out first, and they run again.
    greedy::slot_trace slots;
    cell_keys keys{1, 1};
    using greedy::verdict_left;
    verdict_left left = enough() ? verdict_left::passes : greedy::check_left(records, taken, slots, keys);
    if (left == verdict_left::crowded) {
        slots = greedy::slot_trace();
        add(crowd_problems(records, taken, keys, limit + 1 - out.problems.size()));
        if (!enough())
            left = greedy::check_left(records, taken, slots, keys);
    }
    if (!enough() && left == verdict_left::fails) {
        // The blocks of ferrow's phases stay in the pool: the end cells'
        // arrays grow into them, their pages touched already, instead of
        // touching as many anew (a first touch costs more than the sort).
        greedy::graph g;
        greedy::graph_from_slots(records, taken, slots, keys, g);
        // The parts' arrays are carved from the blocks left in the pool;
        // when they are too small to come from the pool, the blocks would
        // only stay resident.
        if (g.nodes() * sizeof(std::uint32_t) < memory::large)
            memory::trim();
        greedy::parts parts(records, g, taken, walk);
        while (!enough()) {
            std::optional<problem> p = parts.next();
            if (!p)
                break;
            out.problems.push_back(std::move(*p));
        }
    }
    // The end cells and the parts' arrays, let go, would stay resident in
    // the pool while the problems are written: they go back to the system.
    memory::trim();
    out.passes = !enough();
    if (!out.passes)
        out.problems.resize(limit);
    return out;
}

std::vector<std::size_t> records_to_quote(const repair& r, std::size_t k) {
    // Marked on a bit a record: the problems of a crowded cell name its
    // ends again and again.
    std::vector<std::uint64_t> marks(k / 64 + 1);
    const auto mark = [&marks](std::size_t i) { marks[i / 64] |= std::uint64_t{1} << (i % 64); };
    for (const problem& p : r.problems) {
        for_each_named(p.why, mark);
        mark(p.culprit);
    }
    std::vector<std::size_t> which;
    for (std::size_t w = 0; w < marks.size(); ++w)
        for (std::uint64_t bits = marks[w]; bits != 0; bits &= bits - 1)
            which.push_back(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    return which;
}

std::vector<std::size_t> culprits_of(const repair& r) {
    std::vector<std::size_t> which;
    which.reserve(r.problems.size());
    for (const problem& p : r.problems)
        which.push_back(p.culprit);
    std::sort(which.begin(), which.end());
    return which;
}

namespace {

// The steps of the repair's reading: each record kept as it is read; with
// `stop_past`, the records read so far end the run once they hold more
// rule-1 culprits than that.
struct keeping {
    whole_instance& w;
    bool places_later;
    std::optional<std::size_t> stop_past;

    void header(const ferrow::header& h) {
        w.head = h;
        w.records.grid(h.n, h.m);
        w.records.reserve(checking::announced(h), !places_later);
    }
    bool record(std::int64_t, const ferrow::record& r, const segment&, const reader& read) {
        w.records.add(r, read, !places_later);
        return true;
    }
    bool decided() {
        if (!stop_past)
            return false;
        {
            buffer<std::uint8_t> taken;
            taken.assign(w.records.size(), 0);
            w.stopped = placement_problems(w.records, taken).size() > *stop_past;
        }
        // The count's blocks, kept in the pool, would stay resident beside
        // the records still to be read.
        memory::trim();
        return w.stopped;
    }
};

}  // namespace

whole_instance read_whole(std::streambuf& in, bool places_later, std::optional<std::size_t> stop_past) {
    whole_instance w;
    try {
        reader read(in);
        keeping steps{w, places_later, stop_past};
        if (auto o = checking::read_records(read, steps))
            w.result = *o;
    } catch (const std::bad_alloc&) {
        w.result = outcome{exit_system, false, "out of memory"};
    }
    return w;
}

}  // namespace ferrow::explain
