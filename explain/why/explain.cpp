// ferrow-explain: running ferrow's own checking routine with a tracer that
// keeps what the deciding phase saw, and turning it into cells and records.
#include "explain.h"

#include <utility>
#include <vector>

#include "balance_witness.h"
#include "check.h"
#include "first_clash.h"
#include "forcing_chains.h"
#include "group_cells.h"
#include "inner_owners.h"
#include "link_ends.h"
#include "two_halves.h"

namespace ferrow::explain {

namespace {

// The witness of a cell that carries `ends` segment ends, more than 5: the
// records of the last six, walking back from the last record until they
// are found. Time O(the records from the first of them on), however many
// ends the cell carries.
crowd crowd_on(const record_log& records, cell at, std::uint64_t ends) {
    crowd c{at, ends, {}};
    std::size_t found = 0;
    for (std::size_t e = 2 * records.size(); e-- > 0 && found < witness_ends;)
        if (cell_of_end(records, e) == at)
            c.last[witness_ends - ++found] = static_cast<std::uint32_t>(e / 2);
    return c;
}

// Whether record r is one of a moving letter and a length below 1, which
// is read as 2: noted where the length is at hand, rather than by a pass
// over every record's length later.
bool short_length(const record& r) { return r.len < 1 && moving(r.dir); }

// What the tracer hears of the second half of a file read in two halves at
// once (two_halves.h): its records, kept without their places, at the input's
// offsets, and the short lengths among them, numbered from the half's
// first record until they join the first half's (tracer::join).
class half_tracer {
public:
    explicit half_tracer(std::int64_t offset) : offset_(offset) {}

    void header(const ferrow::header& h) {
        records_.grid(h.n, h.m);
        records_.reserve(checking::announced(h), false);
    }
    void record(std::int64_t i, const record& r, const reader& at) {
        records_.add(r, offset_ + at.record_offset());
        if (short_length(r))
            short_lengths_.push_back(static_cast<std::size_t>(i));
    }
    void clash() {}

private:
    friend class tracer;
    std::int64_t offset_;
    record_log records_;
    std::vector<std::size_t> short_lengths_;
};

// What ferrow-explain hears of a run (see trace.h): the records as read,
// the end behind each link, how each end was forced and the groups
// counted, and which rule objected. A witness is worked out once the run
// has let its arrays go, from what the tracer kept; only the balance
// witness needs the end cells, and is worked out while they are at hand.
class tracer {
public:
    // With `places_later`, the records are kept without their lines and
    // columns, which saves finding them as they are read.
    // With `picture`, it keeps the fullest group's cells for the pictures
    // to frame. With `walk`, a balance witness's part gets its walk.
    tracer(explanation& e, bool places_later, bool picture, bool walk)
        : e_(e), places_later_(places_later), picture_(picture), walk_(walk) {}

    void header(const ferrow::header& h) {
        e_.rows = h.n;
        e_.cols = h.m;
        e_.records.grid(h.n, h.m);
        e_.records.reserve(checking::announced(h), !places_later_);
    }
    void record(std::int64_t i, const record& r, const reader& at) {
        e_.records.add(r, at, !places_later_);
        if (short_length(r))
            short_lengths_.push_back(static_cast<std::size_t>(i));
    }
    // The second half of a file read in two halves, its records kept
    // without their places.
    using half = half_tracer;
    half_tracer second_half(std::int64_t offset) const { return half_tracer(offset); }
    void join(half_tracer&& second) {
        const std::size_t before = e_.records.size();
        e_.records.append(std::move(second.records_));
        short_lengths_.reserve(short_lengths_.size() + second.short_lengths_.size());
        for (const std::size_t i : second.short_lengths_)
            short_lengths_.push_back(before + i);
    }
    void records_read(const reader& at) { text_after_ = at.text_after(); }
    void clash() { objection_ = rule::placement; }
    // A slot for each end, taken before the checker's arrays for linking:
    // the pool then holds the pages the sort of the ends let go, touched
    // already, where fresh ones would each cost a fault.
    void linking(std::size_t slots) { ends_.reserve(slots); }
    void link_end(node u, std::size_t slot, std::uint64_t end) { ends_.add(u, slot, end); }
    void crowded(const crowded_cell& c) {
        objection_ = rule::ends;
        crowded_ = c;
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
        imbalance_ = balance_witness(cells, g, ends_, e_.records, walk_);
    }
    void balanced(const end_cells& cells) {
        if (picture_ && fullest_)
            fullest_cells_ = group_cells(linked_ends{cells, ends_, e_.records}, fullest_->root);
    }

    // The witness of the rule that objected, or what the rules saw when
    // they all held; the last the tracer is asked, as the balance witness
    // moves out.
    answer witness() && {
        switch (objection_.value_or(rule::balance)) {
        case rule::placement:
            return first_clash(e_.records);
        case rule::ends:
            return crowd_on(e_.records, crowded_.at, crowded_.ends);
        case rule::forced_ends:
            return blocked_on(blocked_);
        case rule::balance:
            break;
        }
        if (imbalance_)
            return std::move(*imbalance_);
        all_hold yes{ends_.nodes(), forcings_.count(), groups_, std::nullopt, std::move(fullest_cells_)};
        if (fullest_)
            yes.fullest = group_counts{ends_.cell_of(e_.records, fullest_->root), fullest_->cells, fullest_->entries};
        return yes;
    }

    // The records of a moving letter and a length below 1, ascending.
    const std::vector<std::size_t>& short_lengths() const { return short_lengths_; }

    // Text after the last record, if the input read holds any.
    std::optional<spot> text_after() const { return text_after_; }

    // Every forced end, for the picture.
    buffer<cell> forced_cells() const { return forcings_.forced_cells(ends_, e_.records); }

private:
    // The forced end found occupied: how it was forced, and how it came to
    // be occupied before.
    blocked_end blocked_on(const forced_clash& c) const {
        const inner_owners owners(e_.records);
        return blocked_at(c, ends_.record(c.front, c.link), heard_forcings{forcings_, ends_, e_.records, owners});
    }

    explanation& e_;
    bool places_later_;
    bool picture_;
    bool walk_;
    link_ends ends_;
    forcing_chains forcings_;
    std::uint64_t groups_ = 0;
    std::optional<ferrow::group> fullest_;
    buffer<cell> fullest_cells_;
    std::optional<rule> objection_;
    crowded_cell crowded_;
    forced_clash blocked_{};
    std::optional<imbalance> imbalance_;
    std::optional<spot> text_after_;
    std::vector<std::size_t> short_lengths_;
};

// The explanation of what the run told t, its outcome in e.result already.
void tell(explanation& e, tracer& t, bool picture, bool places_later) {
    if (e.result.status != exit_verdict)
        return;
    const std::vector<std::size_t>& shorts = t.short_lengths();
    auto next_short = shorts.begin();
    const auto where = [&](std::size_t i) {
        return places_later ? spot{0, 0} : spot{e.records.line(i), e.records.column(i)};
    };
    for (std::size_t i = 0; i < e.records.size(); ++i) {
        // Only the letter tells whether a record moves: the rest of the
        // record is not read. The short lengths were noted as they were read.
        const char dir = e.records.dir(i);
        if (moving(dir)) {
            if (next_short != shorts.end() && *next_short == i) {
                e.notes.push_back({.what = note::kind::short_length, .record = i, .at = where(i)});
                ++next_short;
            }
            continue;
        }
        const bool other_case = dir == 'd' || dir == 'u' || dir == 'r' || dir == 'l';
        e.notes.push_back({.what = other_case                 ? note::kind::other_case
                                   : dir >= '0' && dir <= '9' ? note::kind::digit
                                                              : note::kind::stays,
                           .record = i,
                           .at = where(i)});
    }
    // Text after a header that asks for no records (k 0 or less) is as
    // likely a k too small as text after the last record.
    if (const std::optional<spot> after = t.text_after())
        e.notes.push_back({.what = note::kind::more_input,
                           .record = e.records.size() > 0 ? e.records.size() - 1 : note::no_record,
                           .at = *after});
    if (picture)
        e.forced_cells = t.forced_cells();
    e.why = std::move(t).witness();
}

}  // namespace

explanation explain(std::streambuf& in, bool picture, bool places_later, bool walk, const file_halves& file) {
    explanation e;
    // Records kept without their places need nothing the reader knows of
    // the lines before them: a regular file is read in two halves at once.
    // Anything that keeps the halves from joining cleanly is told by the
    // streaming reader, heard anew.
    if (places_later && file.fd >= 0) {
        tracer t(e, places_later, picture, walk);
        if (const std::optional<outcome> two = solve_halves(file.fd, t, file.options)) {
            e.result = *two;
            tell(e, t, picture, places_later);
            return e;
        }
    }
    e = explanation{};
    tracer t(e, places_later, picture, walk);
    e.result = solve(in, t);
    tell(e, t, picture, places_later);
    return e;
}

}  // namespace ferrow::explain
