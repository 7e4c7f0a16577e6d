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
// counted, and which rule objected. A witness is worked out once the run
// has let its arrays go, from what the tracer kept; only the balance
// witness needs the end cells, and is worked out while they are at hand.
class tracer {
public:
    explicit tracer(explanation& e) : e_(e) {}

    void header(const ferrow::header& h) {
        e_.rows = h.n;
        e_.cols = h.m;
    }
    void record(std::int64_t, const record& r, const reader& read) { e_.records.add(r, read.record_start()); }
    void clash() { objection_ = rule::placement; }
    void link_end(node u, std::size_t slot, std::uint64_t end) { ends_.add(u, slot, end); }
    void crowded(const crowded_cell& c) {
        objection_ = rule::ends;
        crowded_ = c.at;
    }
    void dropped(node w, std::size_t j, std::size_t last) { ends_.move(w, j, last); }
    void forced(node u, std::size_t i, node w) { forcings_.forced(u, i, w, ends_.slots()); }
    void blocked(const forced_clash& c) {
        objection_ = rule::forced_ends;
        blocked_ = c;
    }
    void group(const ferrow::group& g) {
        ++groups_;
        if (!fullest_ || g.entries - 2 * g.cells > fullest_->entries - 2 * fullest_->cells)
            fullest_ = g;
    }
    void unbalanced(const end_cells& cells, const ferrow::group& g) {
        objection_ = rule::balance;
        imbalance_ = balance_witness(cells, g, ends_, e_.records);
    }

    // The witness of the rule that objected, or what the rules saw when
    // they all held; the last the tracer is asked, as the balance witness
    // moves out.
    answer witness() && {
        switch (objection_.value_or(rule::balance)) {
        case rule::placement:
            return first_clash(e_.records);
        case rule::ends:
            return crowd_on(e_.records, crowded_);
        case rule::forced_ends:
            return blocked_on(blocked_);
        case rule::balance:
            break;
        }
        if (imbalance_)
            return std::move(*imbalance_);
        all_hold yes{ends_.nodes(), forcings_.count(), groups_, std::nullopt};
        if (fullest_)
            yes.fullest = group_counts{ends_.cell_of(e_.records, fullest_->root), fullest_->cells, fullest_->entries};
        return yes;
    }

    // Every forced end, for the picture.
    std::vector<cell> forced_cells() const { return forcings_.forced_cells(ends_, e_.records); }

private:
    // The forced end found occupied: how it was forced, and how it came to
    // be occupied before.
    blocked_end blocked_on(const forced_clash& c) const {
        const record_log& records = e_.records;
        const inner_owners owners(records);
        blocked_end b{ends_.cell_of(records, c.target), forcings_.to(c.front, ends_, records, owners),
                      blocked_end::inner_of{0}};
        b.forcing.steps.push_back({ends_.record(c.front, c.link), b.at});
        if (forcings_.was_forced(c.target))
            b.holder = forcings_.to(c.target, ends_, records, owners);
        else
            b.holder = blocked_end::inner_of{owners.of(b.at).value_or(0)};
        return b;
    }

    explanation& e_;
    link_ends ends_;
    forcing_chains forcings_;
    std::uint64_t groups_ = 0;
    std::optional<ferrow::group> fullest_;
    std::optional<rule> objection_;
    cell crowded_;
    forced_clash blocked_{};
    std::optional<imbalance> imbalance_;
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
    if (picture)
        e.forced_cells = t.forced_cells();
    e.why = std::move(t).witness();
    return e;
}

}  // namespace ferrow::explain
