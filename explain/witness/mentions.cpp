// ferrow-explain: what a witness mentions (see mentions.h).
#include "mentions.h"

#include <algorithm>
#include <variant>

namespace ferrow::explain {

mention_list mention_list::of(const chain& c, list_kind which) {
    mention_list l;
    l.which_ = which;
    // The seed counts as mention 0, ahead of the steps: a chain of 3 steps gives 4 mentions, and
    // one without steps still gives 1.
    l.size_ = c.steps.size() + 1;
    l.chain_ = &c;
    return l;
}

mention_list mention_list::of(const imbalance& b) {
    mention_list l;
    l.which_ = list_kind::part;
    l.size_ = b.records.size();
    l.part_ = &b;
    return l;
}

// Copies the mentions, so `few` may be a local array of the caller. It must hold at most
// witness_ends of them, as the copy into `few_` checks no bound. `chain_` and `part_` stay null,
// which makes operator[] read `few_`.
mention_list mention_list::of(list_kind which, std::span<const mention> few) {
    mention_list l;
    l.which_ = which;
    l.size_ = few.size();
    std::copy(few.begin(), few.end(), l.few_.begin());
    return l;
}

namespace {

struct lists_of {
    std::vector<mention_list>& out;

    void operator()(const all_hold&) const {}

    void operator()(const clash& c) const {
        if (c.earlier == c.later) {
            const mention one[] = {{c.later, role::covers_twice, c.at, c.at}};
            out.push_back(mention_list::of(list_kind::clash, one));
        } else {
            const mention two[] = {{c.earlier, role::makes_inner, c.at, c.at}, {c.later, role::meets, c.at, c.at}};
            out.push_back(mention_list::of(list_kind::clash, two));
        }
    }

    void operator()(const crowd& c) const {
        // The six ends fold into at most six mentions, so they fit: records 3, 3, 5, 7, 8, 9 give
        // five, the first as both_ends.
        std::vector<mention> ends;
        for (const ended& end : ends_of(c))
            ends.push_back({end.record, end.both ? role::both_ends : role::end, c.at, c.at});
        out.push_back(mention_list::of(list_kind::ends, ends));
    }

    void operator()(const blocked_end& b) const {
        out.push_back(mention_list::of(b.forcing, list_kind::forcing));
        // get_if points into the witness itself, so the list's pointer to this chain outlives the
        // call.
        if (const auto* held = std::get_if<chain>(&b.holder)) {
            out.push_back(mention_list::of(*held, list_kind::holder));
        } else {
            const mention inner[] = {{std::get<blocked_end::inner_of>(b.holder).record, role::makes_inner, b.at, b.at}};
            out.push_back(mention_list::of(list_kind::inner, inner));
        }
    }

    void operator()(const imbalance& b) const { out.push_back(mention_list::of(b)); }
};

}  // namespace

std::vector<mention_list> mentions_of(const answer& a) {
    std::vector<mention_list> out;
    // The visitor takes each alternative by reference, so the lists point into `a`, not into a
    // copy.
    std::visit(lists_of{out}, a);
    return out;
}

}  // namespace ferrow::explain
