// ferrow-explain: --all's forcing and balance, part by part: the links of
// the parts, the check of one part, the queue of the problems found, and
// the parts themselves, which take a culprit out and check again what it
// touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <queue>
#include <span>
#include <unordered_map>
#include <vector>

#include "buffer.h"
#include "explanation.h"
#include "kept_cells.h"
#include "problems.h"
#include "propagation.h"
#include "record_log.h"

namespace ferrow::explain::greedy {

// The links of the kept cells as each part holds them now: per node, the
// part it belongs to and its links, as places among its slots (3 bits
// each: a node has at most max_ends slots once the crowded cells are
// cleared). A view of links (links.h) with the record and the cell of
// each link.
class part_links {
public:
    part_links(const graph& g, const buffer<std::uint8_t>& out);

    // The nodes at the other end of the links v holds now.
    class range {
    public:
        range(const part_links& l, node v) : l_(&l), v_(v), size_(l.count_[v]) {}
        std::size_t size() const { return size_; }
        node operator[](std::size_t i) const { return l_->g_.other(l_->slot(v_, i), v_); }

        class iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = node;
            using difference_type = std::ptrdiff_t;
            using pointer = const node*;
            using reference = node;
            iterator(const range* r, std::size_t i) : r_(r), i_(i) {}
            node operator*() const { return (*r_)[i_]; }
            iterator& operator++() {
                ++i_;
                return *this;
            }
            iterator operator++(int) {
                iterator was = *this;
                ++i_;
                return was;
            }
            bool operator==(const iterator& o) const { return i_ == o.i_; }

        private:
            const range* r_;
            std::size_t i_;
        };
        iterator begin() const { return {this, 0}; }
        iterator end() const { return {this, size_}; }

    private:
        const part_links* l_;
        node v_;
        std::size_t size_;
    };

    range links(node v) const { return {*this, v}; }
    std::uint32_t record(node v, std::size_t i) const { return g_.record[slot(v, i)]; }
    cell cell_of(node v) const { return g_.cell_of(v); }
    // The kept record whose inner cell v is, or none (see graph::owner).
    std::uint32_t owner(node v) const { return g_.owner[v]; }
    bool occupied_at_first(node v) const { return g_.owner[v] != none && !out_[g_.owner[v]]; }

    // Moves v's last link into the place of its i-th: one link fewer.
    void replace_by_last(node v, std::size_t i) {
        set_place(v, i, place(v, count_[v] - 1u));
        --count_[v];
    }

    // Takes record r's links out of v's list, keeping the order of the
    // others.
    void remove(node v, std::size_t r);

    // The part v belongs to, none before it is gathered.
    std::uint32_t part_of(node v) const { return part_[v]; }

    // Gathers the part of u, along the links of the records kept, under
    // number `id`, giving each of its nodes those links again: its nodes
    // into `nodes`, in row-major order. Time O(nodes + links of the part),
    // O(n) for a part of more than a sixteenth of the n nodes.
    void gather(node u, std::uint32_t id, buffer<node>& nodes);

    // The node of a cell that carries ends.
    node node_at(cell c) const;

    // The nodes on the inner cells of kept record r, which lies at s, into
    // `out`.
    void on_inner_cells(std::size_t r, const segment& s, std::vector<node>& out) const;

    std::size_t nodes() const { return g_.nodes(); }

private:
    std::size_t slot(node v, std::size_t i) const { return g_.first(v) + place(v, i); }
    std::uint32_t place(node v, std::size_t i) const { return links_[v] >> (3 * i) & 7u; }
    void set_place(node v, std::size_t i, std::uint32_t p) {
        const auto shift = static_cast<unsigned>(3 * i);
        links_[v] = static_cast<std::uint16_t>((links_[v] & ~(7u << shift)) | p << shift);
    }

    const graph& g_;
    const buffer<std::uint8_t>& out_;  // the records taken out
    buffer<std::uint32_t> part_;
    buffer<std::uint8_t> count_;   // the links each node holds now
    buffer<std::uint16_t> links_;  // their places among its slots
};

// What a part objects to first: a forced end found occupied (`clash`), or
// an unbalanced group; where it stands among the objections of its kind,
// the node it is filed under, and its witness.
struct objection {
    bool clash = false;
    std::uint64_t order = 0;
    node at = 0;
    answer why;
};

// The check of one part, on the links it holds: forcing from its occupied
// cells as ferrow's does (its seeds in row-major order, first in, first
// out), then its groups from its cells in row-major order; the witness of
// what objects, worked out while the part's state is at hand. Per node:
// whether it is occupied, the node that forced it and the place of the
// link it forced by, the search tree of the witness of balance (the
// parent, shared with forcing, and the record), and a mark, clear between
// searches.
class part_check {
public:
    // With `walk`, a balance witness gets its walk (balance_witness.h).
    part_check(part_links& links, bool walk);

    // Marks the occupied cells of the part of `nodes`, whose links are set,
    // as its seeds; whether it has one.
    bool seed(std::span<const node> nodes);

    // Forcing from the seeds, then balance: the part's first objection,
    // none when it passes. A clash is ordered by its depth from its seed,
    // then by its seed; an unbalanced group by its root.
    std::optional<objection> run(std::span<const node> nodes);

    // The witness of the unbalanced group g, on the links the part holds
    // now (balance_witness.h), the groups of the nodes `earlier` before its
    // root marked first; every mark set is cleared again.
    imbalance bicycle(const group& g, std::span<const node> earlier);

    // Whether a and b are still joined, by a search from each, a cell at a
    // time in turn: none when they meet, else the cells of the side that
    // ran out first, into `cut`. Time O(the cells searched), at most twice
    // those of the smaller side when they do not meet.
    bool joined(node a, node b, buffer<node>& cut);

    // The part's view for forcing (propagation.h): its links, and which
    // nodes are occupied.
    part_links::range links(node v) const { return links_.links(v); }
    void replace_by_last(node v, std::size_t i) { links_.replace_by_last(v, i); }
    bool occupied(node v) const { return occupied_[v] != 0; }
    void occupy(node v) { occupied_[v] = 1; }

private:
    struct forcings;
    struct search;

    part_links& links_;
    bool walk_;
    buffer<std::uint8_t> mark_, occupied_;
    buffer<std::uint32_t> by_, by_record_;
    // Forcing keeps the place of the forcing link in the forcer's list, a
    // byte, not its record: by_record_'s pages are touched only by the
    // searches of balance witnesses.
    buffer<std::uint8_t> by_link_;
    // The queue and the stack can hold every node: in the pool's blocks,
    // on huge pages, rather than on the heap's small ones.
    buffer<node> queue_, stack_;
    std::vector<node> touched_;
};

// The objections of the parts, filed as each part is checked: the clashes
// before the imbalances, each kind in its order, and among equals by node.
// Only a part's latest filing counts: a part that changes is checked
// again, or its filing withdrawn.
class problem_queue {
public:
    // Files the objection of part `id`, in place of any before.
    void file(std::uint32_t id, objection o);

    // Part id's filing no longer counts.
    void withdraw(std::uint32_t id);

    // The witness of the first objection still filed whose part is as it
    // was when filed; none when no objection is left.
    std::optional<answer> next(const part_links& links);

private:
    struct entry {
        std::uint64_t order;
        node at;
        std::uint32_t part, ticket;
        bool operator>(const entry& o) const { return order != o.order ? order > o.order : at > o.at; }
    };
    using heap = std::priority_queue<entry, std::vector<entry>, std::greater<>>;

    heap clashes_, unbalanced_;
    std::vector<std::uint32_t> latest_;                    // per part: the ticket of its filing that counts, or none
    std::unordered_map<std::uint32_t, answer> witnesses_;  // by ticket
    std::uint32_t next_ticket_ = 0;
};

// The parts of the kept cells, joined by the records left, each checked
// alone: its forcing runs as ferrow's does, as no event of another part
// comes between its own. Across parts the queue orders the forced ends by
// depth from their seed, then by their seed's place: the part whose first
// clash comes first at the least depth, then the earliest seed, objects
// first. With no clash, the part with the earliest unbalanced root objects
// first.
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
    // With `walk`, a balance witness gets its walk (balance_witness.h).
    parts(const record_log& records, const graph& g, buffer<std::uint8_t>& out, bool walk);

    // The next problem and its culprit taken out; none when all pass.
    std::optional<problem> next();

private:
    // What is kept of a part without an occupied cell: its counts and root.
    struct part_info {
        bool plain = false;
        std::int64_t cells = 0, records = 0;
        node root = 0;
    };

    std::uint32_t gather(node u);
    void check(node u);
    void run(std::uint32_t id);
    void refile(std::uint32_t id);
    void take_out(std::size_t r);
    void take_out_of_plain(std::size_t r, node a, node b);

    const record_log& records_;
    buffer<std::uint8_t>& out_;
    part_links links_;
    part_check check_;
    problem_queue queue_;
    std::vector<part_info> info_;  // per part number
    buffer<node> nodes_;  // in the pool, as a part can hold every node
};

}  // namespace ferrow::explain::greedy
