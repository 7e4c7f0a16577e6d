// ferrow-explain: every problem, not only the first: the greedy repair that
// takes out one record per objection until the records left pass.
#pragma once

#include <cstddef>
#include <optional>
#include <streambuf>
#include <vector>

#include "explanation.h"
#include "problems.h"
#include "record_log.h"

namespace ferrow::explain {

// The record taken out for an objection: under rule 1 the record that meets
// an inner cell already taken (the record itself when it covers its start
// cell twice); under the five-end limit the last record in input order with
// an end on the crowded cell; for a forced end found occupied the record of
// the chain's last step, the one that forces it; under rule 3 the last
// record of the witness in input order: the record the headline points at
// (deciding_record).
std::size_t culprit_of(const answer& a);

// The greedy repair of the records, in one pass per rule rather than one
// check per problem: the rule-1 culprits by one walk in input order over
// the runs that overlap another run at all, each met against the runs kept
// so far (per line a map of kept runs, across lines a segment tree over the
// lines whose nodes hold the union of the kept runs' intervals); then the
// five-end culprits by one walk over the end cells in row-major order (or,
// when ferrow's phases find the records left failing with no cell crowded,
// none, and the end cells those phases linked serve on); then forcing and
// balance, each connected part of the end cells (cells joined
// by records) checked on its own, and checked again only when a culprit
// took a record out of it or an inner cell from under it. Time
// O(k log k + c log^2 c) for k records and c runs that overlap another,
// plus the size of each part checked again per forcing or balance problem
// in it (at worst O(k) a problem); memory O(k). Without `walk`, a balance
// problem's part is left without its walk, which only the JSON document
// writes.
repair repair_all(const record_log& records, std::size_t limit, bool walk = true);

// An instance read for the repair. With `places_later`, the records' lines
// and columns are not kept: place_records must find those of the records
// shown. With `stop_past`, reading ends, as ferrow's does at a clash, once
// the records read hold more than that many rule-1 culprits: the repair
// takes those out first, in input order, so the first `stop_past` problems
// and the limit reached are settled by them. They are counted at ferrow's
// checkpoints and where the input breaks the format, so a break after the
// (stop_past + 1)-th culprit gives the problems, not the failure. Without
// it, every record is read (the repaired instance copies them all). The
// counts cost at most 8/7 of one rule-1 pass over the records read, as the
// checkpoints grow eightfold; none before the first checkpoint's 262,144.
whole_instance read_whole(std::streambuf& in, bool places_later = false,
                          std::optional<std::size_t> stop_past = std::nullopt);

// The records the JSON quotes: every one that a problem names, in input
// order. Time O(the records named + k / 64) for k records.
std::vector<std::size_t> records_to_quote(const repair& r, std::size_t k);

// The culprits, in input order.
std::vector<std::size_t> culprits_of(const repair& r);

}  // namespace ferrow::explain
