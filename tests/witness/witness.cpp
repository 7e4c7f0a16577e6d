// The witness check: the tests' plain reading and a geometry of its own,
// sharing nothing with ferrow but the explanation's plain fields.
#include "witness.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <variant>
#include <vector>

#include "plain.h"

namespace {

using ferrow::explain::chain;
using ferrow::explain::explanation;
using point = std::pair<std::int64_t, std::int64_t>;  // row, column from 0

// A record as read, with the cells it covers walked one at a time.
struct rec {
    plain::record as_read;
    // The two end cells, as the plain reading gives them; they are kept out of `inner`.
    point start, far;
    // In order from the start, which the clash check relies on to find the first taken cell along
    // a record.
    std::vector<point> inner;
    // False for a record too long to walk, whose `inner` then stays empty and says nothing about
    // the cells it covers.
    bool walked = true;
};

// The records that read whole, through the tests' plain reading, each
// walked cell by cell.
struct input_records {
    // Kept in reading order, so a record number in a witness or a note is an index into this
    // vector; messages print it plus one.
    std::vector<rec> records;
};

input_records read(const std::string& text) {
    input_records in;
    for (const plain::record& r : plain::read(text).records) {
        // The limit on the length keeps a walk to at most 1000000 inner cells.
        rec w{r, {r.row, r.col}, {r.far_row, r.far_col}, {}, r.len <= 1000002};
        const plain::step s = plain::step_of(r.dir);
        // Both ends are left out: a record of length 4 from (2,5) with step (0,1) gets (2,6) and
        // (2,7), for t = 1 and 2. A length of 2 or less gives no inner cells.
        for (std::int64_t t = 1; w.walked && t <= r.len - 2; ++t)
            w.inner.push_back({r.row + t * s.dr, r.col + t * s.dc});
        in.records.push_back(std::move(w));
    }
    return in;
}

point as_point(ferrow::cell c) { return {c.row, c.col}; }

// Points count from 0 and messages from 1, so (0,3) is shown as (1,4).
std::string shown(point p) { return "(" + std::to_string(p.first + 1) + "," + std::to_string(p.second + 1) + ")"; }

bool inner_of(const rec& r, point p) { return std::find(r.inner.begin(), r.inner.end(), p) != r.inner.end(); }

bool carries_end(const input_records& in, point p) {
    return std::any_of(in.records.begin(), in.records.end(), [&](const rec& r) { return r.start == p || r.far == p; });
}

// A chain: its seed an inner cell of its record and carrying segment ends,
// each step a record joining the cell before and its cell, the last `to`.
std::optional<std::string> check_chain(const input_records& in, const chain& c, point to) {
    // The index is tested first, since the right side of the || reads that record.
    if (c.inner_of >= in.records.size() || !inner_of(in.records[c.inner_of], as_point(c.seed)))
        return "the chain's seed " + shown(as_point(c.seed)) + " is not an inner cell of its record";
    if (!carries_end(in, as_point(c.seed)))
        return "the chain's seed carries no segment end";
    point at = as_point(c.seed);
    // `at` is the cell reached so far; each step must start from it, so the steps only hold in
    // their given order.
    for (const chain::step& s : c.steps) {
        if (s.record >= in.records.size())
            return "a chain step names a record not read";
        const rec& r = in.records[s.record];
        const point next = as_point(s.forced);
        // A record may be followed either way, from start to far or from far to start.
        if (!((r.start == at && r.far == next) || (r.far == at && r.start == next)))
            return "record " + std::to_string(s.record + 1) + " does not join " + shown(at) + " and " + shown(next);
        at = next;
    }
    // Without steps `at` is still the seed, so an empty chain passes only when its seed is the
    // target cell itself.
    if (at != to)
        return "the chain ends at " + shown(at) + ", not at " + shown(to);
    return std::nullopt;
}

// Checks one witness against the records as read, walked cell by cell.
struct witness_check {
    // A reference, so the records must outlive the visit; check_witness keeps them in a local.
    const input_records& in;

    std::optional<std::string> operator()(const ferrow::explain::all_hold&) const { return std::nullopt; }

    std::optional<std::string> operator()(const ferrow::explain::clash& c) const {
        const std::size_t earlier = c.earlier, later = c.later;
        const point at = as_point(c.at);
        // Past this test both numbers are valid indexes, as earlier <= later < size.
        if (earlier > later || later >= in.records.size())
            return "the placement witness names records out of order";
        // Placed one at a time, nothing clashes before `later`, whose first
        // taken cell is `at`, taken by `earlier`.
        std::map<point, std::size_t> taken;
        // emplace leaves an existing entry alone and reports false, so a cell met twice here means
        // that the first clash comes before the one claimed.
        for (std::size_t i = 0; i < later; ++i)
            for (const point& p : in.records[i].inner)
                if (!taken.emplace(p, i).second)
                    return "records clash before record " + std::to_string(later + 1);
        // Only the first taken cell counts. If the record's inner cells are A, B and C, with B and
        // C taken, the witness must name B and the record that took it; naming C fails.
        for (const point& p : in.records[later].inner) {
            const auto found = taken.find(p);
            if (found != taken.end()) {
                if (p != at || found->second != earlier)
                    return "the first taken cell along record " + std::to_string(later + 1) + " is " + shown(p) +
                           ", taken by record " + std::to_string(found->second + 1);
                return std::nullopt;
            }
            taken.emplace(p, later);
        }
        return "record " + std::to_string(later + 1) + " meets no inner cell already taken";
    }

    // Lists for each cell the records that end on it, then takes the first overfull cell in map
    // order: lowest row, then lowest column. A witness naming a later crowded cell is refused,
    // even if its counts are right.
    std::optional<std::string> operator()(const ferrow::explain::crowd& c) const {
        const point at = as_point(c.at);
        std::map<point, std::vector<std::size_t>> ends;
        for (std::size_t i = 0; i < in.records.size(); ++i) {
            // Going through the records in order keeps each list ascending, which the comparison
            // of the last six needs. A record whose two ends share a cell is listed there twice.
            ends[in.records[i].start].push_back(i);
            ends[in.records[i].far].push_back(i);
        }
        for (const auto& [p, records] : ends)
            if (records.size() > 5) {
                if (p != at)
                    return "the first cell with more than five ends is " + shown(p);
                if (c.ends != records.size())
                    return shown(p) + " carries " + std::to_string(records.size()) + " ends, not " +
                           std::to_string(c.ends);
                // The list holds at least six entries here, so end() - 6 stays inside it. With
                // ends from records 0, 2, 3, 5, 7, 8 and 9, the witness must give 2, 3, 5, 7, 8, 9
                // in that order.
                if (!std::equal(c.last.begin(), c.last.end(), records.end() - 6))
                    return "the records of the last six ends on " + shown(p) + " differ";
                return std::nullopt;
            }
        return "no cell carries more than five ends";
    }

    // Two claims must hold for the same cell: a chain of records leads to it, and something else
    // holds it, either a record with it as an inner cell or a second chain ending there.
    std::optional<std::string> operator()(const ferrow::explain::blocked_end& b) const {
        const point at = as_point(b.at);
        if (auto wrong = check_chain(in, b.forcing, at))
            return wrong;
        if (const auto* inner = std::get_if<ferrow::explain::blocked_end::inner_of>(&b.holder)) {
            if (inner->record >= in.records.size() || !inner_of(in.records[inner->record], at))
                return "the holder does not have " + shown(at) + " as an inner cell";
            return std::nullopt;
        }
        return check_chain(in, std::get<chain>(b.holder), at);
    }

    std::optional<std::string> operator()(const ferrow::explain::imbalance& w) const {
        // The cells must number fewer than half the entries: 3 cells with 8 entries pass, as 3 <
        // 4, while 4 cells with 8 do not.
        if (!(w.group.cells < w.group.entries / 2))
            return "the group's counts pass the rule";
        std::set<point> cells;
        for (const ferrow::cell c : w.cells)
            cells.insert(as_point(c));
        // The set drops repeats, so a smaller size shows a cell named twice, which would upset the
        // count against the records below.
        if (cells.size() != w.cells.size())
            return "the witness names a cell twice";
        std::set<std::size_t> records(w.records.begin(), w.records.end());
        if (records.size() != w.records.size())
            return "the witness names a record twice";
        // One record more than cells is enough for a shortage: 4 records have 8 ends, and half of
        // those is more than 3 cells. A whole group is not held to this exact count.
        if (!w.whole_group && records.size() != cells.size() + 1)
            return "the witness holds " + std::to_string(records.size()) + " records and " +
                   std::to_string(cells.size()) + " cells";
        // Connected through its records, each within its cells.
        std::map<point, point> parent;
        for (const point& p : cells)
            parent[p] = p;
        // Finds the cell that stands for p's connected set, halving the path on the way. p must
        // already be a key, since operator[] would add a missing one with parent (0,0).
        const auto root = [&](point p) {
            while (parent[p] != p)
                p = parent[p] = parent[parent[p]];
            return p;
        };
        for (const std::size_t i : records) {
            if (i >= in.records.size())
                return "the witness names a record not read";
            const rec& r = in.records[i];
            // Both ends must be among the cells before root is called on them. In a whole group a
            // record that leaves the cells is passed over and connects nothing; otherwise it is an
            // error.
            if (cells.count(r.start) == 0 || cells.count(r.far) == 0) {
                if (w.whole_group)
                    continue;
                return "record " + std::to_string(i + 1) + " leaves the witness's cells";
            }
            // Joins root to root; relinking r.start itself would cut it off from the set it
            // already belongs to.
            parent[root(r.start)] = root(r.far);
        }
        // With no cells the loop body never runs, so begin() of an empty set is not dereferenced.
        for (const point& p : cells)
            if (root(p) != root(*cells.begin()))
                return "the witness is not connected";
        return std::nullopt;
    }
};

}  // namespace

// Returns the first disagreement found as text, or nullopt if there is none. The kept records are
// compared first, then the notes, then the witness, because the later checks use record numbers
// that mean the same record on both sides.
std::optional<std::string> check_witness(const std::string& input, const explanation& e) {
    if (e.result.status != ferrow::exit_verdict)
        return std::nullopt;
    const input_records in = read(input);
    // The explanation may keep fewer records than the plain reading finds, but not more.
    for (std::size_t i = 0; i < e.records.size(); ++i) {
        if (i >= in.records.size())
            return "the explanation kept more records than the input holds";
        const ferrow::record r = e.records.at(i);
        const plain::record& want = in.records[i].as_read;
        if (r.x != want.x || r.y != want.y || r.len != want.len || r.dir != want.dir || e.records.line(i) != want.line)
            return "record " + std::to_string(i + 1) + " is not kept as read";
        if (e.records.column(i) != want.column || e.records.offset(i) != want.offset)
            return "record " + std::to_string(i + 1) + " is kept at line " + std::to_string(e.records.line(i)) +
                   ", column " + std::to_string(e.records.column(i)) + ", offset " +
                   std::to_string(e.records.offset(i)) + ", not column " + std::to_string(want.column) +
                   ", offset " + std::to_string(want.offset);
    }
    // A single unwalked record ends the check here, after the field comparison: without its inner
    // cells, the geometry of a witness cannot be judged.
    if (std::any_of(in.records.begin(), in.records.end(), [](const rec& r) { return !r.walked; }))
        return std::nullopt;
    // A record that moves with a length below 1 has a note of its length,
    // and no other record has one.
    const auto moves_short = [&](std::size_t i) {
        const plain::record& r = in.records[i].as_read;
        return std::string("DURL").find(r.dir) != std::string::npos && r.len < 1;
    };
    const auto shorts = std::count_if(e.notes.begin(), e.notes.end(), [](const ferrow::explain::note& n) {
        return n.what == ferrow::explain::note::kind::short_length;
    });
    std::ptrdiff_t want_shorts = 0;
    // Stops at the shorter list, so a short record that the explanation did not keep is not
    // expected to have a note.
    for (std::size_t i = 0; i < std::min(in.records.size(), e.records.size()); ++i)
        want_shorts += moves_short(i) ? 1 : 0;
    if (shorts != want_shorts)
        return "the notes of lengths below 1 are " + std::to_string(shorts) + ", not " + std::to_string(want_shorts);
    // Equal counts would let a note sit on the wrong record, so each one is also matched with the
    // record it names.
    for (const ferrow::explain::note& n : e.notes) {
        const std::size_t i = n.record;
        if (n.what == ferrow::explain::note::kind::short_length) {
            if (i >= in.records.size() || !moves_short(i))
                return "a note of a length below 1 names a record that stays or is longer";
            continue;
        }
        if (n.what == ferrow::explain::note::kind::more_input) {
            // With 3 records the note must name index 2; with none read, no index fits and the
            // note is refused.
            if (i + 1 != in.records.size())
                return "a note on text after the records names another record than the last";
            continue;
        }
        // Any other kind of note ends up here and must name a record whose letter is not D, U, R
        // or L.
        if (i >= in.records.size() || std::string("DURL").find(in.records[i].as_read.dir) != std::string::npos)
            return "a note names a record whose letter moves it";
    }
    // The type held in e.why picks the overload, and its answer is the final result.
    return std::visit(witness_check{in}, e.why);
}
