// ferrow-explain: asking each phase why it objected, and turning its answer
// into cells and records.
#include "explain.h"

#include "balance.h"
#include "placement.h"

namespace ferrow::explain {

cell cell_of_end(const record_log& records, std::uint64_t e) {
    const segment s = locate(records.at(e / 2));
    return e % 2 == 0 ? cell{static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.col)}
                      : cell{static_cast<std::uint32_t>(s.far_row), static_cast<std::uint32_t>(s.far_col)};
}

namespace {

// The cell of node u: that of a segment end that lies on it.
cell cell_of_node(const record_log& records, const end_cells& cells, node u) {
    return cell_of_end(records, cells.end_at(u));
}

// The node that forced u, or forcing::none.
node forcer_of(const forcing& f, node u) { return f.forced_by.empty() ? forcing::none : f.forced_by[u]; }

// The record of u's first link to v: the one that forced v, when u did.
std::size_t forcing_record(const end_cells& cells, node u, node v) {
    const std::span<const node> links = cells.links(u);
    for (std::size_t i = 0; i < links.size(); ++i)
        if (links[i] == v)
            return cells.end_of(u, i) / 2;
    return 0;  // not reached: a forcing node keeps its links
}

// How node x came to be occupied, back to its seed: the steps are counted
// first, then filled from the last, walking back.
chain chain_to(const end_cells& cells, const forcing& f, const record_log& records, const inner_owners& owners,
               node x) {
    std::size_t steps = 0;
    node seed = x;
    for (; forcer_of(f, seed) != forcing::none; seed = forcer_of(f, seed))
        ++steps;
    chain c;
    c.seed = cell_of_node(records, cells, seed);
    c.inner_of = owners.of(c.seed).value_or(0);
    c.steps.resize(steps);
    for (node v = x; steps > 0; v = forcer_of(f, v))
        c.steps[--steps] = {forcing_record(cells, forcer_of(f, v), v), cell_of_node(records, cells, v)};
    return c;
}

}  // namespace

explanation explain(std::streambuf& in, bool picture) {
    evidence why;
    explanation e;
    e.result = check(in, &why);
    e.rows = why.rows;
    e.cols = why.cols;
    e.decided = why.decided;
    if (e.result.status != exit_verdict)
        return e;
    const record_log& records = why.records;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!locate(records.at(i)).moves())
            e.notes.push_back(i);

    if (e.decided == rule::placement) {
        const placement_clash c = first_clash(records);
        e.at = c.at;
        e.named = {c.earlier, c.later};
    } else if (e.decided == rule::ends) {
        e.at = why.crowded->at;
        e.named.assign(why.crowded->records.begin(), why.crowded->records.end());
    } else {
        const forcing& f = *why.forced;
        const end_cells& cells = e.decided == rule::forced ? f.cells : why.balanced->cells;
        const auto cell_at = [&](node u) { return cell_of_node(records, cells, u); };
        if (picture)
            for (const node u : cells.nodes())
                if (forcer_of(f, u) != forcing::none)
                    e.forced_cells.push_back(cell_at(u));
        if (e.decided == rule::forced) {
            const inner_owners owners(records);
            const forced_clash& c = *f.clash;
            e.forcing = chain_to(cells, f, records, owners, c.front);
            e.at = cell_at(c.target);
            e.forcing.steps.push_back({cells.end_of(c.front, c.link) / 2, e.at});
            if (forcer_of(f, c.target) != forcing::none)
                e.holder_chain = chain_to(cells, f, records, owners, c.target);
            else
                e.holder_inner_of = owners.of(e.at);
        } else {
            balance_test& b = *why.balanced;
            e.forced_ends = f.forced;
            e.groups = b.groups;
            for ([[maybe_unused]] const node u : b.cells.nodes())
                ++e.end_cells;
            if (b.fullest)
                e.fullest = group_counts{cell_at(b.fullest->root), b.fullest->cells, b.fullest->entries};
            if (b.unbalanced) {
                const group& g = *b.unbalanced;
                e.at = cell_at(g.root);
                e.group = {e.at, g.cells, g.entries};
                const bicycle w = witness(b.cells, g.root);
                for (const node u : w.nodes)
                    e.witness_cells.push_back(cell_at(u));
                e.witness_records.assign(w.records.begin(), w.records.end());
                e.whole_group = w.whole;
            }
        }
    }
    e.records = std::move(why.records);
    return e;
}

}  // namespace ferrow::explain
