// ferrow-explain: the words every form says alike: the rules' names, what a
// record does in a witness, what a note says.
#pragma once

#include <string>

#include "explanation.h"

namespace ferrow::explain {

// The rules as the text and the JSON name them: rule 2 has two parts.
struct rule_name {
    int number;
    const char* name;
};
rule_name name_of(rule r);

// What a record does in a witness, in one vocabulary for the text and the
// JSON: it makes the cell an inner cell; it meets an inner cell already
// taken; it stays on its start cell and covers it twice; it has one end, or
// both, on the cell; it forces the next cell of a chain; it joins two cells
// of an unbalanced part.
enum class role { makes_inner, meets, covers_twice, end, both_ends, forces, joins };

// What a note says, in the same words in the text and the JSON.
std::string hint_of(const explanation& e, const note& n);

}  // namespace ferrow::explain
