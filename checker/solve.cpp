// ferrow: the checking routine. Reads the instance and runs the three
// phases in order, the first objection deciding No: segment placement,
// forced-end propagation, component balance.
//
// Time O(k log k) for k records (radix sorts, a sweep); memory about 40
// bytes a record. Neither depends on the grid's area nor on the lengths.
#include <algorithm>
#include <new>
#include <stdexcept>

#include "balance.h"
#include "ferrow.h"
#include "grid.h"
#include "instance.h"
#include "links.h"
#include "place.h"
#include "propagate.h"

namespace ferrow {

namespace {

// Placement is checked on everything read so far whenever the number of
// records reaches the next checkpoint, which grows eightfold each time. A
// clash is therefore found at most eight times as many records after the
// record that causes it (and after at most this many records), and the
// checks cost at most a seventh of the final one.
constexpr std::int64_t first_checkpoint = std::int64_t{1} << 18;
constexpr std::int64_t checkpoint_growth = 8;

// Ends are numbered in 32 bits.
constexpr std::int64_t max_records = std::int64_t{1} << 31;

// Room for the records announced, as far as a lying k should be believed:
// an honest k up to this bound then costs no copying as the storage fills,
// and no memory beyond what the records take. A failed reservation only
// means that the storage grows as it fills.
constexpr std::int64_t max_reserved = std::int64_t{1} << 21;

void reserve(grid& g, std::int64_t k) {
    const auto records = static_cast<std::size_t>(std::clamp<std::int64_t>(k, 0, max_reserved));
    try {
        if (g.wide)
            g.wide_ends.reserve(2 * records);
        else
            g.ends.reserve(2 * records);
        g.across.reserve(records);
        g.down.reserve(records);
    } catch (const std::exception&) {
    }
}

outcome decided(bool verdict) { return {exit_verdict, verdict, {}}; }

outcome check(std::streambuf& in) {
    instance_reader reader(in);
    header h;
    if (auto f = reader.read_header(h))
        return {f->status, false, f->message};

    // Segment placement.
    grid g(h);
    reserve(g, h.k);
    segment s;
    std::int64_t checkpoint = first_checkpoint;
    for (std::int64_t i = 0; i < h.k; ++i) {
        if (i == max_records)
            return {exit_system, false, "more than 2147483648 records"};
        if (auto f = reader.read_segment(i, s)) {
            // An earlier record that clashed would have ended the run before
            // this one was read.
            if (!place(g))
                return decided(false);
            return {f->status, false, f->message};
        }
        // Staying on its start cell, a segment's second inner cell is its
        // first one again.
        if (s.inner >= 2 && s.dr == 0 && s.dc == 0)
            return decided(false);
        g.add(s);
        if (i + 1 == checkpoint && i + 1 < h.k) {
            if (!place(g))
                return decided(false);
            checkpoint *= checkpoint_growth;
        }
    }
    if (!place(g))
        return decided(false);

    // Forced-end propagation: the link limit, then the forcing.
    links l;
    if (!link(g, l) || !propagate(l))
        return decided(false);

    // Component balance.
    return decided(balance(l));
}

}  // namespace

outcome solve(std::streambuf& in) {
    try {
        return check(in);
    } catch (const std::bad_alloc&) {
        return {exit_system, false, "out of memory"};
    } catch (const std::length_error&) {
        return {exit_system, false, "out of memory"};
    } catch (const std::exception& e) {
        return {exit_system, false, e.what()};
    }
}

}  // namespace ferrow
