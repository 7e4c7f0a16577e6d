// ferrow-explain: the greedy repair: the culprits of rule 1 and of the
// five-end limit each in one pass, forcing and balance part by part.
#include "repair.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <tuple>
#include <unordered_map>

#include "balance.h"
#include "cell_keys.h"
#include "check.h"
#include "end_cells.h"
#include "fenwick.h"
#include "memory.h"
#include "owned_runs.h"
#include "placement.h"
#include "propagation.h"
#include "trace.h"
#include "radix_sort.h"

namespace ferrow::explain {

namespace {

constexpr std::uint32_t none = ~std::uint32_t{0};

struct max_record {
    std::size_t operator()(const clash& c) const { return c.later; }
    std::size_t operator()(const crowd& c) const { return c.last.back(); }
    std::size_t operator()(const blocked_end& b) const { return b.forcing.steps[b.forcing.steps.size() - 1].record; }
    std::size_t operator()(const imbalance& b) const { return *std::max_element(b.records.begin(), b.records.end()); }
    std::size_t operator()(const all_hold&) const { return 0; }
};

cell start_of(const segment& s) { return {static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.col)}; }
cell far_of(const segment& s) { return {static_cast<std::uint32_t>(s.far_row), static_cast<std::uint32_t>(s.far_col)}; }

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
// over a's lines, b's runs open from their first to their last position, a
// Fenwick tree counting the open runs of b per line of b. The opens and
// closes are radix sorted (one scan when b's runs already come in order of
// position, as along a chain). Time O(r log r), memory 16 bytes a run of b.
void mark_crossings(const buffer<owned_run>& a, const buffer<owned_run>& b, buffer<std::uint8_t>& involved) {
    if (a.empty() || b.empty())
        return;
    std::vector<std::uint32_t> lines;  // b's distinct lines, ascending (b is sorted by line)
    buffer<std::uint64_t> opens, closes;
    opens.reserve(b.size());
    closes.reserve(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (lines.empty() || lines.back() != b[i].line)
            lines.push_back(b[i].line);
        opens.push_back(std::uint64_t{b[i].lo} << 32 | (lines.size() - 1));
        closes.push_back(std::uint64_t{b[i].hi} << 32 | (lines.size() - 1));
    }
    const auto whole = [](std::uint64_t x) { return x; };
    radix_sort(opens, 64, whole);
    radix_sort(closes, 64, whole);
    fenwick open(lines.size());
    std::size_t next_open = 0, next_close = 0;
    for (const owned_run& r : a) {
        for (; next_open < opens.size() && opens[next_open] >> 32 <= r.line; ++next_open)
            open.add(opens[next_open] & 0xffffffffu, 1);
        for (; next_close < closes.size() && closes[next_close] >> 32 < r.line; ++next_close)
            open.add(closes[next_close] & 0xffffffffu, -1);
        const auto lo = static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.end(), r.lo) - lines.begin());
        const auto hi = static_cast<std::size_t>(std::upper_bound(lines.begin(), lines.end(), r.hi) - lines.begin());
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

// ---- The end cells of the records kept ----

// An empty array with room for n values, taken from a block of the pool
// whose pages beyond them go back to it: a block larger than needed is not
// kept whole by the array.
template <class T>
buffer<T> carved(std::size_t n) {
    buffer<std::uint8_t> bytes;
    bytes.reserve(n * sizeof(T));
    buffer<T> out = std::move(bytes).template recast<T>(n);
    out.clear();
    return out;
}

struct end_entry {
    std::uint32_t col, row, end;
};

// The end cells of the records not taken out, numbered in row-major order,
// each with its links in placement order: the other end's node and the
// record.
struct graph {
    cell_keys keys{1, 1};
    buffer<std::uint32_t> first;          // per node its first slot; one more at the end
    buffer<cell> cells;                   // per node
    buffer<std::uint32_t> other, record;  // per slot
    buffer<std::uint32_t> owner;          // per node: the kept record it is an inner cell of, or none
    buffer<std::uint64_t> down_owned;     // record << 32 | node for each node on a kept run down, by record

    std::size_t nodes() const { return cells.size(); }
};

// Which nodes of g are inner cells of a kept record: the runs across met
// with the nodes by rows, the runs down with the nodes by columns. Time
// O(k + n * b / 11) for n nodes and b key bits; memory 4 bytes a node, 8
// more while the nodes are sorted by columns.
void own_nodes(const record_log& records, const buffer<std::uint8_t>& out, graph& g) {
    const cell_keys keys = g.keys;
    g.owner = carved<std::uint32_t>(g.nodes());
    g.owner.assign(g.nodes(), none);
    owned_runs runs = runs_of(records);
    std::size_t u = 0;
    for (const owned_run& r : runs.across) {
        if (out[r.record])
            continue;
        while (u < g.nodes() && keys.row_major(g.cells[u]) < keys.row_major({r.line, r.lo}))
            ++u;
        for (; u < g.nodes() && keys.row_major(g.cells[u]) <= keys.row_major({r.line, r.hi}); ++u)
            g.owner[u] = r.record;
    }
    buffer<std::uint32_t> by_col = carved<std::uint32_t>(g.nodes());  // the nodes in column-major order
    by_col.resize(g.nodes());
    for (std::size_t v = 0; v < g.nodes(); ++v)
        by_col[v] = static_cast<std::uint32_t>(v);
    const auto col_key = [&g, keys](std::uint32_t v) { return keys.col_major(g.cells[v]); };
    radix_sort(by_col, keys.bits(), col_key);
    std::size_t j = 0;
    for (const owned_run& r : runs.down) {
        if (out[r.record])
            continue;
        while (j < by_col.size() && col_key(by_col[j]) < keys.col_major({r.lo, r.line}))
            ++j;
        for (; j < by_col.size() && col_key(by_col[j]) <= keys.col_major({r.hi, r.line}); ++j) {
            g.owner[by_col[j]] = r.record;
            g.down_owned.push_back(std::uint64_t{r.record} << 32 | by_col[j]);
        }
    }
    // Only the nodes on runs down are kept apart, by record, for when their
    // record is taken out: the order of all nodes by columns is let go.
    std::sort(g.down_owned.begin(), g.down_owned.end());
}

// The five-end problems, at most `room` of them, by one walk over the end
// cells in row-major order: taking a record out only lowers the counts, at
// its two cells, so a cell passed never crowds again. Then the end cells of
// the records left. Each culprit is the last record left on its cell, and
// each witness the last six ends left there, read back from the cell's
// last end: O(m) for a cell of m ends, however many problems it makes.
std::vector<problem> crowd_problems(const record_log& records, buffer<std::uint8_t>& out, graph& g,
                                    std::size_t room) {
    const std::size_t k = records.size();
    std::uint32_t max_row = 0, max_col = 0;
    buffer<end_entry> ends;
    ends.reserve(2 * k);
    for (std::size_t i = 0; i < k; ++i) {
        if (out[i])
            continue;
        const segment s = locate(records.at(i));
        const cell a = start_of(s), b = far_of(s);
        ends.push_back({a.col, a.row, static_cast<std::uint32_t>(2 * i)});
        ends.push_back({b.col, b.row, static_cast<std::uint32_t>(2 * i + 1)});
        max_row = std::max({max_row, a.row, b.row});
        max_col = std::max({max_col, a.col, b.col});
    }
    g.keys = cell_keys(std::uint64_t{max_row} + 1, std::uint64_t{max_col} + 1);
    const cell_keys keys = g.keys;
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

    // The nodes and links of what is left. The arrays whose sizes are known
    // are carved from the pool's blocks, the sort's copy among them, whose
    // pages are touched already.
    std::size_t slots = 0;
    for (const end_entry& e : ends)
        slots += !out[e.end / 2];
    buffer<std::uint32_t> node_of_end = carved<std::uint32_t>(2 * k);  // per end, none for a record taken out
    node_of_end.assign(2 * k, none);
    g.record = carved<std::uint32_t>(slots);
    g.other = carved<std::uint32_t>(slots);
    for (std::size_t p = 0; p < ends.size(); ++p) {
        if (out[ends[p].end / 2])
            continue;
        const cell c{ends[p].row, ends[p].col};
        if (g.cells.empty() || !(g.cells.back() == c)) {
            g.cells.push_back(c);
            g.first.push_back(static_cast<std::uint32_t>(g.record.size()));
        }
        node_of_end[ends[p].end] = static_cast<std::uint32_t>(g.cells.size() - 1);
        g.record.push_back(ends[p].end / 2);
    }
    g.first.push_back(static_cast<std::uint32_t>(g.record.size()));
    g.other.resize(g.record.size());
    for (std::size_t p = 0, slot = 0; p < ends.size(); ++p)
        if (!out[ends[p].end / 2])
            g.other[slot++] = node_of_end[ends[p].end ^ 1];
    // Their blocks stay in the pool, for the arrays below to be carved from.
    ends = buffer<end_entry>();
    node_of_end = buffer<std::uint32_t>();

    own_nodes(records, out, g);
    return found;
}

// Hears, as ferrow's phases link the end cells of the records left, the
// end behind each slot and where each node starts: when those records then
// fail without a crowded cell, the repair's graph is read off them instead
// of sorting the ends again. 4 bytes and a bit a slot.
struct slot_trace : no_trace {
    buffer<std::uint32_t> ends;   // per slot, its end: 2j or 2j + 1 for the j-th record left
    buffer<std::uint64_t> heads;  // a bit per slot, set where a node starts

    void room(std::size_t slots) {
        ends.resize(slots);
        heads.assign(slots / 64 + 1, 0);
    }
    void link_end(node u, std::size_t slot, std::uint64_t e) {
        ends[slot] = static_cast<std::uint32_t>(e);
        if (slot == u)
            heads[slot / 64] |= std::uint64_t{1} << (slot % 64);
    }
    bool head(std::size_t slot) const { return (heads[slot / 64] >> (slot % 64) & 1) != 0; }
};

// The end cells of the records left, as ferrow's phases numbered and linked
// them (heard by t, whose ends become g's records): the nodes and slots
// that crowd_problems makes by sorting, which are these when no cell is
// crowded (the ends of a cell in input order either way). Time O(k + n * b
// / 11) for k records, n nodes and b key bits; memory that of the graph.
void graph_from_slots(const record_log& records, const buffer<std::uint8_t>& out, slot_trace& t, const cell_keys& keys,
                      graph& g) {
    const std::size_t slots = t.ends.size();
    // The records left by their number among them, when rule 1 took some.
    const bool all = std::find(out.begin(), out.end(), std::uint8_t{1}) == out.end();
    buffer<std::uint32_t> left;
    if (!all) {
        left = carved<std::uint32_t>(slots / 2);
        for (std::size_t i = 0; i < records.size(); ++i)
            if (!out[i])
                left.push_back(static_cast<std::uint32_t>(i));
    }
    const auto record_of = [&](std::uint32_t e) { return all ? e / 2 : left[e / 2]; };
    g.keys = keys;
    // Sized exactly: grown by doubling, they would each keep a whole block
    // of the pool that the parts' arrays are to be carved from.
    std::size_t nodes = 0;
    for (const std::uint64_t bits : t.heads)
        nodes += static_cast<std::size_t>(std::popcount(bits));
    g.cells = carved<cell>(nodes);
    g.first = carved<std::uint32_t>(nodes + 1);
    buffer<std::uint32_t> node_of_end = carved<std::uint32_t>(slots);
    node_of_end.resize(slots);
    for (std::size_t p = 0; p < slots; ++p) {
        const std::uint32_t e = t.ends[p];
        if (t.head(p)) {
            const segment s = locate(records.at(record_of(e)));
            g.cells.push_back(e % 2 == 0 ? start_of(s) : far_of(s));
            g.first.push_back(static_cast<std::uint32_t>(p));
        }
        node_of_end[e] = static_cast<std::uint32_t>(g.cells.size() - 1);
    }
    g.first.push_back(static_cast<std::uint32_t>(slots));
    g.other = carved<std::uint32_t>(slots);
    g.other.resize(slots);
    for (std::size_t p = 0; p < slots; ++p)
        g.other[p] = node_of_end[t.ends[p] ^ 1];
    node_of_end = buffer<std::uint32_t>();
    t.heads = buffer<std::uint64_t>();
    for (std::size_t p = 0; p < slots; ++p)
        t.ends[p] = record_of(t.ends[p]);
    g.record = std::move(t.ends);
    own_nodes(records, out, g);
}

// ---- Forcing and balance, part by part ----

// A part of the end cells, joined by the records left, checked alone: its
// forcing runs as ferrow's does (its seeds in row-major order, first in,
// first out), as no event of another part comes between its own. Across
// parts the queue orders the forced ends by depth from their seed, then by
// their seed's place: the part whose first clash comes first at the least
// depth, then the earliest seed, objects first. With no clash, its groups
// are collected from its cells in row-major order; the part with the
// earliest unbalanced root objects first.
//
// A part without an occupied cell forces nothing: its links all stay two
// way, it is one group, and it objects exactly when it holds more records
// than cells. Taking a record out of one is told locally: a search from
// both its ends, one cell at a time each, either meets (the part stays
// whole, with a record less) or runs out on one side, which alone is
// gathered anew; the witness search from the root stops at its second
// loop. Only a part with an occupied cell is checked whole again.
class parts {
public:
    parts(const record_log& records, graph& g, buffer<std::uint8_t>& out) : records_(records), g_(g), out_(out) {
        static_assert(max_ends * 3 <= 16, "a node's links fit its 16 bits");
        const std::size_t n = g.nodes();
        // Carved from the pool's blocks, which the end cells' building
        // touched.
        part_ = carved<std::uint32_t>(n);
        mark_ = carved<std::uint8_t>(n);
        count_ = carved<std::uint8_t>(n);
        links_ = carved<std::uint16_t>(n);
        occupied_ = carved<std::uint8_t>(n);
        by_ = carved<std::uint32_t>(n);
        by_record_ = carved<std::uint32_t>(n);
        part_.assign(n, none);
        mark_.assign(n, 0);  // clear between searches
        // Each of these is written for a part's nodes before it is read.
        count_.resize(n);
        links_.resize(n);
        occupied_.resize(n);
        by_.resize(n);
        by_record_.resize(n);
        // A part, its queue and its stack hold at most every node: room made
        // once, not grown by doubling.
        nodes_.reserve(n);
        queue_.reserve(n);
        stack_.reserve(n);
        for (std::size_t u = 0; u < n; ++u)
            if (part_[u] == none)
                check(static_cast<std::uint32_t>(u));
    }

    // The next problem and its culprit taken out; none when all pass.
    std::optional<problem> next() {
        for (auto* filed : {&clashes_, &unbalanced_}) {
            while (!filed->empty()) {
                const entry top = filed->top();
                filed->pop();
                auto found = witnesses_.find(top.ticket);
                answer why = std::move(found->second);
                witnesses_.erase(found);
                if (part_[top.node] != top.part || info_[top.part].ticket != top.ticket)
                    continue;  // the part has changed since
                const std::size_t culprit = culprit_of(why);
                take_out(culprit);
                return problem{std::move(why), culprit};
            }
        }
        return std::nullopt;
    }

private:
    struct entry {
        std::uint64_t order;  // depth << 32 | seed for a clash; the root for a group
        std::uint32_t node, part, ticket;
        bool operator>(const entry& o) const { return std::tie(order, node) > std::tie(o.order, o.node); }
    };
    using heap = std::priority_queue<entry, std::vector<entry>, std::greater<>>;

    // What is kept of each part: for one without an occupied cell, its
    // counts and root; the ticket of its latest filing.
    struct part_info {
        bool plain = false;  // no occupied cell
        std::int64_t cells = 0, records = 0;
        std::uint32_t root = 0, ticket = none;
    };

    // Collects the part of u along the links left, in row-major order, under
    // a new number.
    std::uint32_t gather(std::uint32_t u) {
        const auto id = static_cast<std::uint32_t>(info_.size());
        info_.push_back({});
        nodes_.clear();
        nodes_.push_back(u);
        part_[u] = id;
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            const std::uint32_t v = nodes_[i];
            for (std::uint32_t s = g_.first[v]; s < g_.first[v + 1]; ++s)
                if (!out_[g_.record[s]] && part_[g_.other[s]] != id) {
                    part_[g_.other[s]] = id;
                    nodes_.push_back(g_.other[s]);
                }
        }
        // A part of most of the nodes is read off part_ in order, in one
        // scan instead of a sort.
        if (nodes_.size() > g_.nodes() / 16) {
            nodes_.clear();
            for (std::size_t v = 0; v < g_.nodes(); ++v)
                if (part_[v] == id)
                    nodes_.push_back(static_cast<std::uint32_t>(v));
        } else {
            std::sort(nodes_.begin(), nodes_.end());
        }
        return id;
    }

    // Checks the part of u and files its first objection, if any.
    void check(std::uint32_t u) {
        const std::uint32_t id = gather(u);
        run(id);
    }

    // Files the objection of part id with its witness, worked out while the
    // part's state is at hand.
    void file(heap& h, std::uint64_t order, std::uint32_t node, std::uint32_t id, answer why) {
        const std::uint32_t ticket = next_ticket_++;
        info_[id].ticket = ticket;
        witnesses_.emplace(ticket, std::move(why));
        h.push({order, node, id, ticket});
    }

    // Forcing, then balance, on the part gathered as `id`.
    void run(std::uint32_t id) {
        std::int64_t entries = 0;
        for (const std::uint32_t v : nodes_) {
            std::uint8_t c = 0;
            links_[v] = 0;
            for (std::uint32_t s = g_.first[v]; s < g_.first[v + 1]; ++s)
                if (!out_[g_.record[s]]) {
                    set_link(v, c, s - g_.first[v]);
                    ++c;
                }
            count_[v] = c;
            entries += c;
            occupied_[v] = g_.owner[v] != none && !out_[g_.owner[v]];
            by_[v] = none;
        }
        queue_.clear();
        for (const std::uint32_t v : nodes_)
            if (occupied_[v]) {
                queue_.push_back(v);
            }
        if (queue_.empty()) {
            part_info& p = info_[id];
            p.plain = true;
            p.cells = static_cast<std::int64_t>(nodes_.size());
            p.records = entries / 2;
            p.root = nodes_[0];
            refile(id);
            return;
        }
        for (std::size_t f = 0; f < queue_.size(); ++f) {
            const std::uint32_t v = queue_[f];
            std::uint32_t snap_other[max_ends], snap_record[max_ends];
            const std::uint8_t n = count_[v];
            for (std::uint8_t i = 0; i < n; ++i) {
                snap_other[i] = other_at(v, i);
                snap_record[i] = record_at(v, i);
            }
            for (std::uint8_t i = 0; i < n; ++i) {
                const std::uint32_t w = snap_other[i];
                if (occupied_[w]) {
                    blocked_end b{g_.cells[w], chain_to(v), blocked_end::inner_of{0}};
                    b.forcing.steps.push_back(chain::step{snap_record[i], g_.cells[w]});
                    if (by_[w] != none)
                        b.holder = chain_to(w);
                    else
                        b.holder = blocked_end::inner_of{g_.owner[w]};
                    file(clashes_, std::uint64_t{steps_from_seed(v)} << 32 | seed_of(v), v, id, std::move(b));
                    return;
                }
                occupied_[w] = 1;
                by_[w] = v;
                by_record_[w] = snap_record[i];
                queue_.push_back(w);
                drop(w, v);
            }
        }
        // Balance: groups from the part's cells in row-major order.
        std::optional<std::uint32_t> objecting;
        std::int64_t cells = 0;
        entries = 0;
        for (const std::uint32_t root : nodes_) {
            if (mark_[root])
                continue;
            cells = 0;
            entries = 0;
            stack_.clear();
            stack_.push_back(root);
            mark_[root] = 1;
            while (!stack_.empty()) {
                const std::uint32_t v = stack_.back();
                stack_.pop_back();
                ++cells;
                entries += count_[v];
                for (std::uint8_t i = 0; i < count_[v]; ++i) {
                    const std::uint32_t w = other_at(v, i);
                    if (!mark_[w]) {
                        mark_[w] = 1;
                        stack_.push_back(w);
                    }
                }
            }
            if (cells < entries / 2) {
                objecting = root;
                break;
            }
        }
        for (const std::uint32_t v : nodes_)
            mark_[v] = 0;
        if (objecting)
            file(unbalanced_, *objecting, *objecting, id, bicycle(*objecting, cells, entries, true));
    }

    // Files a part without an occupied cell when it holds more records than
    // cells; its one group is the part, from its root.
    void refile(std::uint32_t id) {
        const part_info p = info_[id];
        info_[id].ticket = none;
        if (p.cells < p.records)
            file(unbalanced_, p.root, p.root, id, bicycle(p.root, p.cells, 2 * p.records, false));
    }

    // The other end's node and the record of v's i-th link now.
    std::uint32_t other_at(std::uint32_t v, std::size_t i) const { return g_.other[g_.first[v] + link(v, i)]; }
    std::uint32_t record_at(std::uint32_t v, std::size_t i) const { return g_.record[g_.first[v] + link(v, i)]; }

    // The place among v's slots of the i-th link v holds now, and setting it.
    std::uint32_t link(std::uint32_t v, std::size_t i) const { return links_[v] >> (3 * i) & 7u; }
    void set_link(std::uint32_t v, std::size_t i, std::uint32_t place) {
        const auto shift = static_cast<unsigned>(3 * i);
        links_[v] = static_cast<std::uint16_t>((links_[v] & ~(7u << shift)) | place << shift);
    }

    // The node of a cell that carries ends.
    std::uint32_t node_at(cell c) const {
        const std::uint64_t key = g_.keys.row_major(c);
        return static_cast<std::uint32_t>(std::lower_bound(g_.cells.begin(), g_.cells.end(), key,
                                                           [this](const cell& x, std::uint64_t v) { return g_.keys.row_major(x) < v; }) -
                                          g_.cells.begin());
    }

    // How many steps v lies from its seed (or the search's root) along by_.
    std::uint32_t steps_from_seed(std::uint32_t v) const {
        std::uint32_t n = 0;
        for (; by_[v] != none; v = by_[v])
            ++n;
        return n;
    }

    // The seed from which v was forced.
    std::uint32_t seed_of(std::uint32_t v) const {
        while (by_[v] != none)
            v = by_[v];
        return v;
    }

    void drop(std::uint32_t w, std::uint32_t v) {
        const std::uint32_t last = count_[w] - 1u;
        for (std::uint32_t j = 0; j <= last; ++j)
            if (other_at(w, j) == v) {
                set_link(w, j, link(w, last));
                --count_[w];
                return;
            }
    }

    chain chain_to(std::uint32_t x) const {
        std::size_t steps = 0;
        std::uint32_t seed = x;
        for (; by_[seed] != none; seed = by_[seed])
            ++steps;
        chain c;
        c.seed = g_.cells[seed];
        c.inner_of = g_.owner[seed];
        c.steps.resize(steps);
        for (std::uint32_t v = x; steps > 0; v = by_[v])
            c.steps[--steps] = chain::step{by_record_[v], g_.cells[v]};
        return c;
    }

    // The witness of the unbalanced group from `root`, as the explanation
    // finds it: the earlier groups of the part gathered marked (when asked:
    // none precede the root of a part without an occupied cell), then a
    // breadth-first search from the root stopping at the second record
    // that closes a loop. The search tree's parent, record and depth take
    // by_ and by_record_, no longer needed once forcing is done (the root's
    // parent is none, so that depths are walked as forcing chains are);
    // every mark set is cleared again.
    imbalance bicycle(std::uint32_t root, std::int64_t cells, std::int64_t entries, bool mark_earlier) {
        enum : std::uint8_t { unseen, earlier, reached, on_witness };
        touched_.clear();
        const auto mark = [&](std::uint32_t v, std::uint8_t m) {
            if (mark_[v] == unseen)
                touched_.push_back(v);
            mark_[v] = m;
        };
        for (const std::uint32_t u : nodes_) {
            if (!mark_earlier || u >= root)
                break;
            if (mark_[u] != unseen)
                continue;
            mark(u, earlier);
            stack_.clear();
            stack_.push_back(u);
            while (!stack_.empty()) {
                const std::uint32_t v = stack_.back();
                stack_.pop_back();
                for (std::uint8_t i = 0; i < count_[v]; ++i) {
                    const std::uint32_t w = other_at(v, i);
                    if (mark_[w] == unseen) {
                        mark(w, earlier);
                        stack_.push_back(w);
                    }
                }
            }
        }
        by_[root] = none;
        by_record_[root] = none;
        mark(root, reached);
        struct loop {
            std::uint32_t record, a, b;
        };
        std::vector<loop> loops;
        std::vector<std::uint32_t> order{root};
        for (std::size_t next = 0; next < order.size() && loops.size() < 2; ++next) {
            const std::uint32_t u = order[next];
            for (std::uint8_t i = 0; i < count_[u] && loops.size() < 2; ++i) {
                const std::uint32_t w = other_at(u, i), r = record_at(u, i);
                if (mark_[w] == unseen) {
                    mark(w, reached);
                    by_[w] = u;
                    by_record_[w] = r;
                    order.push_back(w);
                    continue;
                }
                if (mark_[w] == earlier || r == by_record_[u])
                    continue;
                if (std::none_of(loops.begin(), loops.end(), [r](const loop& l) { return l.record == r; }))
                    loops.push_back({r, u, w});
            }
        }
        imbalance out{{g_.cells[root], cells, entries}, {}, {}, false};
        if (loops.size() < 2) {
            out.whole_group = true;
            for (const std::uint32_t u : order) {
                out.cells.push_back(g_.cells[u]);
                for (std::uint8_t i = 0; i < count_[u]; ++i)
                    out.records.push_back(record_at(u, i));
            }
            std::sort(out.records.begin(), out.records.end());
            out.records.resize(static_cast<std::size_t>(std::unique(out.records.begin(), out.records.end()) - out.records.begin()));
        } else {
            const auto ancestor = [&](std::uint32_t a, std::uint32_t b) {
                std::uint32_t da = steps_from_seed(a), db = steps_from_seed(b);
                for (; da > db; --da)
                    a = by_[a];
                for (; db > da; --db)
                    b = by_[b];
                while (a != b) {
                    a = by_[a];
                    b = by_[b];
                }
                return a;
            };
            const std::uint32_t top = ancestor(ancestor(loops[0].a, loops[0].b), ancestor(loops[1].a, loops[1].b));
            for (std::uint32_t u : {loops[0].a, loops[0].b, loops[1].a, loops[1].b})
                for (; mark_[u] != on_witness; u = by_[u]) {
                    mark_[u] = on_witness;
                    out.cells.push_back(g_.cells[u]);
                    if (u == top)
                        break;
                    out.records.push_back(by_record_[u]);
                }
            out.records.push_back(loops[0].record);
            out.records.push_back(loops[1].record);
        }
        for (const std::uint32_t v : touched_)
            mark_[v] = unseen;
        return out;
    }

    // Takes record r's entries out of node v's list, keeping the order of
    // the others: in a part without an occupied cell no link was ever
    // dropped, so the lists hold their ends in placement order.
    void remove_entries(std::uint32_t v, std::size_t r) {
        std::uint8_t kept = 0;
        for (std::uint8_t i = 0; i < count_[v]; ++i)
            if (record_at(v, i) != r) {
                set_link(v, kept, link(v, i));
                ++kept;
            }
        count_[v] = kept;
    }

    // Whether a and b are still joined, by a search from each, a cell at a
    // time in turn: none when they meet, else the cells of the side that
    // ran out first (into nodes_). Time O(the cells searched), at most
    // twice those of the smaller side when they do not meet.
    bool joined(std::uint32_t a, std::uint32_t b) {
        std::vector<std::uint32_t> sides[2] = {{a}, {b}};
        std::size_t next[2] = {0, 0};
        mark_[a] = 1;
        mark_[b] = 2;
        std::optional<bool> met;
        for (int turn = 0; !met; turn ^= 1) {
            std::vector<std::uint32_t>& side = sides[turn];
            if (next[turn] == side.size()) {
                met = false;
                nodes_ = side;
                break;
            }
            const std::uint32_t v = side[next[turn]++];
            for (std::uint8_t i = 0; i < count_[v] && !met; ++i) {
                const std::uint32_t w = other_at(v, i);
                if (mark_[w] == turn + 1)
                    continue;
                if (mark_[w] != 0) {
                    met = true;
                    break;
                }
                mark_[w] = static_cast<std::uint8_t>(turn + 1);
                side.push_back(w);
            }
        }
        for (const auto& side : sides)
            for (const std::uint32_t v : side)
                mark_[v] = 0;
        return *met;
    }

    // Takes record r out and checks again what it touched: the part of its
    // two ends, and the parts of the end cells on its inner cells, which are
    // occupied no more.
    void take_out(std::size_t r) {
        out_[r] = 1;
        std::vector<std::uint32_t> touched;
        const segment s = locate(records_.at(r));
        const std::uint32_t a = node_at(start_of(s)), b = node_at(far_of(s));
        const std::uint32_t id = part_[a];
        if (info_[id].plain) {
            info_[id].ticket = none;
            remove_entries(a, r);
            if (b != a)
                remove_entries(b, r);
            if (a == b || joined(a, b)) {
                --info_[id].records;
                refile(id);
            } else if (std::find(nodes_.begin(), nodes_.end(), info_[id].root) != nodes_.end()) {
                // The root went with the side cut off: both sides anew.
                check(a);
                check(b);
            } else {
                // The side cut off anew; the rest keeps its root.
                std::int64_t entries = 0;
                for (const std::uint32_t v : nodes_)
                    entries += count_[v];
                info_[id].cells -= static_cast<std::int64_t>(nodes_.size());
                info_[id].records -= entries / 2 + 1;
                check(nodes_[0]);
                refile(id);
            }
        } else {
            touched.push_back(a);
            touched.push_back(b);
        }
        if (s.inner > 0) {
            const line_run run = inner_line(s);
            if (run.across) {
                const std::uint64_t lo = g_.keys.row_major({run.line, run.lo}), hi = g_.keys.row_major({run.line, run.hi});
                auto it = std::lower_bound(g_.cells.begin(), g_.cells.end(), lo,
                                           [this](const cell& c, std::uint64_t v) { return g_.keys.row_major(c) < v; });
                for (; it != g_.cells.end() && g_.keys.row_major(*it) <= hi; ++it)
                    touched.push_back(static_cast<std::uint32_t>(it - g_.cells.begin()));
            } else {
                // A kept record's inner cells are no other kept record's:
                // the nodes on them are those it owns.
                auto it = std::lower_bound(g_.down_owned.begin(), g_.down_owned.end(), std::uint64_t{r} << 32);
                for (; it != g_.down_owned.end() && *it >> 32 == r; ++it)
                    touched.push_back(static_cast<std::uint32_t>(*it));
            }
        }
        const auto fresh = static_cast<std::uint32_t>(info_.size());
        for (const std::uint32_t u : touched)
            if (part_[u] < fresh)
                check(u);
    }

    const record_log& records_;
    graph& g_;
    buffer<std::uint8_t>& out_;
    std::vector<part_info> info_;  // per part number
    std::uint32_t next_ticket_ = 0;
    buffer<std::uint32_t> part_;
    buffer<std::uint8_t> count_;
    // Per node: the links it holds now, as the places among its slots
    // (3 bits each: a node has at most max_ends slots once the crowded cells
    // are cleared).
    buffer<std::uint16_t> links_;
    buffer<std::uint8_t> occupied_;
    buffer<std::uint32_t> by_, by_record_;
    buffer<std::uint8_t> mark_;
    std::vector<std::uint32_t> nodes_, queue_, stack_, touched_;
    heap clashes_, unbalanced_;
    std::unordered_map<std::uint32_t, answer> witnesses_;  // by ticket
};

// What ferrow's own phases say of the records not taken out, once they are
// placed apart: whether they pass, or which rule of rule 2 and 3 objects
// first. Time and memory those of ferrow.
enum class verdict_left { passes, crowded, fails };

// With `slots`, it hears the end cells as they are linked, and keys gets
// their cells' keys.
verdict_left check_left(const record_log& records, const buffer<std::uint8_t>& out, slot_trace* slots = nullptr,
                        cell_keys* keys_out = nullptr) {
    std::uint32_t max_row = 0, max_col = 0;
    std::int64_t left = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (out[i])
            continue;
        const segment s = locate(records.at(i));
        max_row = std::max({max_row, start_of(s).row, far_of(s).row});
        max_col = std::max({max_col, start_of(s).col, far_of(s).col});
        ++left;
    }
    const cell_keys keys(std::uint64_t{max_row} + 1, std::uint64_t{max_col} + 1);
    no_trace quiet;
    std::optional<end_cells> cells;
    {
        placement place(keys);
        end_builder ends(keys, left);
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (out[i])
                continue;
            const segment s = locate(records.at(i));
            place.add(s);
            ends.add(s);
        }
        place.sort();
        if (keys_out)
            *keys_out = keys;
        if (slots)
            slots->room(2 * static_cast<std::size_t>(left));
        auto built = slots ? std::move(ends).build(place, *slots) : std::move(ends).build(place, quiet);
        if (std::holds_alternative<crowded_cell>(built))
            return verdict_left::crowded;
        cells.emplace(std::get<end_cells>(std::move(built)));
    }
    auto propagated = propagate(std::move(*cells), quiet);
    if (std::holds_alternative<forced_clash>(propagated))
        return verdict_left::fails;
    return balance(std::get<end_cells>(std::move(propagated)), quiet) ? verdict_left::fails : verdict_left::passes;
}

}  // namespace

std::size_t culprit_of(const answer& a) { return std::visit(max_record{}, a); }

repair repair_all(const record_log& records, std::size_t limit) {
    repair out;
    buffer<std::uint8_t> taken;
    taken.assign(records.size(), 0);
    // One problem past the limit tells whether the records left pass.
    const auto enough = [&] { return out.problems.size() > limit; };
    for (problem& p : placement_problems(records, taken))
        if (!enough())
            out.problems.push_back(std::move(p));
    // Most instances pass once the clashes are out: ferrow's phases tell,
    // at ferrow's cost, before the end cells are built for the repair. They
    // are heard linking the end cells, at 4 bytes a slot: when the records
    // left fail with no cell crowded, the repair's end cells are read off
    // theirs instead of being sorted and touched anew.
    slot_trace slots;
    cell_keys keys{1, 1};
    const verdict_left after_clashes = enough() ? verdict_left::fails : check_left(records, taken, &slots, &keys);
    if (after_clashes != verdict_left::fails)
        slots = slot_trace();
    // The blocks of ferrow's phases stay in the pool: the end cells' first
    // arrays grow into them, their pages already touched, instead of
    // touching as many anew (a first touch costs more than the sort).
    if (!enough() && after_clashes != verdict_left::passes) {
        graph g;
        if (after_clashes == verdict_left::fails && !enough()) {
            // No cell is crowded: the end cells as ferrow's phases linked
            // them serve, and there is no five-end problem.
            graph_from_slots(records, taken, slots, keys, g);
        } else {
            for (problem& p : crowd_problems(records, taken, g, limit + 1 - out.problems.size()))
                if (!enough())
                    out.problems.push_back(std::move(p));
        }
        // The parts' arrays are carved from the blocks left in the pool;
        // when they are too small to come from the pool, the blocks would
        // only stay resident.
        if (g.nodes() * sizeof(std::uint32_t) < memory::large)
            memory::trim();
        if (!enough() && (after_clashes == verdict_left::fails || check_left(records, taken) != verdict_left::passes)) {
            parts left(records, g, taken);
            while (!enough()) {
                auto p = left.next();
                if (!p)
                    break;
                out.problems.push_back(std::move(*p));
            }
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

whole_instance read_whole(std::streambuf& in, bool places_later, std::optional<std::size_t> stop_past) {
    whole_instance w;
    // Whether the records read so far hold more rule-1 culprits than
    // `stop_past`: the run would end at the next one.
    const auto past = [&] {
        if (!stop_past)
            return false;
        bool more = false;
        {
            buffer<std::uint8_t> taken;
            taken.assign(w.records.size(), 0);
            more = placement_problems(w.records, taken).size() > *stop_past;
        }
        // The count's blocks, kept in the pool, would stay resident beside
        // the records still to be read.
        memory::trim();
        return more;
    };
    try {
        reader read(in);
        if (auto f = read.read_header(w.head)) {
            w.result = read.outcome_of(std::move(*f));
            return w;
        }
        w.records.reserve(checking::announced(w.head), !places_later);
        record r;
        segment s;
        std::int64_t checkpoint = checking::first_checkpoint;
        for (std::int64_t i = 0; i < w.head.k; ++i) {
            if (i == max_records) {
                w.result = outcome{exit_system, false, "more than 2147483647 records"};
                return w;
            }
            if (auto f = read.read_record(i, r, s)) {
                w.stopped = past();
                if (!w.stopped)
                    w.result = read.outcome_of(std::move(*f));
                return w;
            }
            if (places_later)
                w.records.add(r, read.record_offset());
            else
                w.records.add(r, read.record_start(), read.record_offset());
            if (i + 1 == checkpoint && i + 1 < w.head.k) {
                if ((w.stopped = past()))
                    return w;
                checkpoint *= checking::checkpoint_growth;
            }
        }
    } catch (const std::bad_alloc&) {
        w.result = outcome{exit_system, false, "out of memory"};
    }
    return w;
}

}  // namespace ferrow::explain
