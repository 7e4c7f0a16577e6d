// The model checker over a dense grid. Reads the instance and runs the
// three phases in order, each ending the run at its first objection:
// segment placement, forced-end propagation, component balance.
//
// Time O(n*m + k + total inner cells); memory O(n*m + k).
#include <deque>
#include <new>
#include <utility>

#include "instance.h"
#include "model.h"

namespace model {

using namespace ferrow;

namespace {

constexpr std::size_t max_links = 5;

// Marks the inner cells of s occupied and links its two end cells.
// Objects (false) at the first inner cell that is occupied already.
bool place(grid& g, const segment& s) {
    for (std::int64_t t = 1; t <= s.inner; ++t) {
        node& c = g[static_cast<std::size_t>(s.row + t * s.dr)]
                   [static_cast<std::size_t>(s.col + t * s.dc)];
        if (c.occupied)
            return false;
        c.occupied = true;
    }
    node& a = g[static_cast<std::size_t>(s.row)][static_cast<std::size_t>(s.col)];
    node& b = g[static_cast<std::size_t>(s.far_row)][static_cast<std::size_t>(s.far_col)];
    a.adj.push_back(&b);
    b.adj.push_back(&a);
    return true;
}

// Forced-end propagation: every occupied cell that carries segment ends
// forces their other ends, in first-in, first-out order; a forced end loses
// its link back to the forcing cell. Objects on a cell with more than five
// links or on a forced end that is occupied already.
// Time and memory O(n*m + links).
bool propagate(grid& g) {
    std::deque<node*> queue;
    for (auto& row : g)
        for (node& c : row) {
            if (c.occupied && !c.adj.empty())
                queue.push_back(&c);
            if (c.adj.size() > max_links)
                return false;
        }
    while (!queue.empty()) {
        const node snap = *queue.front();
        queue.pop_front();
        for (node* w : snap.adj) {
            if (w->occupied)
                return false;
            w->occupied = true;
            queue.push_back(w);
            for (auto& e : w->adj)
                if (e->row == snap.row && e->col == snap.col) {
                    e = w->adj.back();
                    w->adj.pop_back();
                    break;
                }
        }
    }
    return true;
}

// Counts the cells reachable from u through unvisited cells along the stored
// links, and the link entries of those cells, marking them visited. Uses an
// explicit stack, so a group of any length costs no call depth.
// Time O(cells + links of the group); memory O(cells of the group).
std::pair<std::int64_t, std::int64_t> dfs(node& u) {
    if (u.visited)
        return {0, 0};
    std::int64_t cells = 0, links = 0;
    std::vector<node*> stack{&u};
    u.visited = true;
    while (!stack.empty()) {
        node* v = stack.back();
        stack.pop_back();
        ++cells;
        links += static_cast<std::int64_t>(v->adj.size());
        for (node* w : v->adj)
            if (!w->visited) {
                w->visited = true;
                stack.push_back(w);
            }
    }
    return {cells, links};
}

// Component balance: every group, collected from root cells in row-major
// order, needs at least half as many cells as link entries.
bool balance(grid& g) {
    for (auto& row : g)
        for (node& c : row)
            if (!c.visited) {
                const auto [cells, links] = dfs(c);
                if (cells < links / 2)
                    return false;
            }
    return true;
}

outcome check(std::streambuf& in) {
    instance_reader reader(in);
    header h;
    if (auto f = reader.read_header(h))
        return {f->status, false, f->message};
    if (h.n * h.m > max_cells || h.m > max_cells)
        return {exit_system, false,
                "a grid of " + std::to_string(h.n) + " rows and " +
                    std::to_string(h.m) + " columns is too large to hold"};
    grid g = build_grid(static_cast<std::int32_t>(h.n), static_cast<std::int32_t>(h.m));
    segment s;
    for (std::int64_t i = 0; i < h.k; ++i) {
        if (auto f = reader.read_segment(i, s))
            return {f->status, false, f->message};
        if (!place(g, s))
            return {};
    }
    return {exit_verdict, propagate(g) && balance(g), {}};
}

}  // namespace

grid build_grid(std::int32_t n, std::int32_t m) {
    grid g(static_cast<std::size_t>(n), std::vector<node>(static_cast<std::size_t>(m)));
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < m; ++j) {
            g[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].row = i;
            g[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].col = j;
        }
    return g;
}

outcome solve(std::streambuf& in) {
    try {
        return check(in);
    } catch (const std::bad_alloc&) {
        return {exit_system, false, "out of memory"};
    }
}

}  // namespace model
