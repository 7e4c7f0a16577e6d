// ferrow_gen: writes a benchmark instance to standard output.
//
//   ferrow_gen WORKLOAD [SEED] [SCALE]
//
// tile      2000 x 2000 grid (SCALE rows of 2000 when given), every row tiled
//           with horizontal segments of length 2 to 6 sharing their ends: Yes
// shuffled  the tile records in random order: Yes
// chain     1 x 10,000,001 grid (SCALE records), length-2 segments chaining
//           the row into one group: Yes
// sparse    2147483647 x 2147483647 grid, 100,000 (SCALE) short segments
//           scattered at random
// long      2147483647 x 2147483647 grid, 100,000 (SCALE) segments of random
//           lengths up to 1,000,000,000 that never cross: Yes
// forced    3 x 1,000,002 grid, a vertical segment whose inner cell starts a
//           chain of 1,000,000 (SCALE) segments, every end of it forced: Yes
// late      the shuffled tile records and, last, one that retraces an
//           earlier segment: No, found only after the last record
// seeds     3 x 10,000,001 grid, a chain of 10,000,000 (SCALE) segments
//           along the middle row and two vertical segments whose inner
//           cells are the chain's two ends: the forcing from both ends meets
//           in the middle, No
// mesh      1000 x 1000 grid (SCALE a side), every cell linked to its right
//           and lower neighbour by a segment of length 2: one group with
//           nearly twice as many records as cells, No at the balance test
//
// Workloads whose witness is as large as the input, one per rule:
// ring      2 x 100,000 grid (SCALE columns), the cells around its edge one
//           cycle of length-2 segments, and one segment twice, on the far
//           side of the cycle from its first cell: No at the balance test,
//           the witness the whole cycle
// dumbbell  1 x 399,999 grid, 400,000 records (SCALE), a path of length-2 segments
//           with its first and its last segment twice: No at the balance
//           test, the witness the whole path
// relay     4 x 500,001 grid, 1,000,002 records (SCALE the chain's length):
//           a vertical segment whose inner cell starts a forcing chain of
//           500,000 segments along row 2, which ends on the inner cell of
//           another vertical segment, and as many dominoes along row 4
//           apart from it: No by forced ends, the forcing chains through
//           half the input
// crossing  the long workload with, last, a vertical segment that crosses
//           the inner cells of its third record: No by placement, found
//           only after the last record
//
// For ferrow-explain --all:
// problems  2147483647 x 2147483647 grid, 10,000 (SCALE) problems of each
//           rule, each in a small knot of records of its own, the knots in
//           random order at random columns, among 1,000,000 dominoes that
//           pass: No; taking out one record per knot makes it pass
// crowd     1 x 2 grid, 1,000,000 (SCALE) records on the same two cells:
//           No, by the five-end rule, with that many problems on one cell
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct record {
    std::int64_t x, y, len;
    char dir;
};

std::vector<record> tile(std::int64_t rows, std::mt19937_64& rng) {
    const std::int64_t cols = 2000;
    std::vector<record> out;
    std::uniform_int_distribution<std::int64_t> len(2, 6);
    for (std::int64_t r = 1; r <= rows; ++r)
        for (std::int64_t c = 1; c < cols;) {
            const std::int64_t l = std::min(len(rng), cols - c + 1);
            out.push_back({r, c, l, 'R'});
            c += l - 1;
        }
    return out;
}

void print(std::int64_t n, std::int64_t m, const std::vector<record>& recs) {
    std::string buf;
    buf.reserve(1 << 20);
    buf += std::to_string(n) + ' ' + std::to_string(m) + ' ' + std::to_string(recs.size()) + '\n';
    char line[96];
    for (const record& r : recs) {
        const int len = std::snprintf(line, sizeof line, "%lld %lld %lld %c\n",
                                      static_cast<long long>(r.x), static_cast<long long>(r.y),
                                      static_cast<long long>(r.len), r.dir);
        buf.append(line, static_cast<std::size_t>(len));
        if (buf.size() > (1 << 20) - 100) {
            std::fwrite(buf.data(), 1, buf.size(), stdout);
            buf.clear();
        }
    }
    std::fwrite(buf.data(), 1, buf.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ferrow_gen WORKLOAD [SEED] [SCALE]\n");
        return 2;
    }
    const std::string w = argv[1];
    std::mt19937_64 rng(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
    const std::int64_t scale = argc > 3 ? std::strtoll(argv[3], nullptr, 10) : 0;
    const std::int64_t big = 2147483647;
    std::vector<record> recs;
    if (w == "tile" || w == "shuffled" || w == "late") {
        const std::int64_t rows = scale > 0 ? scale : 2000;
        recs = tile(rows, rng);
        if (w != "tile")
            std::shuffle(recs.begin(), recs.end(), rng);
        if (w == "late") {
            // The first segment with an inner cell, retraced from its far end.
            for (const record& r : recs)
                if (r.len >= 3) {
                    recs.push_back({r.x, r.y + r.len - 1, r.len, 'L'});
                    break;
                }
        }
        print(rows, 2000, recs);
    } else if (w == "chain") {
        const std::int64_t k = scale > 0 ? scale : 10000000;
        for (std::int64_t i = 1; i <= k; ++i)
            recs.push_back({1, i, 2, 'R'});
        print(1, k + 1, recs);
    } else if (w == "sparse") {
        const std::int64_t k = scale > 0 ? scale : 100000;
        std::uniform_int_distribution<std::int64_t> pos(10, big - 10), len(2, 5), dir(0, 3);
        for (std::int64_t i = 0; i < k; ++i)
            recs.push_back({pos(rng), pos(rng), len(rng), "DURL"[dir(rng)]});
        print(big, big, recs);
    } else if (w == "ring") {
        const std::int64_t cols = scale > 0 ? scale : 100000;
        for (std::int64_t c = 1; c < cols; ++c)
            recs.push_back({1, c, 2, 'R'});
        recs.push_back({1, cols, 2, 'D'});
        for (std::int64_t c = cols; c > 1; --c)
            recs.push_back({2, c, 2, 'L'});
        recs.push_back({2, 1, 2, 'U'});
        recs.push_back({2, cols, 2, 'L'});
        print(2, cols, recs);
    } else if (w == "dumbbell") {
        const std::int64_t k = scale > 0 ? scale : 400000;
        recs.push_back({1, 1, 2, 'R'});
        for (std::int64_t c = 1; c <= k - 2; ++c)
            recs.push_back({1, c, 2, 'R'});
        recs.push_back({1, k - 2, 2, 'R'});
        print(1, k - 1, recs);
    } else if (w == "relay") {
        const std::int64_t h = scale > 0 ? scale : 500000;
        recs.push_back({1, 1, 3, 'D'});
        for (std::int64_t c = 1; c <= h; ++c)
            recs.push_back({2, c, 2, 'R'});
        recs.push_back({1, h + 1, 3, 'D'});
        for (std::int64_t c = 1; c <= h; ++c)
            recs.push_back({4, c, 2, 'R'});
        print(4, h + 1, recs);
    } else if (w == "long" || w == "crossing") {
        // Runs across the rows of the top half, each on a row of its own,
        // and runs down the columns of the bottom half, each in a column of
        // its own: none can meet another.
        const std::int64_t k = scale > 0 ? scale : 100000, half = std::int64_t{1} << 30;
        std::uniform_int_distribution<std::int64_t> len(2, 1000000000), coin(0, 1);
        std::vector<std::int64_t> lines(static_cast<std::size_t>(k));
        for (std::int64_t i = 0; i < k; ++i)
            lines[static_cast<std::size_t>(i)] = 1 + i * (half / k);
        for (std::int64_t i = 0; i < k; ++i) {
            const std::int64_t l = len(rng);
            const std::int64_t line = lines[static_cast<std::size_t>(i)];
            std::uniform_int_distribution<std::int64_t> from(1, big - l);
            const std::int64_t a = from(rng);
            const bool forward = coin(rng) != 0;
            if (i % 2 == 0)
                recs.push_back({line, forward ? a : a + l - 1, l, forward ? 'R' : 'L'});
            else
                recs.push_back({half + std::min(a, big - half - l), line, l, 'D'});
        }
        if (w == "crossing") {
            const record& r = recs[2];
            const std::int64_t first = r.dir == 'R' ? r.y : r.y - r.len + 1;
            recs.push_back({r.x - 1, first + std::max<std::int64_t>(r.len / 2, 1), 3, 'D'});
        }
        print(big, big, recs);
    } else if (w == "forced") {
        const std::int64_t k = scale > 0 ? scale : 1000000;
        recs.push_back({1, 1, 3, 'D'});
        for (std::int64_t i = 1; i < k; ++i)
            recs.push_back({2, i, 2, 'R'});
        print(3, k + 1, recs);
    } else if (w == "seeds") {
        const std::int64_t k = scale > 0 ? scale : 10000000;
        for (std::int64_t i = 1; i <= k; ++i)
            recs.push_back({2, i, 2, 'R'});
        recs.push_back({1, 1, 3, 'D'});
        recs.push_back({1, k + 1, 3, 'D'});
        print(3, k + 1, recs);
    } else if (w == "mesh") {
        const std::int64_t side = scale > 0 ? scale : 1000;
        for (std::int64_t r = 1; r <= side; ++r)
            for (std::int64_t c = 1; c <= side; ++c) {
                if (c < side)
                    recs.push_back({r, c, 2, 'R'});
                if (r < side)
                    recs.push_back({r, c, 2, 'D'});
            }
        print(side, side, recs);
    } else if (w == "crowd") {
        // One cell that carries every segment end: the worst case of the
        // five-end rule's problems, each of which lists the ends left there.
        const std::int64_t k = scale > 0 ? scale : 1000000;
        for (std::int64_t i = 0; i < k; ++i)
            recs.push_back({1, 1, 2, 'R'});
        print(1, 2, recs);
    } else if (w == "problems") {
        const std::int64_t each = scale > 0 ? scale : 10000;
        std::uniform_int_distribution<std::int64_t> col(10, 1000000000);
        std::vector<std::vector<record>> knots;
        for (std::int64_t i = 0; i < 4 * each; ++i) {
            // Each knot on rows of its own, from (r, c).
            const std::int64_t r = 10 * i + 10, c = col(rng);
            switch (i % 4) {
            case 0:  // two inner cells crossing
                knots.push_back({{r + 1, c, 3, 'R'}, {r, c + 1, 3, 'D'}});
                break;
            case 1:  // six ends on one cell
                knots.push_back({{r, c, 2, 'R'}, {r, c, 2, 'L'}, {r, c, 2, 'U'}, {r, c, 2, 'D'}, {r, c, 2, 'R'}, {r, c, 2, 'D'}});
                break;
            case 2:  // a forced end found occupied
                knots.push_back({{r + 1, c, 3, 'R'}, {r + 1, c + 1, 2, 'U'}, {r, c + 1, 2, 'R'}, {r, c + 3, 3, 'L'}});
                break;
            default:  // three cells, four records
                knots.push_back({{r, c, 2, 'R'}, {r, c + 1, 2, 'R'}, {r, c + 2, 2, 'L'}, {r, c, 2, 'R'}});
            }
        }
        const std::int64_t dominoes = 1000000, top = 10 * 4 * each + 100;
        for (std::int64_t i = 0; i < dominoes; i += 1000) {
            std::vector<record> row;
            for (std::int64_t j = i; j < i + 1000; ++j)
                row.push_back({top + j / 1000, 3 * (j % 1000) + 1, 2, 'R'});
            knots.push_back(std::move(row));
        }
        std::shuffle(knots.begin(), knots.end(), rng);
        for (const auto& k : knots)
            recs.insert(recs.end(), k.begin(), k.end());
        print(big, big, recs);
    } else {
        std::fprintf(stderr, "ferrow_gen: unknown workload '%s'\n", w.c_str());
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
