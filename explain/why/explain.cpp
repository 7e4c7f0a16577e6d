// ferrow-explain: running ferrow's own checking routine with a tracer that
// keeps what the deciding phase saw, and turning it into cells and records.
#include "explain.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <utility>

#include "balance_witness.h"
#include "check.h"
#include "first_clash.h"
#include "forcing_chains.h"
#include "inner_owners.h"
#include "link_ends.h"
#include "memory.h"

namespace ferrow::explain {

rule_name name_of(rule r) {
    static constexpr rule_name names[] = {{1, "placement"}, {2, "ends"}, {2, "forced ends"}, {3, "balance"}};
    return names[static_cast<int>(r)];
}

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

std::string escaped(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

namespace {

// The length of the quoted text at the start of `text` ("..." after it
// included, when cut), or 0: quote() escapes a quote inside with a backslash.
std::size_t quoted_length(std::string_view text) {
    if (text.empty() || text[0] != '"')
        return 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return text.substr(i + 1).starts_with("...") ? i + 4 : i + 1;
    }
    return 0;
}

}  // namespace

std::optional<fault> fault_of(const outcome& o) {
    // "line L, column C: [record R: ]ITEM: " and then, in the reader's own
    // words, one of: "expected WHAT, found FOUND" (WHAT never holds
    // ", found "); "\"TOKEN\" is not WHAT: ..." for an item glued to the
    // next; "found FOUND before the number; ..." for a byte order mark.
    if (o.status != exit_input)
        return std::nullopt;
    fault f;
    const std::string& m = o.message;
    int used = 0;
    long long line = 0, column = 0, record = 0;
    if (std::sscanf(m.c_str(), "line %lld, column %lld: %n", &line, &column, &used) != 2 || used == 0)
        return std::nullopt;
    std::size_t at = static_cast<std::size_t>(used);
    used = 0;
    if (std::sscanf(m.c_str() + at, "record %lld: %n", &record, &used) == 1 && used > 0)
        at += static_cast<std::size_t>(used);
    const std::size_t item_end = m.find(": ", at);
    if (item_end == std::string::npos)
        return std::nullopt;
    f.line = line;
    f.column = column;
    f.record = record;
    f.item = m.substr(at, item_end - at);
    const std::string_view rest = std::string_view(m).substr(item_end + 2);
    if (rest.starts_with("expected ")) {
        const std::size_t found_at = rest.find(", found ");
        if (found_at == std::string_view::npos)
            return std::nullopt;
        f.expected = rest.substr(9, found_at - 9);
        f.found = rest.substr(found_at + 8);
    } else if (const std::size_t token = quoted_length(rest); token > 0 && rest.substr(token).starts_with(" is not ")) {
        const std::string_view what = rest.substr(token + 8);
        f.expected = what.substr(0, what.find(':'));
        f.found = rest.substr(0, token);
    } else if (rest.starts_with("found ") && rest.find(" before ") != std::string_view::npos) {
        f.found = rest.substr(6, rest.find(" before ") - 6);
        f.expected = "an integer";
    } else {
        return std::nullopt;
    }
    return f;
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

struct named_records {
    const std::function<void(std::size_t)>& each;

    void operator()(const all_hold&) const {}
    void operator()(const clash& c) const {
        each(c.earlier);
        each(c.later);
    }
    void operator()(const crowd& c) const {
        for (const std::uint32_t r : c.last)
            each(r);
    }
    void operator()(const blocked_end& b) const {
        add(b.forcing);
        if (const auto* held = std::get_if<chain>(&b.holder))
            add(*held);
        else
            each(std::get<blocked_end::inner_of>(b.holder).record);
    }
    void operator()(const imbalance& b) const {
        for (const std::size_t r : b.records)
            each(r);
    }
    void add(const chain& c) const {
        each(c.inner_of);
        for (const chain::step& s : c.steps)
            each(s.record);
    }
};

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
    std::visit(named_records{each}, a);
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

namespace {

// The witness of a cell that carries `ends` segment ends, more than 5: the
// records of the last six, walking back from the last record until they
// are found. Time O(the records from the first of them on), however many
// ends the cell carries.
crowd crowd_on(const record_log& records, cell at, std::uint64_t ends) {
    crowd c{at, ends, {}};
    std::size_t found = 0;
    for (std::size_t e = 2 * records.size(); e-- > 0 && found < witness_ends;)
        if (cell_of_end(records, e) == at)
            c.last[witness_ends - ++found] = static_cast<std::uint32_t>(e / 2);
    return c;
}

// What ferrow-explain hears of a run (see trace.h): the records as read,
// the end behind each link, how each end was forced and the groups
// counted, and which rule objected. A witness is worked out once the run
// has let its arrays go, from what the tracer kept; only the balance
// witness needs the end cells, and is worked out while they are at hand.
class tracer {
public:
    // With `places_later`, the records are kept without their lines and
    // columns, which saves finding them as they are read.
    tracer(explanation& e, bool places_later) : e_(e), places_later_(places_later) {}

    void header(const ferrow::header& h) {
        e_.rows = h.n;
        e_.cols = h.m;
        e_.records.reserve(checking::announced(h), !places_later_);
    }
    void record(std::int64_t, const record& r, const reader& at) {
        if (places_later_)
            e_.records.add(r, at.record_offset());
        else
            e_.records.add(r, at.record_start(), at.record_offset());
    }
    void records_read(const reader& at) { text_after_ = at.text_after(); }
    void clash() { objection_ = rule::placement; }
    // A slot for each end, taken before the checker's arrays for linking:
    // the pool then holds the pages the sort of the ends let go, touched
    // already, where fresh ones would each cost a fault.
    void linking(std::size_t slots) { ends_.reserve(slots); }
    void link_end(node u, std::size_t slot, std::uint64_t end) { ends_.add(u, slot, end); }
    void crowded(const crowded_cell& c) {
        objection_ = rule::ends;
        crowded_ = c;
    }
    void dropped(node w, std::size_t j, std::size_t last) { ends_.move(w, j, last); }
    void forced(node u, std::size_t i, node w) { forcings_.forced(u, i, w, ends_.slots()); }
    void blocked(const forced_clash& c) {
        objection_ = rule::forced_ends;
        blocked_ = c;
    }
    void group(const ferrow::group& g) {
        ++groups_;
        if (!fullest_ || g.entries - 2 * g.cells > fullest_->entries - 2 * fullest_->cells)
            fullest_ = g;
    }
    void unbalanced(const end_cells& cells, const ferrow::group& g) {
        objection_ = rule::balance;
        imbalance_ = balance_witness(cells, g, ends_, e_.records);
    }

    // The witness of the rule that objected, or what the rules saw when
    // they all held; the last the tracer is asked, as the balance witness
    // moves out.
    answer witness() && {
        switch (objection_.value_or(rule::balance)) {
        case rule::placement:
            return first_clash(e_.records);
        case rule::ends:
            return crowd_on(e_.records, crowded_.at, crowded_.ends);
        case rule::forced_ends:
            return blocked_on(blocked_);
        case rule::balance:
            break;
        }
        if (imbalance_)
            return std::move(*imbalance_);
        all_hold yes{ends_.nodes(), forcings_.count(), groups_, std::nullopt};
        if (fullest_)
            yes.fullest = group_counts{ends_.cell_of(e_.records, fullest_->root), fullest_->cells, fullest_->entries};
        return yes;
    }

    // Text after the last record, if the input read holds any.
    std::optional<spot> text_after() const { return text_after_; }

    // Every forced end, for the picture.
    buffer<cell> forced_cells() const { return forcings_.forced_cells(ends_, e_.records); }

private:
    // The forced end found occupied: how it was forced, and how it came to
    // be occupied before.
    blocked_end blocked_on(const forced_clash& c) const {
        const record_log& records = e_.records;
        const inner_owners owners(records);
        blocked_end b{ends_.cell_of(records, c.target), forcings_.to(c.front, ends_, records, owners),
                      blocked_end::inner_of{0}};
        b.forcing.steps.push_back({ends_.record(c.front, c.link), b.at});
        if (forcings_.was_forced(c.target))
            b.holder = forcings_.to(c.target, ends_, records, owners);
        else
            b.holder = blocked_end::inner_of{owners.of(b.at).value_or(0)};
        return b;
    }

    explanation& e_;
    bool places_later_;
    link_ends ends_;
    forcing_chains forcings_;
    std::uint64_t groups_ = 0;
    std::optional<ferrow::group> fullest_;
    std::optional<rule> objection_;
    crowded_cell crowded_;
    forced_clash blocked_{};
    std::optional<imbalance> imbalance_;
    std::optional<spot> text_after_;
};

}  // namespace

explanation explain(std::streambuf& in, bool picture, bool places_later) {
    explanation e;
    tracer t(e, places_later);
    e.result = solve(in, t);
    if (e.result.status != exit_verdict)
        return e;
    for (std::size_t i = 0; i < e.records.size(); ++i) {
        // Only the letter tells whether a record moves: the rest of the
        // record is not read.
        const char dir = e.records.dir(i);
        if (moving(dir))
            continue;
        const bool other_case = dir == 'd' || dir == 'u' || dir == 'r' || dir == 'l';
        e.notes.push_back({other_case ? note::kind::other_case
                           : dir >= '0' && dir <= '9' ? note::kind::digit
                                                      : note::kind::stays,
                           i, places_later ? spot{0, 0} : spot{e.records.line(i), e.records.column(i)}});
    }
    if (const std::optional<spot> after = t.text_after(); after && e.records.size() > 0)
        e.notes.push_back({note::kind::more_input, e.records.size() - 1, *after});
    if (picture)
        e.forced_cells = t.forced_cells();
    e.why = std::move(t).witness();
    return e;
}

}  // namespace ferrow::explain
