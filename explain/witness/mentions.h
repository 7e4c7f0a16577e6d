// ferrow-explain: what a witness mentions, one walk for every form: each
// record it names, what the record does there (its role) and the cells it
// does it on, in lists read off the witness as they are asked for.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "explanation.h"

namespace ferrow::explain {

// What a record does in a witness: it makes a cell an inner cell; it meets
// an inner cell already taken; it stays on its start cell and covers it
// twice; it has one end, or both, on a crowded cell; it forces the next
// cell of a chain; it joins two cells of an unbalanced part.
enum class role { makes_inner, meets, covers_twice, end, both_ends, forces, joins };

// One record as a witness mentions it. `at` is the cell it does it on: the
// deciding cell, or in a chain the seed (makes_inner) or the end it forces
// (forces), `from` being then the cell before, on which it has an end. A
// record that joins two cells joins its own two end cells, and names none
// here.
struct mention {
    std::size_t record;
    role what;
    cell at, from;
};

// The lists a witness mentions records in: the two records of a clash (or
// the one that covers its cell twice); the last ends on a crowded cell; the
// record whose inner cell a forced end found occupied; a chain, seed first,
// that forces the deciding cell, or that forced it before; an unbalanced
// part's records.
enum class list_kind { clash, ends, inner, forcing, holder, part };

// One list of mentions. A chain or a part can be as long as the input, so
// their mentions are made as they are asked for, each in constant time.
class mention_list {
public:
    list_kind which() const { return which_; }
    bool is_chain() const { return which_ == list_kind::forcing || which_ == list_kind::holder; }
    std::size_t size() const { return size_; }
    mention operator[](std::size_t i) const {
        if (chain_ != nullptr) {
            if (i == 0)
                return {chain_->inner_of, role::makes_inner, chain_->seed, chain_->seed};
            const chain::step& s = chain_->steps[i - 1];
            return {s.record, role::forces, s.forced, i == 1 ? chain_->seed : chain_->steps[i - 2].forced};
        }
        if (part_ != nullptr)
            return {part_->records[i], role::joins, {}, {}};
        return few_[i];
    }
    // The part's cells, for a part; none for the other lists.
    std::span<const cell> cells() const {
        return part_ == nullptr ? std::span<const cell>{} : std::span<const cell>{part_->cells.data(), part_->cells.size()};
    }

    static mention_list of(const chain& c, list_kind which);
    static mention_list of(const imbalance& b);
    static mention_list of(list_kind which, std::span<const mention> few);

private:
    list_kind which_ = list_kind::clash;
    std::size_t size_ = 0;
    const chain* chain_ = nullptr;
    const imbalance* part_ = nullptr;
    std::array<mention, witness_ends> few_{};
};

// The lists a witness mentions records in, in the order the text tells
// them: for a forced end found occupied, the chain that forces it, then why
// it was occupied. None for Yes. The lists refer to the witness: it must
// outlive them.
std::vector<mention_list> mentions_of(const answer& a);

}  // namespace ferrow::explain
