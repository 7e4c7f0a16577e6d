// ferrow-explain: the end cells of the records --all keeps, read off ferrow's
// phases as they link them.
#include "kept_cells.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "check.h"
#include "owned_runs.h"
#include "radix_sort.h"

namespace ferrow::explain::greedy {

namespace {

// Which nodes of g are inner cells of a kept record: the runs across met
// with the nodes by rows, the runs down with the nodes by columns. Time
// O(k + n * b / 11) for n nodes and b key bits; memory 4 bytes a node, 16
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
        while (u < g.nodes() && keys.row_major(g.cell_of(u)) < keys.row_major({r.line, r.lo}))
            ++u;
        for (; u < g.nodes() && keys.row_major(g.cell_of(u)) <= keys.row_major({r.line, r.hi}); ++u)
            g.owner[u] = r.record;
    }
    buffer<std::uint32_t> by_col = carved<std::uint32_t>(g.nodes());  // the nodes in column-major order
    by_col.resize(g.nodes());
    // Each node's key by columns, read off its record once rather than at
    // every pass of the sort.
    buffer<std::uint64_t> cols = carved<std::uint64_t>(g.nodes());
    for (std::size_t v = 0; v < g.nodes(); ++v) {
        by_col[v] = static_cast<std::uint32_t>(v);
        cols.push_back(keys.col_major(g.cell_of(v)));
    }
    const auto col_key = [&cols](std::uint32_t v) { return cols[v]; };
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

}  // namespace

verdict_left check_left(const record_log& records, const buffer<std::uint8_t>& out, slot_trace& slots, cell_keys& keys) {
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
    keys = cell_keys(std::uint64_t{max_row} + 1, std::uint64_t{max_col} + 1);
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
        slots.room(2 * static_cast<std::size_t>(left));
        auto built = std::move(ends).build(place, slots);
        if (std::holds_alternative<crowded_cell>(built))
            return verdict_left::crowded;
        cells.emplace(std::get<end_cells>(std::move(built)));
    }
    no_trace quiet;
    return checking::propagate_and_balance(std::move(*cells), quiet).verdict ? verdict_left::passes : verdict_left::fails;
}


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
    g.records = &records;
    // Sized exactly: grown by doubling, they would each keep a whole block
    // of the pool that the parts' arrays are to be carved from.
    std::size_t nodes = 0;
    for (const std::uint64_t bits : t.heads)
        nodes += static_cast<std::size_t>(std::popcount(bits));
    g.count = nodes;
    g.group_first = carved<std::uint32_t>(nodes / graph::group + 1);
    g.past = carved<std::uint8_t>(nodes + 1);
    g.far = carved<std::uint64_t>(nodes / 64 + 1);
    g.far.assign(nodes / 64 + 1, 0);
    // Every kept record's two ends each add their node once, so the xor of
    // a record whose ends share a cell is 0, and its other end that node.
    g.ends_xor = carved<std::uint32_t>(records.size());
    g.ends_xor.assign(records.size(), 0);
    std::uint32_t v = 0;
    for (std::size_t p = 0; p < slots; ++p) {
        const std::uint32_t e = t.ends[p];
        if (t.head(p)) {
            v = static_cast<std::uint32_t>(g.past.size());
            g.add_first(static_cast<std::uint32_t>(p));
            g.far[v / 64] |= std::uint64_t{e % 2} << (v % 64);
        }
        const std::uint32_t r = record_of(e);
        t.ends[p] = r;
        g.ends_xor[r] ^= v;
    }
    g.add_first(static_cast<std::uint32_t>(slots));
    t.heads = buffer<std::uint64_t>();
    g.record = std::move(t.ends);
    own_nodes(records, out, g);
}

}  // namespace ferrow::explain::greedy
