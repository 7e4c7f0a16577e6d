// ferrow: a regular file read in two halves at once over a tracer: the
// reading, the join and the rules after it, for ferrow and its explanation.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "at_once.h"
#include "check.h"
#include "ferrow.h"
#include "file_view.h"
#include "halves.h"
#include "memory.h"

namespace ferrow {

// Reads one instance from the regular file open as fd, from its offset on,
// in two halves as solve_file() does, telling `trace` all that solve() on
// the same bytes would tell it, in the same order: the outcome, when the
// two halves read cleanly and join. The tracer hears the first half's
// records as they are read, and the second half's through a tracer of its
// own, which it joins once the first half is read:
//
//   T::half                the second half's tracer: it hears the header,
//                          each record of its half (numbered from 0 there)
//                          and a clash of one with itself
//   second_half(offset)    a tracer for the half that begins `offset` bytes
//                          into the input
//   join(half)             the second half's records follow those heard
//
// Nothing when fd is not a regular file, holds fewer than `least` bytes,
// or anything else happens: the first half decides alone, a record clashes
// with itself in the second, the input breaks the format or holds more
// than the records announced, a read or memory fails. The tracer has then
// heard part of the input, and is to be let go: the streaming reader, read
// with a new tracer, tells what the input comes to.
template <class T>
std::optional<outcome> solve_halves(int fd, T& trace, const halves_options& options = {});

namespace halves {

// The most a reader of a half takes at a time. Each page of a block and of
// its masks is touched once and then read again for every block, so a
// small block costs few faults; a read of 128 KiB still takes far longer
// than the call, and the block with its arrays stays in the core's cache.
inline constexpr std::size_t half_block = std::size_t{128} << 10;

// The bytes of a regular file from its offset on, and where its second
// half is looked for; nothing for a file too short or no regular file.
struct stretch {
    std::int64_t from = 0, to = 0, split_at = 0;
};
std::optional<stretch> stretch_of(const file_stretch& file, const halves_options& options);
std::optional<stretch> stretch_of(int fd, const halves_options& options);

// Where the second half begins: a record's start at or after `at`.
std::optional<std::int64_t> second_start(int fd, std::int64_t at, std::int64_t to);

// The records after which the first half looks whether those read so far
// clash, well before the first checkpoint: the streaming reader's outcome
// is then No, whatever follows. The second half waits for the look before
// it places a record, and stops when it finds a clash, rather than
// touching its arrays' pages for nothing until the first checkpoint says
// so; the wait is that of reading a hundredth of a half or less.
inline constexpr std::int64_t early_look = std::int64_t{1} << 14;
static_assert(early_look <= checking::first_checkpoint);

// Lets the second half place its records.
inline void let_go(std::atomic<bool>& go) {
    go.store(true);
    go.notify_one();
}

// The first half's steps: the streaming reader's, but where the half ends,
// which is not the input's end, the records read so far decide nothing yet.
// After the first early_look records it sets `go` for the second half,
// and `stop` first when they clash; the first half reads on to the
// checkpoint as the streaming reader does, and the tracer hears nothing of
// the look.
template <class T>
struct first_half : checking::placing<T> {
    using placing = checking::placing<T>;
    const reader& read;
    std::atomic<bool>& stop;
    std::atomic<bool>& go;
    std::int64_t records = 0;
    std::int64_t k = 0;

    first_half(T& heard, const reader& r, std::atomic<bool>& s, std::atomic<bool>& g)
        : placing{heard, std::nullopt}, read(r), stop(s), go(g) {}

    void header(const ferrow::header& h) {
        k = h.k;
        placing::header(h);
    }

    bool record(std::int64_t i, const ferrow::record& r, const segment& s, const reader& rd) {
        ++records;
        if (!placing::record(i, r, s, rd))
            return false;
        if (records == early_look) [[unlikely]]
            look();
        return true;
    }
    bool decided() { return read.ended() == reader::ending::no && placing::decided(); }

    // Sorting the runs read so far leaves the checkpoint's sort the same
    // order: runs that start on one cell clash, and apart ones have keys
    // of their own. Time and memory those of a checkpoint of early_look
    // records.
    [[gnu::noinline]] void look() {
        this->out->place.sort();
        if (!this->out->place.apart())
            stop.store(true);
        let_go(go);
    }
};

// What the second half read: how many records, and whether it read
// cleanly to the end of the file or stopped at a record that clashes with
// itself (the last read), or failed.
struct second_half {
    std::int64_t records = 0;
    bool whole = false;
    bool clash = false;
    bool failed = false;
};

// Places the records `read` reads, a record's start on, with `steps`: the
// second half's work on the other thread, once `go` is set. Both are made,
// and their memory taken, before it starts, so that it allocates nothing.
template <class T>
second_half read_second(reader& read, checking::placing<T>& steps, const std::atomic<bool>& stop,
                        const std::atomic<bool>& go) {
    second_half half;
    record r;
    segment s;
    go.wait(false);
    if (stop.load())
        return half;
    try {
        for (;;) {
            if (read.read_record(half.records, r, s)) {
                half.whole = read.ended() == reader::ending::between_records && !stop.load();
                break;
            }
            ++half.records;
            if (!steps.record(half.records - 1, r, s, read)) {
                half.clash = true;
                break;
            }
        }
    } catch (const std::exception&) {
        half.failed = true;
    }
    return half;
}

// What reading the two halves came to: the records placed, for the rules
// to go on with, or the outcome already; nothing when only reading the
// input in one gives it.
using halves_read = std::optional<std::variant<checking::placed, outcome>>;

// Joins what the first half read, `alone` its outcome and `ended` how its
// reading ended, with the second half's records; the tracer hears the
// second half's records follow the first's, and the end of the reading
// from the second half's reader, which goes before the arrays are joined.
// With `joined_only`, only a join comes back, where the streaming reader
// would have read every record alike: any other way to the outcome
// depends on where the halves begin and end.
template <class T>
halves_read join(first_half<T>& first, reader::ending ended, std::optional<outcome> alone, const second_half& second,
                 checking::placing<typename T::half>& steps, std::optional<reader>& second_read, bool joined_only) {
    if (alone && ended == reader::ending::no)
        return joined_only ? halves_read() : std::move(*alone);  // decided within the first half
    if (!alone)                                                  // every record announced lies in the first half
        return joined_only ? halves_read() : std::move(*first.out);
    // The half ended inside the header or a record: the second half's start
    // was not a record's.
    if (ended != reader::ending::between_records || second.failed || first.k > max_records)
        return std::nullopt;
    const std::int64_t records = first.records + second.records;
    // A record that clashes with itself among those announced ends the run
    // there, as it would read in one.
    if (second.clash)
        return records <= first.k && !joined_only ? halves_read(checking::verdict(false)) : std::nullopt;
    if (!second.whole || records != first.k)
        return std::nullopt;
    first.trace.join(std::move(steps.trace));
    first.trace.records_read(*second_read);
    second_read.reset();
    // Linking takes a state byte an end after the sort, in fresh pages that
    // one core would clear while the other waits: the other core faults
    // them in now, while this one joins the halves' arrays.
    const auto ends = static_cast<std::size_t>(2 * records);
    at_once([ends] { memory::fault_in(ends); },
            [&] {
                first.out->place.append(std::move(steps.out->place));
                first.out->ends.append(std::move(steps.out->ends));
            });
    steps.out.reset();
    return std::move(*first.out);
}

// Reads the two halves: the first up to `middle` on this thread while the
// second is read on the other; `stop` is set when the first half decides
// alone. The second half's reader, block, arrays and tracer are made here
// before its thread starts and let go here after it ends (at_once), and
// both readers' blocks go before the halves' arrays are joined.
template <class T>
halves_read read_two(int fd, std::int64_t from, std::int64_t middle, std::int64_t to, T& trace, bool joined_only) {
    file_view view(fd, from, middle, half_block);
    std::optional<reader> read(std::in_place, view);
    header h;
    if (read->read_header(h))
        return std::nullopt;  // read in one, the header breaks the format
    std::atomic<bool> stop{false};
    file_view second_view(fd, middle, to, half_block, &stop);
    std::optional<reader> second_read(std::in_place, second_view, h);
    second_read->ready();
    typename T::half second_trace = trace.second_half(middle - from);
    checking::placing<typename T::half> steps{second_trace, std::nullopt};
    steps.header(h);

    std::atomic<bool> go{false};
    first_half<T> first(trace, *read, stop, go);
    std::optional<outcome> alone;
    std::exception_ptr failed;
    second_half second;
    at_once([&] { second = read_second(*second_read, steps, stop, go); },
            [&] {
                try {
                    alone = checking::read_records(*read, first, h);
                } catch (...) {
                    failed = std::current_exception();
                }
                if (failed || !alone || read->ended() != reader::ending::between_records)
                    stop.store(true);
                let_go(go);
            });
    if (failed)
        std::rethrow_exception(failed);
    const reader::ending ended = read->ended();
    read.reset();
    return join(first, ended, std::move(alone), second, steps, second_read, joined_only);
}

// The outcome from the two halves, or nothing when only reading the input
// in one gives it.
template <class T>
std::optional<outcome> in_two(int fd, const stretch& s, T& trace, bool joined_only) {
    const std::optional<std::int64_t> middle = second_start(fd, s.split_at, s.to);
    if (!middle)
        return std::nullopt;
    halves_read read = read_two(fd, s.from, *middle, s.to, trace, joined_only);
    if (!read)
        return std::nullopt;
    if (auto* placed = std::get_if<checking::placed>(&*read))
        return checking::decide(std::move(*placed), trace);
    return std::get<outcome>(std::move(*read));
}

}  // namespace halves

template <class T>
std::optional<outcome> solve_halves(int fd, T& trace, const halves_options& options) {
    const std::optional<halves::stretch> s = halves::stretch_of(fd, options);
    if (!s)
        return std::nullopt;
    std::optional<outcome> two;
    try {
        two = halves::in_two(fd, *s, trace, true);
    } catch (const std::exception&) {
        // Memory or a thread refused: the streaming reader says what the
        // input comes to without them.
    }
    memory::trim();
    return two;
}

}  // namespace ferrow
