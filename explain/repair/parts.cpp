// ferrow-explain: --all's forcing and balance, part by part.
#include "parts.h"

#include <algorithm>

#include "balance.h"
#include "balance_witness.h"
#include "forcing_chains.h"
#include "placement.h"
#include "repair.h"

namespace ferrow::explain::greedy {

// ---- The links of the parts ----

part_links::part_links(const graph& g, const buffer<std::uint8_t>& out) : g_(g), out_(out) {
    static_assert(max_ends * 3 <= 16, "a node's links fit its 16 bits");
    const std::size_t n = g.nodes();
    // Carved from the pool's blocks, which the end cells' building touched.
    part_ = carved<std::uint32_t>(n);
    count_ = carved<std::uint8_t>(n);
    links_ = carved<std::uint16_t>(n);
    part_.assign(n, none);
    // Written for a part's nodes as it is gathered.
    count_.resize(n);
    links_.resize(n);
}

void part_links::remove(node v, std::size_t r) {
    std::uint8_t kept = 0;
    for (std::uint8_t i = 0; i < count_[v]; ++i)
        if (record(v, i) != r) {
            set_place(v, kept, place(v, i));
            ++kept;
        }
    count_[v] = kept;
}

void part_links::gather(node u, std::uint32_t id, buffer<node>& nodes) {
    // Breadth first, the nodes found serving as the queue: a stack would
    // cost as much again on a large part. Each node is given its links of
    // the records kept, in placement order, before the walk goes on along
    // them.
    nodes.clear();
    nodes.push_back(u);
    part_[u] = id;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const node v = nodes[i];
        std::uint8_t c = 0;
        links_[v] = 0;
        const std::uint32_t from = g_.first(v), to = g_.first(v + 1);
        for (std::uint32_t s = from; s < to; ++s)
            if (!out_[g_.record[s]])
                set_place(v, c++, s - from);
        count_[v] = c;
        for (const node w : links(v))
            if (part_[w] != id) {
                part_[w] = id;
                nodes.push_back(w);
            }
    }
    // A part of most of the nodes is read off part_ in order, in one scan
    // instead of a sort.
    if (nodes.size() > g_.nodes() / 16) {
        nodes.clear();
        for (std::size_t v = 0; v < g_.nodes(); ++v)
            if (part_[v] == id)
                nodes.push_back(static_cast<node>(v));
    } else {
        std::sort(nodes.begin(), nodes.end());
    }
}

node part_links::node_at(cell c) const { return static_cast<node>(g_.first_at(g_.keys.row_major(c))); }

void part_links::on_inner_cells(std::size_t r, const segment& s, std::vector<node>& out) const {
    const line_run run = inner_line(s);
    if (run.across) {
        const std::uint64_t lo = g_.keys.row_major({run.line, run.lo}), hi = g_.keys.row_major({run.line, run.hi});
        for (std::size_t v = g_.first_at(lo); v < g_.nodes() && g_.keys.row_major(g_.cell_of(v)) <= hi; ++v)
            out.push_back(static_cast<node>(v));
        return;
    }
    // A kept record's inner cells are no other kept record's: the nodes on
    // them are those it owns.
    auto it = std::lower_bound(g_.down_owned.begin(), g_.down_owned.end(), std::uint64_t{r} << 32);
    for (; it != g_.down_owned.end() && *it >> 32 == r; ++it)
        out.push_back(static_cast<node>(*it));
}

// ---- The check of one part ----

// The forcings of the part, as chain_to walks them (forcing_chains.h).
struct part_check::forcings {
    const part_check& c;
    node by(node v) const { return c.by_[v]; }
    // A forcing node's links stay as they were when it forced: only a node
    // forced loses a link, before it forces in its turn.
    std::size_t record(node v) const { return c.links_.record(c.by_[v], c.by_link_[v]); }
    cell cell_of(node v) const { return c.links_.cell_of(v); }
    std::size_t inner_of(node v) const { return c.links_.owner(v); }
};

// The state of the bicycle search (balance_witness.h): the marks, each
// node marked noted to be cleared after, and the search tree in by_ and
// by_record_ (by_ is forcing's, free once forcing is done).
struct part_check::search {
    part_check& c;
    std::uint8_t mark(node v) const { return c.mark_[v]; }
    void set_mark(node v, std::uint8_t m) {
        if (c.mark_[v] == bicycling::unseen)
            c.touched_.push_back(v);
        c.mark_[v] = m;
    }
    node& parent(node v) { return c.by_[v]; }
    std::uint32_t& by(node v) { return c.by_record_[v]; }
    buffer<node>& stack() { return c.stack_; }
    std::vector<node>& order() { return reached; }

    std::vector<node> reached;
};

part_check::part_check(part_links& links, bool walk) : links_(links), walk_(walk) {
    const std::size_t n = links.nodes();
    mark_ = carved<std::uint8_t>(n);
    occupied_ = carved<std::uint8_t>(n);
    by_ = carved<std::uint32_t>(n);
    by_record_ = carved<std::uint32_t>(n);
    by_link_ = carved<std::uint8_t>(n);
    mark_.assign(n, 0);  // clear between searches
    // Each of these is written for a part's nodes before it is read.
    occupied_.resize(n);
    by_.resize(n);
    by_record_.resize(n);
    by_link_.resize(n);
    // A part's queue and stack hold at most every node: room made once,
    // not grown by doubling.
    queue_.reserve(n);
    stack_.reserve(n);
}

bool part_check::seed(std::span<const node> nodes) {
    queue_.clear();
    for (const node v : nodes) {
        occupied_[v] = links_.occupied_at_first(v);
        by_[v] = none;
        if (occupied_[v])
            queue_.push_back(v);
    }
    return !queue_.empty();
}

std::optional<objection> part_check::run(std::span<const node> nodes) {
    // The tracer of forcing keeps who forced whom, by which of its links.
    struct tracer : no_trace {
        part_check& c;
        explicit tracer(part_check& check) : c(check) {}
        void forced(node u, std::size_t i, node w) {
            c.by_[w] = u;
            c.by_link_[w] = static_cast<std::uint8_t>(i);
        }
    } heard(*this);
    if (const std::optional<forced_clash> clash = force(*this, queue_, heard)) {
        // The queue's block, done with, goes back to the pool for the
        // witness's chains instead of their touching as many pages anew;
        // the next part's queue grows again from the pool.
        queue_ = buffer<node>();
        const climbed from = climb(clash->front, [this](node v) { return by_[v]; });
        return objection{true, std::uint64_t{from.steps} << 32 | from.root, clash->front,
                         blocked_at(*clash, links_.record(clash->front, clash->link), forcings{*this})};
    }
    const auto mark = [this](node w) {
        if (mark_[w])
            return false;
        mark_[w] = 1;
        return true;
    };
    no_trace quiet;
    const std::optional<group> objecting = first_unbalanced(links_, nodes, stack_, mark, quiet);
    for (const node v : nodes)
        mark_[v] = 0;
    if (!objecting)
        return std::nullopt;
    return objection{false, objecting->root, objecting->root, bicycle(*objecting, nodes)};
}

imbalance part_check::bicycle(const group& g, std::span<const node> earlier) {
    touched_.clear();
    search s{*this, {}};
    imbalance out = explain::bicycle(links_, g, earlier, s, walk_);
    for (const node v : touched_)
        mark_[v] = bicycling::unseen;
    return out;
}

bool part_check::joined(node a, node b, buffer<node>& cut) {
    std::vector<node> sides[2] = {{a}, {b}};
    std::size_t next[2] = {0, 0};
    mark_[a] = 1;
    mark_[b] = 2;
    std::optional<bool> met;
    for (int turn = 0; !met; turn ^= 1) {
        std::vector<node>& side = sides[turn];
        if (next[turn] == side.size()) {
            met = false;
            cut.clear();
            for (const node v : side)
                cut.push_back(v);
            break;
        }
        const node v = side[next[turn]++];
        for (const node w : links_.links(v)) {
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
        for (const node v : side)
            mark_[v] = 0;
    return *met;
}

// ---- The queue of problems ----

void problem_queue::file(std::uint32_t id, objection o) {
    const std::uint32_t ticket = next_ticket_++;
    if (latest_.size() <= id)
        latest_.resize(id + 1, none);
    latest_[id] = ticket;
    witnesses_.emplace(ticket, std::move(o.why));
    (o.clash ? clashes_ : unbalanced_).push({o.order, o.at, id, ticket});
}

void problem_queue::withdraw(std::uint32_t id) {
    if (id < latest_.size())
        latest_[id] = none;
}

std::optional<answer> problem_queue::next(const part_links& links) {
    for (heap* filed : {&clashes_, &unbalanced_}) {
        while (!filed->empty()) {
            const entry top = filed->top();
            filed->pop();
            auto found = witnesses_.find(top.ticket);
            answer why = std::move(found->second);
            witnesses_.erase(found);
            if (links.part_of(top.at) != top.part || latest_[top.part] != top.ticket)
                continue;  // the part has changed since
            return why;
        }
    }
    return std::nullopt;
}

// ---- The parts ----

parts::parts(const record_log& records, const graph& g, buffer<std::uint8_t>& out, bool walk)
    : records_(records), out_(out), links_(g, out), check_(links_, walk) {
    // A part holds at most every node: room made once.
    nodes_.reserve(g.nodes());
    for (std::size_t u = 0; u < g.nodes(); ++u)
        if (links_.part_of(static_cast<node>(u)) == none)
            check(static_cast<node>(u));
}

std::optional<problem> parts::next() {
    std::optional<answer> why = queue_.next(links_);
    if (!why)
        return std::nullopt;
    const std::size_t culprit = culprit_of(*why);
    take_out(culprit);
    return problem{std::move(*why), culprit};
}

// Gathers the part of u under a new number.
std::uint32_t parts::gather(node u) {
    const auto id = static_cast<std::uint32_t>(info_.size());
    info_.push_back({});
    links_.gather(u, id, nodes_);
    return id;
}

// Checks the part of u and files its first objection, if any.
void parts::check(node u) { run(gather(u)); }

// Forcing, then balance, on the part gathered as `id`; a part without an
// occupied cell is kept as its counts.
void parts::run(std::uint32_t id) {
    if (check_.seed(nodes_)) {
        if (std::optional<objection> o = check_.run(nodes_))
            queue_.file(id, std::move(*o));
        return;
    }
    std::int64_t entries = 0;
    for (const node v : nodes_)
        entries += static_cast<std::int64_t>(links_.links(v).size());
    part_info& p = info_[id];
    p.plain = true;
    p.cells = static_cast<std::int64_t>(nodes_.size());
    p.records = entries / 2;
    p.root = nodes_[0];
    refile(id);
}

// Files a part without an occupied cell when it holds more records than
// cells; its one group is the part, from its root, and no group precedes
// it.
void parts::refile(std::uint32_t id) {
    const part_info p = info_[id];
    queue_.withdraw(id);
    if (p.cells < p.records)
        queue_.file(id, {false, p.root, p.root, check_.bicycle(group{p.root, p.cells, 2 * p.records}, {})});
}

// Takes record r, whose ends lie on a and b, out of a part without an
// occupied cell: the part stays whole, or the side cut off is gathered
// anew (both sides, when the root went with it).
void parts::take_out_of_plain(std::size_t r, node a, node b) {
    const std::uint32_t id = links_.part_of(a);
    queue_.withdraw(id);
    links_.remove(a, r);
    if (b != a)
        links_.remove(b, r);
    if (a == b || check_.joined(a, b, nodes_)) {
        --info_[id].records;
        refile(id);
    } else if (std::find(nodes_.begin(), nodes_.end(), info_[id].root) != nodes_.end()) {
        check(a);
        check(b);
    } else {
        std::int64_t entries = 0;
        for (const node v : nodes_)
            entries += static_cast<std::int64_t>(links_.links(v).size());
        info_[id].cells -= static_cast<std::int64_t>(nodes_.size());
        info_[id].records -= entries / 2 + 1;
        check(nodes_[0]);
        refile(id);
    }
}

// Takes record r out and checks again what it touched: the part of its
// two ends, and the parts of the end cells on its inner cells, which are
// occupied no more.
void parts::take_out(std::size_t r) {
    out_[r] = 1;
    std::vector<node> touched;
    const segment s = locate(records_.at(r));
    const node a = links_.node_at(start_of(s)), b = links_.node_at(far_of(s));
    if (info_[links_.part_of(a)].plain) {
        take_out_of_plain(r, a, b);
    } else {
        touched.push_back(a);
        touched.push_back(b);
    }
    if (s.inner > 0)
        links_.on_inner_cells(r, s, touched);
    const auto fresh = static_cast<std::uint32_t>(info_.size());
    for (const node u : touched)
        if (links_.part_of(u) < fresh)
            check(u);
}

}  // namespace ferrow::explain::greedy
