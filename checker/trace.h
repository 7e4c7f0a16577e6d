// ferrow: what a run tells whoever watches it. ferrow watches nothing: its
// tracer's calls are empty and compile away; the explanation of a verdict
// passes a tracer of its own that keeps what it needs to say why.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cell_keys.h"
#include "segment.h"

namespace ferrow {

struct header;
class reader;
struct crowded_cell;
struct forced_clash;
struct group;
class end_cells;
using node = std::uint32_t;

// The calls a phase makes on its tracer, each where the event happens:
//
//   header(h)                 the header read
//   record(i, r, read)        record i (from 0) read; read.record_start()
//                             says where it starts (asked only by a tracer
//                             that wants it: finding it costs a scan of
//                             the line)
//   records_read(read)        all k records read; read.text_after() says
//                             what follows them without reading on
//   clash()                   placement objected: two inner cells meet
//   linking(slots)            the ends sorted, linking begins: one slot
//                             a segment end
//   link_end(u, slot, e)      segment end e gave node u the link in `slot`
//   crowded(c)                the five-end limit objected at c
//   dropped(w, j, last)       w's link in its slot `last` moved to slot `j`
//   forced(u, i, w)           u's i-th link forced w
//   blocked(c)                propagation objected: a forced end occupied
//   group(g)                  the balance test counted group g
//   unbalanced(cells, g)      the balance test objected at group g
//   balanced(cells)           the balance test found every group
//                             balanced, on the end cells as it left them
//
// A file read in two halves at once (halves.h) has the second half's
// records heard by a tracer of the tracer's own, T::half, made by
// second_half(offset) for the half that begins `offset` bytes into the
// input, and joined after the first half's records by join(half).
struct no_trace {
    void header(const ferrow::header&) {}
    void record(std::int64_t, const record&, const reader&) {}
    void records_read(const reader&) {}
    void clash() {}
    void linking(std::size_t) {}
    void link_end(node, std::size_t, std::uint64_t) {}
    void crowded(const crowded_cell&) {}
    void dropped(node, std::size_t, std::size_t) {}
    void forced(node, std::size_t, node) {}
    void blocked(const forced_clash&) {}
    void group(const ferrow::group&) {}
    void unbalanced(const end_cells&, const ferrow::group&) {}
    void balanced(const end_cells&) {}
    using half = no_trace;
    no_trace second_half(std::int64_t) { return {}; }
    void join(no_trace&&) {}
};

}  // namespace ferrow
