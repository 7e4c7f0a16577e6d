// ferrow: the checking routine: reading, placement, end cells, propagation,
// balance, each phase handing its value to the next.
#include "check.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <variant>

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

// Room for the records announced, as far as a lying k should be believed:
// an honest k up to this bound then costs no copying as the storage fills,
// and no memory beyond what the records take.
constexpr std::int64_t max_reserved = std::int64_t{1} << 21;

outcome verdict(bool yes) { return {exit_verdict, yes, {}}; }

// No, decided by rule r; what decided goes to why, when asked.
outcome no(evidence* why, rule r) {
    if (why)
        why->decided = r;
    return verdict(false);
}

outcome decide(std::streambuf& in, evidence* why) {
    // Reading and placement.
    reader read(in);
    header h;
    if (auto f = read.read_header(h))
        return {f->status, false, f->message};
    const cell_keys keys(static_cast<std::uint64_t>(h.n), static_cast<std::uint64_t>(h.m));
    placement place(keys);
    end_list ends(keys, h.k);
    try {
        const auto records = static_cast<std::size_t>(std::clamp<std::int64_t>(h.k, 0, max_reserved));
        place.reserve(records);
        ends.reserve(records);
    } catch (const std::bad_alloc&) {
        // Without the room, the storage grows as it fills.
    }
    const auto placement_decides = [&] {
        if (why)
            why->place = std::move(place);
        return no(why, rule::placement);
    };
    record r;
    segment s;
    std::int64_t checkpoint = first_checkpoint;
    for (std::int64_t i = 0; i < h.k; ++i) {
        if (i == max_records)
            return {exit_system, false, "more than 2147483648 records"};
        if (auto f = read.read_record(i, r, s)) {
            // A clash before the broken record decides: with the records
            // one at a time, the run would have ended there.
            if (!place.apart())
                return placement_decides();
            return {f->status, false, f->message};
        }
        if (why)
            why->records.push_back(r);
        ends.add(s);
        if (!place.add(s, static_cast<std::uint32_t>(i)))
            return placement_decides();
        if (i + 1 == checkpoint && i + 1 < h.k) {
            if (!place.apart())
                return placement_decides();
            checkpoint *= checkpoint_growth;
        }
    }
    if (!place.apart())
        return placement_decides();

    // End cells: the five-end limit.
    auto built = end_cells::build(std::move(ends), place, why != nullptr);
    if (why)
        why->place = std::move(place);
    else
        place = placement(keys);  // the runs are not asked again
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
    try {
        return decide(in, why);
    } catch (const std::bad_alloc&) {
        return {exit_system, false, "out of memory"};
    } catch (const std::length_error&) {
        return {exit_system, false, "out of memory"};
    } catch (const std::exception& e) {
        return {exit_system, false, e.what()};
    }
}

outcome solve(std::streambuf& in) { return check(in, nullptr); }

}  // namespace ferrow
