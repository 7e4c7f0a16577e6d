// ferrow: the checking routine: reading, placement, end cells, propagation,
// balance, each phase handing its value to the next.
#include "check.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <variant>

#include "memory.h"
#include "reading.h"

namespace ferrow {

namespace {

// Placement is checked on everything read so far whenever the number of
// records reaches the next checkpoint, which grows eightfold each time. A
// clash is therefore found at most eight times as many records after the
// record that causes it (and after at most this many records), and the
// checks cost at most a seventh of the final one.
constexpr std::int64_t first_checkpoint = std::int64_t{1} << 18;
constexpr std::int64_t checkpoint_growth = 8;

// Room made up front for the records announced, as far as a lying k should
// be believed. The room is address space, not memory: pages that no record
// reaches are never touched. An honest k then costs no growing as the
// arrays fill.
constexpr std::int64_t max_reserved = std::int64_t{1} << 21;

outcome verdict(bool yes) { return {exit_verdict, yes, {}}; }

// No, decided by rule r; what decided goes to why, when asked.
outcome no(evidence* why, rule r) {
    if (why)
        why->decided = r;
    return verdict(false);
}

// What reading and placement leave: the inner cells of the segments, found
// apart, and their ends.
struct placed {
    placement place;
    end_list ends;
};

// Reads the header and the records, placing each; a clash or input that
// breaks the format ends it early, with the outcome.
std::variant<placed, outcome> read_and_place(std::streambuf& in, evidence* why) {
    reader read(in);
    header h;
    if (auto f = read.read_header(h))
        return outcome{f->status, false, f->message};
    if (why) {
        why->rows = h.n;
        why->cols = h.m;
    }
    const cell_keys keys(static_cast<std::uint64_t>(h.n), static_cast<std::uint64_t>(h.m));
    placed out{placement(keys), end_list(keys, h.k)};
    try {
        const auto records = static_cast<std::size_t>(std::clamp<std::int64_t>(h.k, 0, max_reserved));
        out.place.reserve(records);
        out.ends.reserve(records);
    } catch (const std::bad_alloc&) {
        // Without the room, the arrays grow as they fill.
    }
    record r;
    segment s;
    std::int64_t checkpoint = first_checkpoint;
    for (std::int64_t i = 0; i < h.k; ++i) {
        if (i == max_records)
            return outcome{exit_system, false, "more than 2147483648 records"};
        if (auto f = read.read_record(i, r, s)) {
            // A clash before the broken record decides: with the records
            // one at a time, the run would have ended there.
            if (!out.place.apart())
                return no(why, rule::placement);
            return outcome{f->status, false, f->message};
        }
        if (why)
            why->records.add(r, read.record_start(), read.record_offset());
        out.ends.add(s);
        if (!out.place.add(s))
            return no(why, rule::placement);
        if (i + 1 == checkpoint && i + 1 < h.k) {
            if (!out.place.apart())
                return no(why, rule::placement);
            checkpoint *= checkpoint_growth;
        }
    }
    if (why && h.k > 0)
        why->text_after = read.text_after();
    if (!out.place.apart())
        return no(why, rule::placement);
    return out;
}

outcome decide(std::streambuf& in, evidence* why) {
    // Reading and placement.
    auto read = read_and_place(in, why);
    if (auto* o = std::get_if<outcome>(&read))
        return *o;
    placed& p = std::get<placed>(read);

    // End cells: the five-end limit.
    auto built = end_cells::build(std::move(p.ends), p.place, why != nullptr);
    p.place = placement(cell_keys(0, 0));  // the runs are not asked again
    if (auto* c = std::get_if<crowded_cell>(&built)) {
        if (why)
            why->crowded = std::move(*c);
        return no(why, rule::ends);
    }

    // Forced-end propagation.
    forcing forced = propagate(std::get<end_cells>(std::move(built)), why != nullptr);
    if (forced.clash) {
        if (why)
            why->forced = std::move(forced);
        return no(why, rule::forced);
    }

    // Component balance.
    balance_test balanced = balance(std::move(forced.cells));
    if (why)
        why->forced = std::move(forced);  // without its end cells, which the balance test holds now
    const bool yes = !balanced.unbalanced;
    if (why)
        why->balanced = std::move(balanced);
    return yes ? verdict(true) : no(why, rule::balance);
}

}  // namespace

outcome check(std::streambuf& in, evidence* why) {
    outcome o;
    try {
        o = decide(in, why);
    } catch (const std::bad_alloc&) {
        o = {exit_system, false, "out of memory"};
    } catch (const std::length_error&) {
        o = {exit_system, false, "out of memory"};
    } catch (const std::exception& e) {
        o = {exit_system, false, e.what()};
    }
    // The blocks kept for reuse between the phases go back to the system.
    memory::trim();
    return o;
}

outcome solve(std::streambuf& in) { return check(in, nullptr); }

}  // namespace ferrow
