// The model checker over a dense grid. Reads the instance one character at
// a time and runs the three phases in order, each ending the run at its
// first objection: segment placement, forced-end propagation, component
// balance.
//
// Time O(n*m + k + total inner cells); memory O(n*m + k).
#include "model.h"

#include <deque>
#include <new>
#include <optional>
#include <utility>

namespace model {

namespace {

constexpr std::size_t max_links = 5;

// A failed read: the status and the message.
struct stop {
    int status;
    std::string message;
};

// A place in the input, line and column from 1.
struct place_in_text {
    std::int64_t line = 1, column = 1;
};

// Text for a message: quoted, with a quote and a backslash escaped, bytes
// outside printable ASCII as \xNN, and "..." after it when cut at 16 bytes.
std::string quoted(const std::string& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size() && i < 16; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '"' || b == '\\')
            out += std::string("\\") + static_cast<char>(b);
        else if (b >= 32 && b < 127)
            out += static_cast<char>(b);
        else
            out += std::string("\\x") + hex[b >> 4] + hex[b & 15];
    }
    return out + (bytes.size() > 16 ? "\"..." : "\"");
}

// Reads items by the input rules, one character at a time, knowing the
// line and column of the next one.
class text {
public:
    explicit text(std::streambuf& in) : in_(in) {}

    // Skips whitespace; whether a character follows.
    bool more() {
        for (int c = in_.sgetc(); c != eof; c = in_.sgetc()) {
            if (!space(c))
                return true;
            take();
        }
        return false;
    }

    // An integer in [lo, hi] named `what`, of record `index` (or of the
    // header when index is negative).
    std::int64_t integer(const char* what, std::int64_t index, std::int64_t lo, std::int64_t hi) {
        if (!more())
            fail(missing(what, "an integer", index));
        item_start_ = next_;
        std::string written;
        bool negative = false;
        if (in_.sgetc() == '+' || in_.sgetc() == '-') {
            negative = in_.sgetc() == '-';
            written += static_cast<char>(take());
        }
        if (!digit(in_.sgetc())) {
            // What stands there, up to the next whitespace.
            while (in_.sgetc() != eof && !space(in_.sgetc()) && written.size() < 40)
                written += static_cast<char>(take());
            fail(not_integer(what, index, written));
        }
        // Digits beyond any item's range make it out of range however many follow.
        std::string digits;
        while (digit(in_.sgetc())) {
            const char d = static_cast<char>(take());
            written += d;
            if (!(digits.empty() && d == '0') && digits.size() < 25)
                digits += d;
        }
        const std::string bad = where(item_start_, index) + what + ": expected an integer from " + std::to_string(lo) +
                                " to " + std::to_string(hi) + ", found " + quoted(written);
        if (digits.size() > 19)
            fail(bad);
        const unsigned long long magnitude = digits.empty() ? 0 : std::stoull(digits);
        // -2^63 is the one value whose magnitude is beyond the signed range.
        if (negative ? magnitude > 9223372036854775808ULL : magnitude > 9223372036854775807ULL)
            fail(bad);
        const std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        if (value < lo || value > hi)
            fail(bad);
        after_last_ = next_;
        last_ = {true, item_start_, written, what, index};
        return value;
    }

    // The next character that is not whitespace, the direction of record index.
    char letter(std::int64_t index) {
        if (!more())
            fail(missing("dir", "a direction letter", index));
        item_start_ = next_;
        const char c = static_cast<char>(take());
        after_last_ = next_;
        last_ = {true, item_start_, std::string(1, c), "dir", index};
        return c;
    }

    // Where the last item began.
    place_in_text item_start() const { return item_start_; }

    // "line L, column C: record R: " (no record for the header).
    static std::string where(place_in_text p, std::int64_t index) {
        return "line " + std::to_string(p.line) + ", column " + std::to_string(p.column) + ": " +
               (index >= 0 ? "record " + std::to_string(index + 1) + ": " : "");
    }

    std::int64_t k = 0;  // records announced, for the message of a missing one

private:
    static constexpr int eof = std::char_traits<char>::eof();
    static bool digit(int c) { return c >= '0' && c <= '9'; }
    static bool space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    int take() {
        const int c = in_.sbumpc();
        if (c == '\n')
            next_ = {next_.line + 1, 1};
        else
            ++next_.column;
        return c;
    }
    // The message for `written`, which stands where integer `what` of
    // record index belongs: a byte order mark at the very start; the item
    // before and this one written as one token, named from where that
    // token begins; or what stands there.
    std::string not_integer(const char* what, std::int64_t index, const std::string& written) const {
        if (!last_.any) {
            if (item_start_.line == 1 && item_start_.column == 1 && written.compare(0, 3, "\xEF\xBB\xBF") == 0)
                return where(item_start_, index) + what +
                       ": found a UTF-8 byte order mark (the bytes EF BB BF) before the number; "
                       "save the file as UTF-8 without a byte order mark";
        } else if (after_last_.line == item_start_.line && after_last_.column == item_start_.column) {
            const std::string kind = std::string(last_.what) == "dir" ? "a direction letter" : "an integer";
            const std::string next =
                index == last_.index ? std::string(what) : std::string(what) + " of record " + std::to_string(index + 1);
            return where(last_.start, last_.index) + last_.what + ": " + quoted(last_.written + written) + " is not " +
                   kind + ": " + last_.what + " ends at " + quoted(written.substr(0, 1)) + " and " + next +
                   " cannot begin there";
        }
        return where(item_start_, index) + what + ": expected an integer, found " + quoted(written);
    }
    std::string missing(const char* what, const char* expected, std::int64_t index) const {
        std::string message = where(after_last_, index) + what + ": expected " + expected + ", found the end of the input";
        if (index >= 0)
            message += " after " + std::to_string(index) + " of " + std::to_string(k) + " records";
        return message;
    }
    [[noreturn]] static void fail(std::string message) { throw stop{1, std::move(message)}; }

    // The item read last: where it began, as written, its name and record.
    struct item_read {
        bool any = false;
        place_in_text start;
        std::string written;
        const char* what = "";
        std::int64_t index = -1;
    };

    std::streambuf& in_;
    place_in_text next_, item_start_, after_last_;
    item_read last_;
};

// Walks the cells of a record one step at a time, as the rules describe:
// the start cell, then the inner cells, then the far end.
struct walk {
    std::int64_t row, col, dr, dc, inner, far_row, far_col;
};

walk lay(std::int64_t x, std::int64_t y, std::int64_t len, char dir) {
    walk w{x - 1, y - 1, 0, 0, 0, 0, 0};
    if (dir == 'D') w.dr = 1;
    if (dir == 'U') w.dr = -1;
    if (dir == 'R') w.dc = 1;
    if (dir == 'L') w.dc = -1;
    if (len >= 3) {
        w.inner = len - 2;
        w.far_row = w.row + (len - 1) * w.dr;
        w.far_col = w.col + (len - 1) * w.dc;
    } else {
        w.far_row = w.row + w.dr;
        w.far_col = w.col + w.dc;
    }
    return w;
}

// Marks the inner cells of w occupied and links its two end cells.
// Objects (false) at the first inner cell that is occupied already.
bool place(grid& g, const walk& w) {
    for (std::int64_t t = 1; t <= w.inner; ++t) {
        node& c = g[static_cast<std::size_t>(w.row + t * w.dr)][static_cast<std::size_t>(w.col + t * w.dc)];
        if (c.occupied)
            return false;
        c.occupied = true;
    }
    node& a = g[static_cast<std::size_t>(w.row)][static_cast<std::size_t>(w.col)];
    node& b = g[static_cast<std::size_t>(w.far_row)][static_cast<std::size_t>(w.far_col)];
    a.adj.push_back(&b);
    b.adj.push_back(&a);
    return true;
}

// Forced-end propagation: every occupied cell that carries segment ends
// forces their other ends, in first-in, first-out order; a forced end loses
// its link back to the forcing cell. Objects on a cell with more than five
// links or on a forced end that is occupied already.
// Time and memory O(n*m + links).
bool propagate(grid& g) {
    std::deque<node*> queue;
    for (auto& row : g)
        for (node& c : row) {
            if (c.occupied && !c.adj.empty())
                queue.push_back(&c);
            if (c.adj.size() > max_links)
                return false;
        }
    while (!queue.empty()) {
        const node snap = *queue.front();
        queue.pop_front();
        for (node* w : snap.adj) {
            if (w->occupied)
                return false;
            w->occupied = true;
            queue.push_back(w);
            for (auto& e : w->adj)
                if (e->row == snap.row && e->col == snap.col) {
                    e = w->adj.back();
                    w->adj.pop_back();
                    break;
                }
        }
    }
    return true;
}

// Counts the cells reachable from u through unvisited cells along the stored
// links, and the link entries of those cells, marking them visited. Uses an
// explicit stack, so a group of any length costs no call depth.
// Time O(cells + links of the group); memory O(cells of the group).
std::pair<std::int64_t, std::int64_t> dfs(node& u) {
    if (u.visited)
        return {0, 0};
    std::int64_t cells = 0, links = 0;
    std::vector<node*> stack{&u};
    u.visited = true;
    while (!stack.empty()) {
        node* v = stack.back();
        stack.pop_back();
        ++cells;
        links += static_cast<std::int64_t>(v->adj.size());
        for (node* w : v->adj)
            if (!w->visited) {
                w->visited = true;
                stack.push_back(w);
            }
    }
    return {cells, links};
}

// Component balance: every group, collected from root cells in row-major
// order, needs at least half as many cells as link entries.
bool balance(grid& g) {
    for (auto& row : g)
        for (node& c : row)
            if (!c.visited) {
                const auto [cells, links] = dfs(c);
                if (cells < links / 2)
                    return false;
            }
    return true;
}

result check(std::streambuf& in) {
    constexpr std::int64_t side = 2147483647, i32 = 2147483648;
    text t(in);
    const std::int64_t n = t.integer("n", -1, 0, side);
    const std::int64_t m = t.integer("m", -1, 0, side);
    t.k = t.integer("k", -1, INT64_MIN, INT64_MAX);
    if (n * m > max_cells || m > max_cells)
        return {2, false,
                "a grid of " + std::to_string(n) + " rows and " + std::to_string(m) + " columns is too large to hold"};
    grid g = build_grid(static_cast<std::int32_t>(n), static_cast<std::int32_t>(m));
    const auto rows = std::to_string(n) + (n == 1 ? " row" : " rows");
    const auto cols = std::to_string(m) + (m == 1 ? " column" : " columns");
    const std::string the_grid = "the grid of " + rows + " and " + cols;
    for (std::int64_t i = 0; i < t.k; ++i) {
        place_in_text at[4];
        const std::int64_t x = t.integer("x", i, -i32, i32 - 1);
        at[0] = t.item_start();
        const std::int64_t y = t.integer("y", i, -i32, i32 - 1);
        at[1] = t.item_start();
        const std::int64_t len = t.integer("len", i, -i32, i32 - 1);
        at[2] = t.item_start();
        const char dir = t.letter(i);
        at[3] = t.item_start();
        const walk w = lay(x, y, len, dir);
        const std::string start = "row " + std::to_string(x) + ", column " + std::to_string(y);
        if (n == 0 || m == 0)
            return {1, false, text::where(at[0], i) + "x: expected no record, since " + the_grid + " has no cells, found a record at " + start};
        if (w.row < 0 || w.row >= n)
            return {1, false, text::where(at[0], i) + "x: expected a row from 1 to " + std::to_string(n) + ", found " + std::to_string(x)};
        if (w.col < 0 || w.col >= m)
            return {1, false, text::where(at[1], i) + "y: expected a column from 1 to " + std::to_string(m) + ", found " + std::to_string(y)};
        if (w.far_row < 0 || w.far_row >= n || w.far_col < 0 || w.far_col >= m) {
            // Count the steps that stay on the grid, one at a time.
            std::int64_t room = 0;
            while (room < n + m && w.row + (room + 1) * w.dr >= 0 && w.row + (room + 1) * w.dr < n &&
                   w.col + (room + 1) * w.dc >= 0 && w.col + (room + 1) * w.dc < m)
                ++room;
            if (room == 0)
                return {1, false, text::where(at[3], i) + "dir: expected a direction that stays on " + the_grid + " from " + start + ", found " + quoted(std::string(1, dir))};
            return {1, false, text::where(at[2], i) + "len: expected at most " + std::to_string(room + 1) + " going " + dir + " from " + start + " on " + the_grid + ", found " + std::to_string(len)};
        }
        if (!place(g, w))
            return {};
    }
    return {0, propagate(g) && balance(g), {}};
}

}  // namespace

grid build_grid(std::int32_t n, std::int32_t m) {
    grid g(static_cast<std::size_t>(n), std::vector<node>(static_cast<std::size_t>(m)));
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < m; ++j) {
            g[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].row = i;
            g[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].col = j;
        }
    return g;
}

result solve(std::streambuf& in) {
    try {
        return check(in);
    } catch (const stop& s) {
        return {s.status, false, s.message};
    } catch (const std::bad_alloc&) {
        return {2, false, "out of memory"};
    }
}

}  // namespace model
