// ferrow-explain: the queries on a witness and on an explanation: the rule
// and the cell that decided, the records named, the texts quoted.
#include "explanation.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>

#include "memory.h"
#include "mentions.h"

namespace ferrow::explain {

namespace {

// Asks for huge pages for the room a long list has reserved: a list as long
// as the input, in small pages, costs a fault for each 4 KiB of it.
template <class T>
void huge_pages_for(std::vector<T>& list) {
    const auto from = reinterpret_cast<std::uintptr_t>(list.data() + list.size());
    const auto to = reinterpret_cast<std::uintptr_t>(list.data() + list.capacity());
    const std::uintptr_t first = (from + memory::huge_page - 1) / memory::huge_page * memory::huge_page;
    const std::uintptr_t last = to / memory::huge_page * memory::huge_page;
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

std::vector<ended> ends_of(const crowd& c) {
    // The ends come in input order, so a record's two ends are neighbours.
    std::vector<ended> out;
    for (const std::uint32_t r : c.last)
        if (!out.empty() && out.back().record == r)
            out.back().both = true;
        else
            out.push_back({r, false});
    return out;
}

cell cell_of_end(const record_log& records, std::uint64_t e) {
    const segment s = locate(records.at(e / 2));
    return e % 2 == 0 ? cell{static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.col)}
                      : cell{static_cast<std::uint32_t>(s.far_row), static_cast<std::uint32_t>(s.far_col)};
}

std::optional<rule> rule_of(const answer& a) {
    static constexpr std::optional<rule> rules[] = {std::nullopt, rule::placement, rule::ends, rule::forced_ends,
                                                     rule::balance};
    return rules[a.index()];
}

namespace {

struct cell_of_witness {
    std::optional<cell> operator()(const all_hold&) const { return std::nullopt; }
    std::optional<cell> operator()(const imbalance& b) const { return b.group.first; }
    std::optional<cell> operator()(const auto& w) const { return w.at; }
};

}  // namespace

std::optional<cell> deciding_cell(const answer& a) { return std::visit(cell_of_witness{}, a); }

namespace {

struct record_deciding {
    std::optional<std::size_t> operator()(const all_hold&) const { return std::nullopt; }
    std::optional<std::size_t> operator()(const clash& c) const { return c.later; }
    std::optional<std::size_t> operator()(const crowd& c) const { return c.last.back(); }
    std::optional<std::size_t> operator()(const blocked_end& b) const { return b.forcing.steps[b.forcing.steps.size() - 1].record; }
    std::optional<std::size_t> operator()(const imbalance& b) const {
        return *std::max_element(b.records.begin(), b.records.end());
    }
};

}  // namespace

void for_each_named(const answer& a, const std::function<void(std::size_t)>& each) {
    for (const mention_list& l : mentions_of(a))
        for (std::size_t i = 0; i < l.size(); ++i)
            each(l[i].record);
}

std::vector<std::size_t> records_named(const answer& a) {
    // A witness can name every record: room for them all at once, as
    // growing the list would copy it into pages touched anew.
    std::size_t count = 0;
    for_each_named(a, [&count](std::size_t) { ++count; });
    std::vector<std::size_t> out;
    out.reserve(count);
    huge_pages_for(out);
    for_each_named(a, [&out](std::size_t r) { out.push_back(r); });
    ascending_once(out);
    return out;
}

void ascending_once(std::vector<std::size_t>& which) {
    // A witness can name every record: a bitmap of them is read off in
    // order where a sort would take most of the time the check took.
    const std::size_t most = which.empty() ? 0 : *std::max_element(which.begin(), which.end());
    if (which.size() < 4096 || most / 64 > which.size()) {
        std::sort(which.begin(), which.end());
        which.erase(std::unique(which.begin(), which.end()), which.end());
        return;
    }
    std::vector<std::uint64_t> seen(most / 64 + 1, 0);
    for (const std::size_t r : which)
        seen[r / 64] |= std::uint64_t{1} << (r % 64);
    which.clear();
    for (std::size_t w = 0; w < seen.size(); ++w)
        for (std::uint64_t bits = seen[w]; bits != 0; bits &= bits - 1)
            which.push_back(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
}

std::optional<std::size_t> deciding_record(const answer& a) { return std::visit(record_deciding{}, a); }

std::size_t plain_text(const record& r, char* out) {
    char* p = out;
    for (const std::int32_t v : {r.x, r.y, r.len}) {
        p = std::to_chars(p, p + 12, v).ptr;
        *p++ = ' ';
    }
    *p++ = r.dir;
    return static_cast<std::size_t>(p - out);
}

bool quoted_plainly(const explanation& e, std::size_t i) {
    return e.texts.read && !std::binary_search(e.texts.records.begin(), e.texts.records.end(), i);
}

std::optional<quoted> text_of(const explanation& e, std::size_t i) {
    if (!e.texts.read)
        return std::nullopt;
    quoted q;
    const quotes& t = e.texts;
    const auto found = std::lower_bound(t.records.begin(), t.records.end(), i);
    if (found == t.records.end() || *found != i) {
        q.size = static_cast<std::uint8_t>(plain_text(e.records.at(i), q.bytes));
        return q;
    }
    const auto k = static_cast<std::size_t>(found - t.records.begin());
    const std::size_t from = k == 0 ? 0 : t.ends[k - 1] / 2, to = t.ends[k] / 2;
    std::memcpy(q.bytes, t.bytes.data() + from, to - from);
    q.size = static_cast<std::uint8_t>(to - from);
    q.cut = t.ends[k] % 2 == 1;
    return q;
}

}  // namespace ferrow::explain
