// ferrow-explain: running ferrow's own checking routine with a tracer that
// keeps what the deciding phase saw, and turning it into cells and records.
#include "explain.h"

#include "balance_witness.h"
#include "check.h"
#include "first_clash.h"
#include "forcing_chains.h"
#include "inner_owners.h"
#include "link_ends.h"

namespace ferrow::explain {

cell cell_of_end(const record_log& records, std::uint64_t e) {
    const segment s = locate(records.at(e / 2));
    return e % 2 == 0 ? cell{static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.col)}
                      : cell{static_cast<std::uint32_t>(s.far_row), static_cast<std::uint32_t>(s.far_col)};
}

std::optional<rule> rule_of(const answer& a) {
    static constexpr std::optional<rule> rules[] = {std::nullopt, rule::placement, rule::ends, rule::forced_ends,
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

// The records of the ends on cell `at`, in placement order (a record with
// both ends there twice). Time O(k).
crowd crowd_on(const record_log& records, cell at) {
    crowd c{at, {}};
    for (std::size_t e = 0; e < 2 * records.size(); ++e)
        if (cell_of_end(records, e) == at)
            c.ends.push_back(e / 2);
    return c;
}

// What ferrow-explain hears of a run (see trace.h): the records as read,
// the end behind each link, how each end was forced and the groups
// counted; and, when a rule objects, its witness, worked out while the
// phase's values are at hand.
class tracer {
public:
    explicit tracer(explanation& e) : e_(e) {}

    void header(const ferrow::header& h) {
        e_.rows = h.n;
        e_.cols = h.m;
    }
    void record(std::int64_t, const record& r, spot start) { e_.records.add(r, start); }
    void clash() { e_.why = first_clash(e_.records); }
    void link_end(node u, std::size_t slot, std::uint64_t end) { ends_.add(u, slot, end); }
    void crowded(const crowded_cell& c) { e_.why = crowd_on(e_.records, c.at); }
    void dropped(node w, std::size_t j, std::size_t last) { ends_.move(w, j, last); }
    void forced(node u, std::size_t i, node w) { forcings_.forced(u, i, w, ends_.slots()); }

    void blocked(const forced_clash& c) {
        const record_log& records = e_.records;
        const inner_owners owners(records);
        blocked_end b{ends_.cell_of(records, c.target), forcings_.to(c.front, ends_, records, owners),
                      blocked_end::inner_of{0}};
        b.forcing.steps.push_back({ends_.record(c.front, c.link), b.at});
        if (forcings_.was_forced(c.target))
            b.holder = forcings_.to(c.target, ends_, records, owners);
        else
            b.holder = blocked_end::inner_of{owners.of(b.at).value_or(0)};
        e_.why = std::move(b);
    }

    void group(const ferrow::group& g) {
        ++groups_;
        if (!fullest_ || g.entries - 2 * g.cells > fullest_->entries - 2 * fullest_->cells)
            fullest_ = g;
    }

    void unbalanced(const end_cells& cells, const ferrow::group& g) {
        e_.why = balance_witness(cells, g, ends_, e_.records);
    }

    // What the rules saw, when they all held.
    all_hold summary() const {
        all_hold yes{ends_.nodes(), forcings_.count(), groups_, std::nullopt};
        if (fullest_)
            yes.fullest = group_counts{ends_.cell_of(e_.records, fullest_->root), fullest_->cells, fullest_->entries};
        return yes;
    }

    // Every forced end, for the picture.
    std::vector<cell> forced_cells() const { return forcings_.forced_cells(ends_, e_.records); }

private:
    explanation& e_;
    link_ends ends_;
    forcing_chains forcings_;
    std::uint64_t groups_ = 0;
    std::optional<ferrow::group> fullest_;
};

}  // namespace

explanation explain(std::streambuf& in, bool picture) {
    explanation e;
    tracer t(e);
    e.result = solve(in, t);
    if (e.result.status != exit_verdict)
        return e;
    for (std::size_t i = 0; i < e.records.size(); ++i)
        if (!locate(e.records.at(i)).moves())
            e.notes.push_back(i);
    if (e.result.verdict)
        e.why = t.summary();
    if (picture)
        e.forced_cells = t.forced_cells();
    return e;
}

}  // namespace ferrow::explain
