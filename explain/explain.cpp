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

std::optional<rule> rule_of(const answer& a) {
    static constexpr std::optional<rule> rules[] = {std::nullopt, rule::placement, rule::ends, rule::forced,
                                                     rule::balance};
    return rules[a.index()];
}

namespace {

struct cell_of_witness {
    std::optional<cell> operator()(const all_hold&) const { return std::nullopt; }
    std::optional<cell> operator()(const imbalance& b) const { return b.group.first; }
    std::optional<cell> operator()(const auto& w) const { return w.at; }
};

}  // namespace

std::optional<cell> deciding_cell(const answer& a) { return std::visit(cell_of_witness{}, a); }

namespace {

// The end cells as the last phase that ran left them, once propagation ran.
const end_cells* last_end_cells(const evidence& why) {
    if (why.balanced)
        return &why.balanced->cells;
    return why.forced && why.decided == rule::forced ? &why.forced->cells : nullptr;
}

// The witness of the rule that decided, from the evidence of the run.
answer answer_of(evidence& why) {
    const record_log& records = why.records;
    if (why.decided == rule::placement) {
        const placement_clash c = first_clash(records);
        return clash{c.at, c.earlier, c.later};
    }
    if (why.decided == rule::ends)
        return crowd{why.crowded->at, {why.crowded->records.begin(), why.crowded->records.end()}};
    const end_cells* cells = last_end_cells(why);
    if (cells == nullptr)
        return all_hold{};
    const forcing& f = *why.forced;
    const auto cell_at = [&](node u) { return cell_of_node(records, *cells, u); };
    if (why.decided == rule::forced) {
        const inner_owners owners(records);
        const forced_clash& c = *f.clash;
        blocked_end b{cell_at(c.target), chain_to(*cells, f, records, owners, c.front), blocked_end::inner_of{0}};
        b.forcing.steps.push_back({cells->end_of(c.front, c.link) / 2, b.at});
        if (forcer_of(f, c.target) != forcing::none)
            b.holder = chain_to(*cells, f, records, owners, c.target);
        else
            b.holder = blocked_end::inner_of{owners.of(b.at).value_or(0)};
        return b;
    }
    balance_test& b = *why.balanced;
    if (!why.decided) {
        all_hold yes{0, f.forced, b.groups, std::nullopt};
        for ([[maybe_unused]] const node u : b.cells.nodes())
            ++yes.end_cells;
        if (b.fullest)
            yes.fullest = group_counts{cell_at(b.fullest->root), b.fullest->cells, b.fullest->entries};
        return yes;
    }
    const group& g = *b.unbalanced;
    imbalance w{{cell_at(g.root), g.cells, g.entries}, {}, {}, false};
    const bicycle found = witness(b.cells, g.root);
    for (const node u : found.nodes)
        w.cells.push_back(cell_at(u));
    w.records.assign(found.records.begin(), found.records.end());
    w.whole_group = found.whole;
    return w;
}

// Every forced end, for the picture.
std::vector<cell> forced_cells_of(const evidence& why) {
    std::vector<cell> forced;
    if (const end_cells* cells = last_end_cells(why))
        for (const node u : cells->nodes())
            if (forcer_of(*why.forced, u) != forcing::none)
                forced.push_back(cell_of_node(why.records, *cells, u));
    return forced;
}

}  // namespace

explanation explain(std::streambuf& in, bool picture) {
    evidence why;
    explanation e;
    e.result = check(in, &why);
    e.rows = why.rows;
    e.cols = why.cols;
    if (e.result.status != exit_verdict)
        return e;
    for (std::size_t i = 0; i < why.records.size(); ++i)
        if (!locate(why.records.at(i)).moves())
            e.notes.push_back(i);
    if (picture)
        e.forced_cells = forced_cells_of(why);
    e.why = answer_of(why);
    e.records = std::move(why.records);
    return e;
}

}  // namespace ferrow::explain
