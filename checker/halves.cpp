// ferrow: reading a regular file in two halves at once.
#include "halves.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <variant>
#include <exception>

#include "at_once.h"
#include "check.h"
#include "file_view.h"
#include "memory.h"
#include "split.h"

namespace ferrow {

namespace {

// The most a reader of a half takes at a time. Each page of a block and of
// its masks is touched once and then read again for every block, so a
// small block costs few faults; a read of 128 KiB still takes far longer
// than the call, and the block with its arrays stays in the core's cache.
constexpr std::size_t half_block = std::size_t{128} << 10;
// The bytes past the split looked through for a record's start.
constexpr std::size_t search = std::size_t{64} << 10;
// The first stretch looked through: a page.
constexpr std::size_t first_search = std::size_t{4} << 10;

// The first half's steps: ferrow's, but where the half ends, which is not
// the input's end, the records read so far decide nothing yet.
struct first_half : checking::placing<no_trace> {
    const reader& read;
    std::int64_t records = 0;
    std::int64_t k = 0;

    void header(const ferrow::header& h) {
        k = h.k;
        placing::header(h);
    }

    bool record(std::int64_t i, const ferrow::record& r, const segment& s, const reader& rd) {
        ++records;
        return placing::record(i, r, s, rd);
    }
    bool decided() { return read.ended() == reader::ending::no && placing::decided(); }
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
// second half's work on the other thread. Both are made, and their memory
// taken, before it starts, so that it allocates nothing.
second_half read_second(reader& read, checking::placing<no_trace>& steps, const std::atomic<bool>& stop) {
    second_half half;
    record r;
    segment s;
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

// Where the second half begins: a record's start at or after `at`. A short
// stretch is looked through first, and four times more only while none
// holds one: records are short, so the first almost always does, and its
// few pages are all this touches. record_start() reads a stretch from its
// start, so a stretch cut shorter finds the same place or none.
std::optional<std::int64_t> second_start(int fd, std::int64_t at, std::int64_t to) {
    std::string bytes;
    for (std::size_t most = first_search;; most *= 4) {
        bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(to - at, static_cast<std::int64_t>(most))));
        file_view view(fd, at, to, bytes.size());
        bytes.resize(static_cast<std::size_t>(view.sgetn(bytes.data(), static_cast<std::streamsize>(bytes.size()))));
        if (auto i = split::record_start(bytes))
            return at + static_cast<std::int64_t>(*i);
        if (bytes.size() < most || most >= search)
            return std::nullopt;
    }
}

// The whole input in one, as a stream.
outcome in_one(int fd, std::int64_t from, std::int64_t to) {
    file_view view(fd, from, to, std::size_t{1} << 20);
    return solve(view);
}

// The rules after reading, on the records placed.
outcome decide(checking::placed p) {
    no_trace none;
    if (!checking::placed_apart(p.place, none))
        return checking::verdict(false);
    auto linked = checking::link(std::move(p), none);
    if (auto* cells = std::get_if<end_cells>(&linked))
        return checking::propagate_and_balance(std::move(*cells), none);
    return std::get<outcome>(linked);
}

// What reading the two halves came to: the records placed, for the rules
// to go on with, or the outcome already; nothing when only reading the
// input in one gives it.
using halves_read = std::optional<std::variant<checking::placed, outcome>>;

// Joins what the first half read, `alone` its outcome and `ended` how its
// reading ended, with the second half's records.
halves_read join(first_half& first, reader::ending ended, std::optional<outcome> alone, const second_half& second,
                 checking::placing<no_trace>& steps) {
    if (alone && ended == reader::ending::no)
        return std::move(*alone);  // decided within the first half
    if (!alone)                    // every record announced lies in the first half
        return std::move(*first.out);
    // The half ended inside the header or a record: the second half's start
    // was not a record's.
    if (ended != reader::ending::between_records || second.failed || first.k > max_records)
        return std::nullopt;
    const std::int64_t records = first.records + second.records;
    // A record that clashes with itself among those announced ends the run
    // there, as it would read in one.
    if (second.clash)
        return records <= first.k ? halves_read(checking::verdict(false)) : std::nullopt;
    if (!second.whole || records != first.k)
        return std::nullopt;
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
// alone. The second half's reader, block and arrays are made here before
// its thread starts and let go here after it ends (at_once), and both
// readers' blocks go before the halves' arrays are joined.
halves_read read_two(int fd, std::int64_t from, std::int64_t middle, std::int64_t to) {
    file_view view(fd, from, middle, half_block);
    std::optional<reader> read(std::in_place, view);
    header h;
    if (read->read_header(h))
        return std::nullopt;  // read in one, the header breaks the format
    std::atomic<bool> stop{false};
    no_trace none;
    file_view second_view(fd, middle, to, half_block, &stop);
    std::optional<reader> second_read(std::in_place, second_view, h);
    second_read->ready();
    checking::placing<no_trace> steps{none, std::nullopt};
    steps.header(h);

    first_half first{{none, std::nullopt}, *read};
    std::optional<outcome> alone;
    std::exception_ptr failed;
    second_half second;
    at_once([&] { second = read_second(*second_read, steps, stop); },
            [&] {
                try {
                    alone = checking::read_records(*read, first, h);
                } catch (...) {
                    failed = std::current_exception();
                }
                if (failed || !alone || read->ended() != reader::ending::between_records)
                    stop.store(true);
            });
    if (failed)
        std::rethrow_exception(failed);
    const reader::ending ended = read->ended();
    read.reset();
    second_read.reset();
    return join(first, ended, std::move(alone), second, steps);
}

// The outcome from the two halves, or nothing when only reading the input
// in one gives it.
std::optional<outcome> in_two(int fd, std::int64_t from, std::int64_t to, std::int64_t split_at) {
    const std::optional<std::int64_t> middle = second_start(fd, split_at, to);
    if (!middle)
        return std::nullopt;
    halves_read read = read_two(fd, from, *middle, to);
    if (!read)
        return std::nullopt;
    if (auto* placed = std::get_if<checking::placed>(&*read))
        return decide(std::move(*placed));
    return std::get<outcome>(std::move(*read));
}

}  // namespace

std::optional<file_outcome> solve_file(int fd, const halves_options& options) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const off_t from = lseek(fd, 0, SEEK_CUR);
    if (from < 0 || st.st_size - from < options.least)
        return std::nullopt;
    const std::int64_t to = st.st_size;
    const std::int64_t split_at = from + std::clamp<std::int64_t>(options.split.value_or((to - from) / 2), 0, to - from);
    try {
        std::optional<outcome> two = in_two(fd, from, to, split_at);
        memory::trim();
        if (two)
            return file_outcome{std::move(*two), true};
    } catch (const std::exception&) {
        // Memory or a thread refused: the input is read in one, which says
        // what it comes to without them.
        memory::trim();
    }
    return file_outcome{in_one(fd, from, to), false};
}

}  // namespace ferrow
