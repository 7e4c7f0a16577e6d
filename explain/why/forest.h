// ferrow-explain: a forest held as each node's parent, as the forcing
// chains and the search tree of the balance witness are: the walk up to a
// root, and where two walks up meet.
#pragma once

#include <cstddef>

#include "links.h"

namespace ferrow::explain {

// The parent of a root.
inline constexpr node no_parent = ~node{0};

// Where a walk up ends: the root, and the steps it took.
struct climbed {
    node root;
    std::size_t steps;
};

// Walks up from v, up(v) being the parent of v. Time O(steps).
template <class Up>
climbed climb(node v, Up&& up) {
    std::size_t steps = 0;
    for (node p = up(v); p != no_parent; p = up(v)) {
        v = p;
        ++steps;
    }
    return {v, steps};
}

// The lowest common ancestor of a and b, of one tree. Time O(the steps
// from each up to the root).
template <class Up>
node meet(node a, node b, Up&& up) {
    std::size_t da = climb(a, up).steps, db = climb(b, up).steps;
    for (; da > db; --da)
        a = up(a);
    for (; db > da; --db)
        b = up(b);
    while (a != b) {
        a = up(a);
        b = up(b);
    }
    return a;
}

}  // namespace ferrow::explain
