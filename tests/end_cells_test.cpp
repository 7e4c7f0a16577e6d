// The end cells as the builder links them, against an adjacency built the
// plain way, with a map from each cell to the ends on it, on random small
// instances, their ends in any order or in order of their cells: on small
// grids, at the far corner of grids whose cell keys take 32 bits and 33
// (kept alone, or with their end numbers), and of the largest, where cell
// keys and end numbers no longer share 64 bits. Propagation over
// them, against the plain queue that keeps every node it forced; the
// group walk against a plain stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "balance.h"
#include "buffer.h"
#include "end_cells.h"
#include "placement.h"
#include "propagation.h"
#include "segment.h"
#include "trace.h"

namespace {

using point = std::pair<std::int64_t, std::int64_t>;  // row, column from 0

// Hears the end behind each link, as the explanation does.
struct slot_ends : ferrow::no_trace {
    std::vector<std::uint64_t> ends;
    std::vector<ferrow::node> nodes;
    void link_end(ferrow::node u, std::size_t slot, std::uint64_t e) {
        EXPECT_EQ(slot, ends.size());
        ends.push_back(e);
        nodes.push_back(u);
    }
};

struct instance {
    std::int64_t rows, cols;
    std::vector<ferrow::segment> segments;
};

// Adds s unless an inner cell of it is one of `inner`, which then takes
// them; returns whether it did.
bool add_apart(instance& in, std::set<point>& inner, const ferrow::segment& s) {
    std::vector<point> cells;
    for (std::int64_t t = 1; t <= s.inner; ++t)
        cells.push_back({s.row + t * s.dr, s.col + t * s.dc});
    if (std::any_of(cells.begin(), cells.end(), [&](const point& p) { return inner.count(p) > 0; }))
        return false;
    inner.insert(cells.begin(), cells.end());
    in.segments.push_back(s);
    return true;
}

// Segments of length 1 to 4 whose inner cells are apart, at (row0, col0)
// on a grid of rows x cols.
instance make(std::mt19937_64& rng, std::int64_t side, std::int64_t rows, std::int64_t cols) {
    const auto pick = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng); };
    instance in{rows, cols, {}};
    std::set<point> inner;
    const std::int64_t count = pick(0, 12);
    for (std::int64_t i = 0; i < count; ++i) {
        const char dir = "DURL"[pick(0, 3)];
        const std::int64_t len = pick(1, 4);
        ferrow::record r{static_cast<std::int32_t>(rows - side + pick(1, side)),
                         static_cast<std::int32_t>(cols - side + pick(1, side)), static_cast<std::int32_t>(len), dir};
        const ferrow::segment s = ferrow::locate(r);
        if (s.far_row < rows - side || s.far_row >= rows || s.far_col < cols - side || s.far_col >= cols)
            continue;
        if (!add_apart(in, inner, s))
            continue;
    }
    return in;
}

// Segments whose ends come in order of their cells, at (row0, col0) on a
// grid of rows x cols: each starts at or after the last one's far end and
// goes right or down, or stays on its cell, so that many ends may share
// one.
instance make_in_order(std::mt19937_64& rng, std::int64_t side, std::int64_t rows, std::int64_t cols) {
    const auto pick = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng); };
    instance in{rows, cols, {}};
    std::set<point> inner;
    std::int64_t at = 0;  // the cursor, counted row by row within the corner
    const std::int64_t count = pick(0, 12);
    for (std::int64_t i = 0; i < count && at < side * side; ++i) {
        at += pick(0, 1);
        if (at >= side * side)
            break;
        // One that stays has no inner cell: longer, it would meet itself.
        const char dir = "RDQ"[pick(0, 2)];
        ferrow::record r{static_cast<std::int32_t>(rows - side + at / side + 1),
                         static_cast<std::int32_t>(cols - side + at % side + 1),
                         static_cast<std::int32_t>(pick(1, dir == 'Q' ? 2 : 4)), dir};
        const ferrow::segment s = ferrow::locate(r);
        if (s.far_row >= rows || s.far_col >= cols)
            continue;
        if (!add_apart(in, inner, s))
            continue;
        at = (s.far_row - (rows - side)) * side + s.far_col - (cols - side);
    }
    return in;
}

point end_of(const ferrow::segment& s, std::size_t e) {
    return e % 2 == 0 ? point{s.row, s.col} : point{s.far_row, s.far_col};
}

// The end cells as they read back: crowded, or each node with its mark
// and its links.
struct read_back {
    std::optional<ferrow::crowded_cell> crowded;
    std::vector<std::pair<ferrow::node, bool>> nodes;
    std::vector<ferrow::node> links;
    bool operator==(const read_back& o) const {
        const auto same_crowded = crowded.has_value() == o.crowded.has_value() &&
                                  (!crowded || (crowded->at == o.crowded->at && crowded->ends == o.crowded->ends));
        return same_crowded && nodes == o.nodes && links == o.links;
    }
};

read_back read(const std::variant<ferrow::end_cells, ferrow::crowded_cell>& built) {
    read_back out;
    if (const auto* c = std::get_if<ferrow::crowded_cell>(&built)) {
        out.crowded = *c;
        return out;
    }
    const auto& cells = std::get<ferrow::end_cells>(built);
    for (const ferrow::node u : cells.nodes()) {
        out.nodes.push_back({u, cells.occupied(u)});
        for (const ferrow::node w : cells.links(u))
            out.links.push_back(w);
    }
    return out;
}

void compare(const instance& in) {
    const ferrow::cell_keys keys(static_cast<std::uint64_t>(in.rows), static_cast<std::uint64_t>(in.cols));
    ferrow::placement place(keys);
    const auto builder = [&] {
        ferrow::end_builder b(keys, static_cast<std::int64_t>(in.segments.size()));
        for (const ferrow::segment& s : in.segments)
            b.add(s);
        return b;
    };
    std::set<point> inner;
    for (const ferrow::segment& s : in.segments) {
        place.add(s);
        for (std::int64_t t = 1; t <= s.inner; ++t)
            inner.insert({s.row + t * s.dr, s.col + t * s.dc});
    }
    place.sort();
    ASSERT_TRUE(place.apart());
    slot_ends heard;
    auto built = builder().build(place, heard);

    // Unheard, from enough ends on, the builder takes two threads: the
    // same end cells on either side of where it starts to.
    const read_back one = read(built);
    const std::size_t all = 2 * in.segments.size();
    for (const std::size_t from : {std::size_t{0}, std::size_t{1}, all - 1, all, all + 1}) {
        ferrow::no_trace none;
        EXPECT_EQ(read(builder().build(place, none, from)), one) << "two threads from " << from << " ends";
    }

    // The plain way: the ends on each cell in end order; cells in row order.
    std::map<point, std::vector<std::size_t>> on;
    for (std::size_t e = 0; e < 2 * in.segments.size(); ++e)
        on[end_of(in.segments[e / 2], e)].push_back(e);
    for (const auto& [p, ends] : on)
        if (ends.size() > ferrow::max_ends) {
            const auto* c = std::get_if<ferrow::crowded_cell>(&built);
            ASSERT_NE(c, nullptr) << "a cell carries " << ends.size() << " ends";
            EXPECT_EQ(c->at, (ferrow::cell{static_cast<std::uint32_t>(p.first), static_cast<std::uint32_t>(p.second)}));
            EXPECT_EQ(c->ends, ends.size());
            return;
        }
    const auto* cells = std::get_if<ferrow::end_cells>(&built);
    ASSERT_NE(cells, nullptr) << "no cell carries more than " << ferrow::max_ends << " ends";
    std::map<std::size_t, ferrow::node> node_of_end;
    std::vector<ferrow::node> nodes;
    ferrow::node next = 0;
    for (const auto& [p, ends] : on) {
        nodes.push_back(next);
        for (const std::size_t e : ends)
            node_of_end[e] = next;
        next += static_cast<ferrow::node>(ends.size());
    }
    EXPECT_EQ(cells->node_bound(), 2 * in.segments.size());
    std::vector<ferrow::node> got_nodes;
    for (const ferrow::node u : cells->nodes())
        got_nodes.push_back(u);
    EXPECT_EQ(got_nodes, nodes);
    std::size_t i = 0;
    std::size_t slot = 0;
    for (const auto& [p, ends] : on) {
        const ferrow::node u = nodes[i++];
        EXPECT_EQ(cells->occupied(u), inner.count(p) > 0) << "(" << p.first << "," << p.second << ")";
        std::vector<ferrow::node> want;
        for (const std::size_t e : ends) {
            want.push_back(node_of_end[e ^ 1]);
            EXPECT_EQ(heard.ends[slot], e) << "slot " << slot;
            EXPECT_EQ(heard.nodes[slot], u) << "slot " << slot;
            ++slot;
        }
        const auto links = cells->links(u);
        EXPECT_EQ(std::vector<ferrow::node>(links.begin(), links.end()), want) << "node " << u;
    }
}

TEST(end_cells, links_match_a_map_built_adjacency) {
    std::mt19937_64 rng(20261215);
    const std::int64_t largest = 2147483647;
    // Rows and columns of the grids, 0 for the small grid of the corner's
    // side: cell keys of 32 bits are the widest kept alone, their top bit
    // set at the far corner; 33 bits take the end number beside them; the
    // largest grid takes the wide entries.
    const std::pair<std::int64_t, std::int64_t> grids[] = {{0, 0}, {1 << 16, 1 << 16}, {1 << 17, 1 << 16}, {largest, largest}};
    int crowded_in_order = 0;
    for (int i = 0; i < 32000; ++i) {
        // Small corners crowd the ends.
        const std::int64_t side = i % 3 == 0 ? 2 : 4;
        const auto [rows, cols] = grids[i % 4];
        const bool in_order = i / 4 % 2 == 1;
        const instance in = (in_order ? make_in_order : make)(rng, side, rows > 0 ? rows : side, cols > 0 ? cols : side);
        if (in_order) {
            // The generator's promise: ends in order of their cells, and
            // now and then more than a cell takes.
            std::map<point, std::size_t> on;
            for (std::size_t e = 0; e < 2 * in.segments.size(); ++e) {
                ++on[end_of(in.segments[e / 2], e)];
                if (e > 0) {
                    ASSERT_LE(end_of(in.segments[(e - 1) / 2], e - 1), end_of(in.segments[e / 2], e));
                }
            }
            crowded_in_order += std::any_of(on.begin(), on.end(), [](const auto& c) { return c.second > ferrow::max_ends; });
        }
        compare(in);
        if (HasFailure()) {
            std::string shown;
            for (const ferrow::segment& s : in.segments)
                shown += " (" + std::to_string(s.row) + "," + std::to_string(s.col) + ")-(" + std::to_string(s.far_row) +
                         "," + std::to_string(s.far_col) + ")";
            FAIL() << "instance " << i << " on " << in.rows << " x " << in.cols << ":" << shown;
        }
    }
    EXPECT_GT(crowded_in_order, 100);
}

// Dropping a link moves the node's last link into its place and tells the
// tracer so.
TEST(end_cells, drop_moves_the_last_link_into_place) {
    struct moves : ferrow::no_trace {
        std::vector<std::pair<std::size_t, std::size_t>> seen;
        void dropped(ferrow::node, std::size_t j, std::size_t last) { seen.push_back({j, last}); }
    };
    // (1,1) joined to (1,2) twice and to (2,1) once: three links on (1,1).
    const ferrow::cell_keys keys(2, 2);
    ferrow::placement place(keys);
    ferrow::end_builder builder(keys, 3);
    for (const ferrow::record& r : {ferrow::record{1, 1, 2, 'R'}, ferrow::record{1, 1, 2, 'D'}, ferrow::record{1, 1, 2, 'R'}})
        builder.add(ferrow::locate(r));
    place.sort();
    ferrow::no_trace none;
    auto built = std::move(builder).build(place, none);
    auto& cells = std::get<ferrow::end_cells>(built);
    const ferrow::node a = 0, b = 3, c = 5;  // (1,1), (1,2), (2,1) by their first slots
    ASSERT_EQ(std::vector<ferrow::node>(cells.links(a).begin(), cells.links(a).end()), (std::vector<ferrow::node>{b, c, b}));
    moves heard;
    ferrow::drop(cells, a, b, heard);
    EXPECT_EQ(std::vector<ferrow::node>(cells.links(a).begin(), cells.links(a).end()), (std::vector<ferrow::node>{b, c}));
    EXPECT_EQ(heard.seen, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}}));
}

}  // namespace

// Chains of short segments along the rows, each end but the first of a row
// on an inner cell, as many ends as the builder takes two threads from and
// either side of it: unheard, the same end cells as heard. In order, their
// ends are linked where they lie; the last segment first, they are
// widened and sorted.
TEST(end_cells, two_threads_from_their_threshold_on) {
    const std::int64_t width = 1000;
    const std::size_t from = ferrow::linking::two_threads_from / 2;
    for (const bool backward : {false, true})
    for (const std::size_t segments : {from - 1, from, from + 1}) {
        const std::int64_t rows = static_cast<std::int64_t>(segments) / width + 1;
        const ferrow::cell_keys keys(static_cast<std::uint64_t>(rows), static_cast<std::uint64_t>(width + 2));
        ferrow::placement place(keys);
        const auto at = [&](std::size_t i) {
            if (backward)
                i = segments - 1 - i;
            return ferrow::locate(ferrow::record{static_cast<std::int32_t>(i / width + 1),
                                                 static_cast<std::int32_t>(i % width + 1), 2, 'R'});
        };
        const auto builder = [&] {
            ferrow::end_builder b(keys, static_cast<std::int64_t>(segments));
            for (std::size_t i = 0; i < segments; ++i)
                b.add(at(i));
            return b;
        };
        for (std::size_t i = 0; i < segments; ++i)
            place.add(at(i));
        place.sort();
        ASSERT_TRUE(place.apart());
        slot_ends heard;
        ferrow::no_trace none;
        const read_back one = read(builder().build(place, heard));
        EXPECT_EQ(read(builder().build(place, none)), one) << segments << " segments" << (backward ? ", backward" : "");
    }
}

// Every forced end and the clash, as a tracer hears them.
struct forcings : ferrow::no_trace {
    std::vector<std::tuple<ferrow::node, std::size_t, ferrow::node>> seen;
    void forced(ferrow::node u, std::size_t i, ferrow::node w) { seen.push_back({u, i, w}); }
    void blocked(const ferrow::forced_clash& c) { seen.push_back({c.front, c.link, ~c.target}); }
};

// The end cells of `segments` on a grid of rows x cols, whose inner cells
// are apart.
ferrow::end_cells built(std::int64_t rows, std::int64_t cols, const std::vector<ferrow::segment>& segments) {
    const ferrow::cell_keys keys(static_cast<std::uint64_t>(rows), static_cast<std::uint64_t>(cols));
    ferrow::placement place(keys);
    ferrow::end_builder b(keys, static_cast<std::int64_t>(segments.size()));
    for (const ferrow::segment& s : segments) {
        place.add(s);
        b.add(s);
    }
    place.sort();
    EXPECT_TRUE(place.apart());
    ferrow::no_trace none;
    return std::get<ferrow::end_cells>(std::move(b).build(place, none));
}

// Propagation forces in the order of the plain queue that keeps every node
// (force over a vector, seeded with the occupied nodes in row-major order),
// though its own queue lets go of the nodes done and wraps around: the same
// ends forced, in the same order, and the same clash.
TEST(propagation, forces_first_in_first_out_as_the_plain_queue) {
    const auto same_as_plain = [](std::int64_t rows, std::int64_t cols, const std::vector<ferrow::segment>& segments) {
        forcings plain, ring;
        ferrow::end_cells cells = built(rows, cols, segments);
        std::vector<ferrow::node> queue;
        for (const ferrow::node u : cells.nodes())
            if (cells.occupied(u))
                queue.push_back(u);
        const bool plain_clash = ferrow::force(cells, queue, plain).has_value();
        const bool ring_clash = std::holds_alternative<ferrow::forced_clash>(ferrow::propagate(built(rows, cols, segments), ring));
        EXPECT_EQ(ring_clash, plain_clash);
        EXPECT_EQ(ring.seen, plain.seen);
        return ring.seen.size();
    };
    // A comb: a spine along row 2 forced from its first cell, an inner cell,
    // and a tooth down from each other cell of it. The queue holds more
    // nodes at once the further the forcing goes, and wraps around before
    // it grows, again and again.
    for (const std::int64_t width : {3, 17, 40, 150}) {
        const std::int64_t teeth = 30, rows = teeth + 2;
        std::vector<ferrow::segment> comb{ferrow::locate(ferrow::record{1, 1, 3, 'D'})};
        for (std::int32_t c = 1; c <= width; ++c) {
            comb.push_back(ferrow::locate(ferrow::record{2, c, 2, 'R'}));
            for (std::int32_t r = 2; r <= teeth + 1 && c > 1; ++r)
                comb.push_back(ferrow::locate(ferrow::record{r, c, 2, 'D'}));
        }
        EXPECT_GT(same_as_plain(rows, width + 1, comb), static_cast<std::size_t>(width)) << "width " << width;
    }
    // Small instances, with clashes among them.
    std::mt19937_64 rng(20261218);
    for (int i = 0; i < 5000; ++i) {
        const instance in = make(rng, 4, 4, 4);
        if (HasFailure())
            return;
        std::map<point, int> ends;
        for (std::size_t e = 0; e < 2 * in.segments.size(); ++e)
            ++ends[end_of(in.segments[e / 2], e)];
        if (std::all_of(ends.begin(), ends.end(), [](const auto& p) { return p.second <= int{ferrow::max_ends}; }))
            same_as_plain(in.rows, in.cols, in.segments);
    }
}

// Links held as lists, for the group walk.
struct listed_links {
    std::vector<std::vector<ferrow::node>> out;
    std::span<const ferrow::node> links(ferrow::node u) const { return out[u]; }
};

// The group walk visits the nodes in the order of a plain stack that takes
// every node marked (each node's links pushed in order, the last taken
// first), though it keeps the next node out of its stack: on random graphs
// with links either way, and with links that only one end holds.
TEST(balance, walks_in_the_order_of_a_plain_stack) {
    std::mt19937_64 rng(20261218);
    for (int i = 0; i < 3000; ++i) {
        const auto pick = [&](std::size_t lo, std::size_t hi) { return std::uniform_int_distribution<std::size_t>(lo, hi)(rng); };
        listed_links g;
        g.out.resize(pick(1, 12));
        for (std::size_t e = pick(0, 3 * g.out.size()); e > 0; --e) {
            const auto u = static_cast<ferrow::node>(pick(0, g.out.size() - 1));
            const auto w = static_cast<ferrow::node>(pick(0, g.out.size() - 1));
            g.out[u].push_back(w);
            if (pick(0, 3) > 0)
                g.out[w].push_back(u);
        }
        std::vector<ferrow::node> want, got;
        std::vector<bool> plain_marks(g.out.size()), marks(g.out.size());
        std::vector<ferrow::node> stack;
        ferrow::buffer<ferrow::node> walk_stack;
        for (ferrow::node root = 0; root < g.out.size(); ++root) {
            if (!plain_marks[root]) {
                plain_marks[root] = true;
                stack.assign(1, root);
                while (!stack.empty()) {
                    const ferrow::node v = stack.back();
                    stack.pop_back();
                    want.push_back(v);
                    for (const ferrow::node w : g.out[v])
                        if (!plain_marks[w]) {
                            plain_marks[w] = true;
                            stack.push_back(w);
                        }
                }
            }
            const auto mark = [&](ferrow::node w) { return !marks[w] && (marks[w] = true); };
            ferrow::walk_group(g, root, walk_stack, mark, [&](ferrow::node v) { got.push_back(v); });
        }
        ASSERT_EQ(got, want) << "graph " << i;
    }
}
