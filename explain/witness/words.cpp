// ferrow-explain: the words every form says alike (see words.h).
#include "words.h"

#include <string>
#include <string_view>

#include "escape.h"

namespace ferrow::explain {

rule_name name_of(rule r) {
    static constexpr rule_name names[] = {{1, "placement"}, {2, "ends"}, {2, "forced ends"}, {3, "balance"}};
    return names[static_cast<int>(r)];
}

namespace {

std::string letter(char dir) { return quote(std::string_view(&dir, 1), false); }

}  // namespace

std::string hint_of(const explanation& e, const note& n) {
    const char dir = n.what == note::kind::more_input ? 0 : e.records.at(n.record).dir;
    const std::string stays = "has the letter " + letter(dir) + ", none of D, U, R and L: it stays on its start cell";
    switch (n.what) {
    case note::kind::other_case:
        return stays + "; did you mean " + static_cast<char>(dir - 'a' + 'A') + "?";
    case note::kind::digit:
        return stays + "; a digit where the letter stands: is a letter missing, and every later record shifted?";
    case note::kind::more_input:
        return "the input goes on after record " + std::to_string(n.record + 1) + ": is k too small?";
    case note::kind::stays:
        break;
    }
    return stays;
}

}  // namespace ferrow::explain
