// ferrow-explain: asking each phase why it objected, and turning its answer
// into cells and records.
#include "explain.h"

#include <algorithm>
#include <cstdio>

#include "balance.h"
#include "placement.h"

namespace ferrow::explain {

rule_name name_of(rule r) {
    static constexpr rule_name names[] = {{1, "placement"}, {2, "ends"}, {2, "forced ends"}, {3, "balance"}};
    return names[static_cast<int>(r)];
}

std::vector<ended> ends_of(const crowd& c) {
    // The ends come in input order, so a record's two ends are neighbours.
    std::vector<ended> out;
    for (const std::size_t r : c.ends)
        if (!out.empty() && out.back().record == r)
            out.back().both = true;
        else
            out.push_back({r, false});
    return out;
}

std::string escaped(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

std::optional<fault> fault_of(const outcome& o) {
    // "line L, column C: [record R: ]ITEM: expected WHAT, found FOUND"; WHAT
    // is the reader's own words and never holds ", found ".
    if (o.status != exit_input)
        return std::nullopt;
    fault f;
    const std::string& m = o.message;
    int used = 0;
    long long line = 0, column = 0, record = 0;
    if (std::sscanf(m.c_str(), "line %lld, column %lld: %n", &line, &column, &used) != 2 || used == 0)
        return std::nullopt;
    std::size_t at = static_cast<std::size_t>(used);
    used = 0;
    if (std::sscanf(m.c_str() + at, "record %lld: %n", &record, &used) == 1 && used > 0)
        at += static_cast<std::size_t>(used);
    const std::size_t item_end = m.find(": expected ", at);
    const std::size_t found_at = m.find(", found ", item_end == std::string::npos ? at : item_end);
    if (item_end == std::string::npos || found_at == std::string::npos)
        return std::nullopt;
    f.line = line;
    f.column = column;
    f.record = record;
    f.item = m.substr(at, item_end - at);
    const std::size_t expected_at = item_end + sizeof ": expected " - 1;
    f.expected = m.substr(expected_at, found_at - expected_at);
    f.found = m.substr(found_at + sizeof ", found " - 1);
    return f;
}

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

struct named_records {
    std::vector<std::size_t> out;

    void operator()(const all_hold&) {}
    void operator()(const clash& c) { out = {c.earlier, c.later}; }
    void operator()(const crowd& c) { out = c.ends; }
    void operator()(const blocked_end& b) {
        add(b.forcing);
        if (const auto* held = std::get_if<chain>(&b.holder))
            add(*held);
        else
            out.push_back(std::get<blocked_end::inner_of>(b.holder).record);
    }
    void operator()(const imbalance& b) { out = b.records; }
    void add(const chain& c) {
        out.push_back(c.inner_of);
        for (const chain::step& s : c.steps)
            out.push_back(s.record);
    }
};

struct record_deciding {
    std::optional<std::size_t> operator()(const all_hold&) const { return std::nullopt; }
    std::optional<std::size_t> operator()(const clash& c) const { return c.later; }
    std::optional<std::size_t> operator()(const crowd& c) const { return c.ends.back(); }
    std::optional<std::size_t> operator()(const blocked_end& b) const { return b.forcing.steps[b.forcing.steps.size() - 1].record; }
    std::optional<std::size_t> operator()(const imbalance& b) const {
        return *std::max_element(b.records.begin(), b.records.end());
    }
};

}  // namespace

std::vector<std::size_t> records_named(const answer& a) {
    named_records n;
    std::visit(n, a);
    std::sort(n.out.begin(), n.out.end());
    n.out.erase(std::unique(n.out.begin(), n.out.end()), n.out.end());
    return n.out;
}

std::optional<std::size_t> deciding_record(const answer& a) { return std::visit(record_deciding{}, a); }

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
    for (std::size_t i = 0; i < why.records.size(); ++i) {
        const char dir = why.records.at(i).dir;
        if (locate(why.records.at(i)).moves())
            continue;
        const bool other_case = dir == 'd' || dir == 'u' || dir == 'r' || dir == 'l';
        e.notes.push_back({other_case ? note::kind::other_case
                           : dir >= '0' && dir <= '9' ? note::kind::digit
                                                      : note::kind::stays,
                           i, {why.records.line(i), why.records.column(i)}});
    }
    if (why.text_after && why.records.size() > 0)
        e.notes.push_back({note::kind::more_input, why.records.size() - 1, *why.text_after});
    if (picture)
        e.forced_cells = forced_cells_of(why);
    e.why = answer_of(why);
    e.records = std::move(why.records);
    return e;
}

}  // namespace ferrow::explain
