// ferrow: reading a regular file in two halves at once.
#include "halves.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "check.h"
#include "file_view.h"
#include "split.h"

namespace ferrow {

namespace {

// The most a reader of a half takes at a time: the two blocks together
// about the streaming reader's one.
constexpr std::size_t half_block = std::size_t{384} << 10;
// The bytes past the split looked through for a record's start.
constexpr std::size_t search = std::size_t{64} << 10;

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

// What the second half read: its records placed, how many, and whether it
// read cleanly to the end of the file or stopped at a record that clashes
// with itself (the last read).
struct second_half {
    std::optional<checking::placed> out;
    std::int64_t records = 0;
    bool whole = false;
    bool clash = false;
};

// Reads the header at `begin`, then places the records from `from`, a
// record's start, up to `to`.
second_half read_second(int fd, std::int64_t begin, std::int64_t from, std::int64_t to,
                        const std::atomic<bool>& stop) {
    second_half half;
    header h;
    {
        file_view head(fd, begin, from, 4096);
        reader read(head);
        if (read.read_header(h))
            return half;
    }
    file_view view(fd, from, to, half_block, &stop);
    reader read(view, h);
    no_trace none;
    checking::placing<no_trace> steps{none, std::nullopt};
    steps.header(h);
    record r;
    segment s;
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
    half.out = std::move(steps.out);
    return half;
}

std::optional<std::int64_t> second_start(int fd, std::int64_t at, std::int64_t to) {
    std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(to - at, search)), '\0');
    file_view view(fd, at, to, bytes.size());
    bytes.resize(static_cast<std::size_t>(view.sgetn(bytes.data(), static_cast<std::streamsize>(bytes.size()))));
    if (auto i = split::record_start(bytes))
        return at + static_cast<std::int64_t>(*i);
    return std::nullopt;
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

// The first half read up to `middle` while `second` is read on the other
// thread, and the two joined: the outcome, or nothing when only reading
// the input in one gives it. `stop` is set when the first half decides
// alone.
std::optional<outcome> first_and_join(int fd, std::int64_t from, std::int64_t middle, std::thread& other,
                                      std::atomic<bool>& stop, second_half& second) {
    file_view view(fd, from, middle, half_block);
    reader read(view);
    no_trace none;
    first_half first{{none, std::nullopt}, read};
    const std::optional<outcome> alone = checking::read_records(read, first);
    const bool handed_on = alone && read.ended() == reader::ending::between_records;
    if (!handed_on)
        stop.store(true);
    other.join();
    if (alone && read.ended() == reader::ending::no)
        return alone;  // decided within the first half
    if (!alone)        // every record announced lies in the first half
        return decide(std::move(*first.out));
    // The half ended inside the header or a record: the second half's start
    // was not a record's.
    if (!handed_on || !second.out || first.k > max_records)
        return std::nullopt;
    const std::int64_t records = first.records + second.records;
    // A record that clashes with itself among those announced ends the run
    // there, as it would read in one.
    if (second.clash)
        return records <= first.k ? std::optional<outcome>(checking::verdict(false)) : std::nullopt;
    if (!second.whole || records != first.k)
        return std::nullopt;
    first.out->place.append(std::move(second.out->place));
    first.out->ends.append(std::move(second.out->ends));
    second.out.reset();
    return decide(std::move(*first.out));
}

// The outcome from the two halves, or nothing when only reading the input
// in one gives it.
std::optional<outcome> in_two(int fd, std::int64_t from, std::int64_t to, std::int64_t split_at) {
    const std::optional<std::int64_t> middle = second_start(fd, split_at, to);
    if (!middle)
        return std::nullopt;
    std::atomic<bool> stop{false};
    second_half second;
    std::thread other([&] {
        try {
            second = read_second(fd, from, *middle, to, stop);
        } catch (const std::exception&) {
            second = {};
        }
    });
    try {
        return first_and_join(fd, from, *middle, other, stop, second);
    } catch (...) {
        if (other.joinable()) {
            stop.store(true);
            other.join();
        }
        throw;
    }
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
