// ferrow: the checking routine: reading, placement, end cells, propagation,
// balance, each phase handing its value to the next, and telling a tracer
// what it sees (for ferrow, one that does nothing).
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <variant>

#include "balance.h"
#include "end_cells.h"
#include "ferrow.h"
#include "memory.h"
#include "placement.h"
#include "propagation.h"
#include "reading.h"
#include "segment.h"
#include "trace.h"

namespace ferrow {

namespace checking {

// Placement is checked on everything read so far whenever the number of
// records reaches the next checkpoint, which grows eightfold each time. A
// clash is therefore found at most eight times as many records after the
// record that causes it (and after at most this many records), and the
// checks cost at most a seventh of the final one.
inline constexpr std::int64_t first_checkpoint = std::int64_t{1} << 18;
inline constexpr std::int64_t checkpoint_growth = 8;

// Room made up front for the records announced, as far as a lying k should
// be believed. The room is address space, not memory: pages that no record
// reaches are never touched. An honest k then costs no growing as the
// arrays fill.
inline constexpr std::int64_t max_reserved = std::int64_t{1} << 21;

// The room to make for the records header h announces.
inline std::size_t announced(const header& h) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(h.k, 0, max_reserved));
}

inline outcome verdict(bool yes) { return {exit_verdict, yes, {}}; }

// The placement of the records read so far, sorted: whether its runs are
// apart; the tracer hears when they are not.
template <class T>
bool placed_apart(placement& place, T& trace) {
    place.sort();
    if (place.apart())
        return true;
    trace.clash();
    return false;
}

// Reads the header and the records it announces, one at a time, telling
// `steps` of each; a record past max_records ends the run. At ferrow's
// checkpoints, and where the input breaks the format, `steps` says whether
// the records read so far end the run already (for ferrow, a clash among
// them), which then decides before any failure after them. The steps:
//
//   header(h)               the header read
//   record(i, r, s, read)   record i (from 0) read, lying at s; false when
//                           it ends the run
//   decided()               whether the records read so far end the run
//
// Returns nothing once every record is read; else the outcome that ended
// the reading: the failure, or No when the records read decided. Inlined
// into its caller, whose steps it would otherwise reach through a
// reference, read again from memory for every record.
template <class Steps>
[[gnu::always_inline]] inline std::optional<outcome> read_records(reader& read, Steps& steps, const header& h);

template <class Steps>
[[gnu::always_inline]] inline std::optional<outcome> read_records(reader& read, Steps& steps) {
    header h;
    if (auto f = read.read_header(h))
        return read.outcome_of(std::move(*f));
    return read_records(read, steps, h);
}

// The same, the header h read already.
template <class Steps>
[[gnu::always_inline]] inline std::optional<outcome> read_records(reader& read, Steps& steps, const header& h) {
    steps.header(h);
    record r;
    segment s;
    std::int64_t checkpoint = first_checkpoint;
    // The records go in stretches that end where the reading looks beyond
    // the record: at the last record, at a checkpoint or at max_records.
    // Within a stretch, the loop tests its end alone.
    for (std::int64_t i = 0; i < h.k;) {
        const std::int64_t until = std::min({h.k, checkpoint, max_records});
        for (; i < until; ++i) {
            if (auto f = read.read_record(i, r, s)) {
                // Records that end the run before the broken one decide:
                // with the records one at a time, the run would have ended
                // there.
                if (steps.decided())
                    return verdict(false);
                return read.outcome_of(std::move(*f));
            }
            if (!steps.record(i, r, s, read))
                return verdict(false);
        }
        if (i == h.k)
            break;
        if (i == max_records)
            return outcome{exit_system, false, "more than 2147483647 records"};
        if (steps.decided())
            return verdict(false);
        checkpoint *= checkpoint_growth;
    }
    return std::nullopt;
}

// What reading and placement leave: the inner cells of the segments, found
// apart, and their ends.
struct placed {
    placement place;
    end_builder ends;
};

// The steps of ferrow's reading: each record placed as it is read, and the
// placement of the records read so far sorted and checked at each
// checkpoint; the tracer hears of each.
template <class T>
struct placing {
    T& trace;
    std::optional<placed> out;

    void header(const ferrow::header& h) {
        trace.header(h);
        const cell_keys keys(static_cast<std::uint64_t>(h.n), static_cast<std::uint64_t>(h.m));
        out.emplace(placed{placement(keys), end_builder(keys, h.k)});
        try {
            const std::size_t records = announced(h);
            out->place.reserve(records);
            out->ends.reserve(records);
        } catch (const std::bad_alloc&) {
            // Without the room, the arrays grow as they fill.
        }
    }
    bool record(std::int64_t i, const ferrow::record& r, const segment& s, const reader& read) {
        trace.record(i, r, read);
        out->ends.add(s);
        if (!out->place.add(s)) {
            trace.clash();
            return false;
        }
        return true;
    }
    bool decided() { return !placed_apart(out->place, trace); }
};

// Reads the header and the records, placing each; a clash at a
// checkpoint or input that breaks the format ends it early, with the
// outcome. The reader and its block go when it returns.
template <class T>
std::variant<placed, outcome> read_and_place(std::streambuf& in, T& trace) {
    reader read(in);
    placing<T> steps{trace, std::nullopt};
    if (auto o = read_records(read, steps))
        return *o;
    trace.records_read(read);
    return std::move(*steps.out);
}

// Builds the end cells from what placement leaves, whose runs go when it
// returns; the five-end limit ends it early, with the outcome.
template <class T>
std::variant<end_cells, outcome> link(placed p, T& trace) {
    auto built = std::move(p.ends).build(p.place, trace);
    if (const auto* c = std::get_if<crowded_cell>(&built)) {
        trace.crowded(*c);
        return verdict(false);
    }
    return std::get<end_cells>(std::move(built));
}

// The end cells through propagation and the balance test.
template <class T>
outcome propagate_and_balance(end_cells cells, T& trace) {
    auto propagated = propagate(std::move(cells), trace);
    if (std::holds_alternative<forced_clash>(propagated))
        return verdict(false);
    return verdict(!balance(std::get<end_cells>(std::move(propagated)), trace));
}

// The rules after reading, on every record placed, whether read in one or
// in two halves: placement, the five-end limit, propagation and balance.
template <class T>
outcome decide(placed p, T& trace) {
    if (!placed_apart(p.place, trace))
        return verdict(false);
    auto linked = link(std::move(p), trace);
    if (auto* cells = std::get_if<end_cells>(&linked))
        return propagate_and_balance(std::move(*cells), trace);
    return std::get<outcome>(linked);
}

// The outcome of `run`, a failure thrown coming back as its outcome, and
// the blocks kept for reuse between the phases given back to the system.
template <class F>
outcome guarded(F run) {
    outcome o;
    try {
        o = run();
    } catch (const std::bad_alloc&) {
        o = {exit_system, false, "out of memory"};
    } catch (const std::length_error&) {
        o = {exit_system, false, "out of memory"};
    } catch (const std::exception& e) {
        o = {exit_system, false, e.what()};
    }
    memory::trim();
    return o;
}

}  // namespace checking

// Reads one instance from in and applies the rules in order: segment
// placement, the five-end limit, forced-end propagation, component balance.
// The first objection decides No. Tells the tracer what each phase sees
// (see trace.h). Never throws: a failure comes back as the outcome's status
// and message. Time O(k log k) for k records; memory about 30 bytes a
// record. Neither depends on the grid's area nor on the segments' lengths.
template <class T>
outcome solve(std::streambuf& in, T& trace) {
    return checking::guarded([&] {
        auto read = checking::read_and_place(in, trace);
        if (auto* p = std::get_if<checking::placed>(&read))
            return checking::decide(std::move(*p), trace);
        return std::get<outcome>(read);
    });
}

}  // namespace ferrow
