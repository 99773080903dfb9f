// Chains of gram occurrences, the core of approximate matching.
//
// A query run is cut into grams, each spanning [start, end) in the run's
// own coordinates. In one document the grams found form chains: sequences
// of occurrences in increasing gram order and increasing document
// position. A link from gram a to gram b is allowed when the difference
// between their distance in the document and their distance in the query
// (the shift) is at most max_shift; a document distance shorter than the
// query distance costs compress_cost per position, a longer one
// stretch_cost per position. A chain's weight grows by unit_weight per
// query position its grams cover (Weighting::kPositions) or per gram
// (Weighting::kGrams); its value is weight minus penalty.
//
// bestChains finds, for every occurrence, the chain of the highest value
// that ends there (a dynamic programme over the occurrences in document
// order: covered positions only grow at the end of a chain, so a link's
// gain depends on its two grams alone). pickChains then keeps chains whose
// score reaches a threshold, best first, none overlapping a kept one in
// the document.
#ifndef NDX_SEARCH_MATCH_FUZZY_CHAIN_H
#define NDX_SEARCH_MATCH_FUZZY_CHAIN_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ndx {

enum class Weighting { kPositions, kGrams };

struct ChainRules {
    Weighting weighting = Weighting::kPositions;
    int32_t unit_weight = 4;
    int32_t max_shift = 2;
    int32_t compress_cost = 2;
    int32_t stretch_cost = 1;
};

// A query gram: where it lies in the run. Grams are ordered by start, and
// their ends do not decrease.
struct GramSpan {
    int32_t start;
    int32_t end;
};

// An occurrence of query gram `gram` at a document position.
struct GramAt {
    int32_t position;
    uint16_t gram;
    bool operator==(const GramAt &) const = default;
};

// The best chain ending at an occurrence: its first occurrence (an index
// into the occurrences) and its weight and penalty.
struct Chain {
    std::size_t first;
    int32_t weight;
    int32_t penalty;
    int32_t value() const { return weight - penalty; }
};

// occs: one document's occurrences, ascending by position, then gram.
std::vector<Chain> bestChains(std::span<const GramSpan> grams, std::span<const GramAt> occs, const ChainRules &rules);

// A chain kept as a candidate: its first and last occurrences and score.
struct PickedChain {
    std::size_t first;
    std::size_t last;
    int32_t score;
};

// What a chain must meet to be kept: score = value * 100 / full_weight at
// least threshold; its first gram starting at most at latest_start and its
// last gram ending at least at earliest_end (query coordinates).
struct ChainLimits {
    int32_t full_weight;
    int32_t threshold;
    int32_t latest_start;
    int32_t earliest_end;
};

// The chains to report, ascending by their first occurrence's position:
// the best-scoring one first, then each next best whose document span
// [first position, last position] overlaps none kept before.
std::vector<PickedChain> pickChains(std::span<const GramSpan> grams, std::span<const GramAt> occs,
                                    std::span<const Chain> chains, const ChainLimits &limits);

}  // namespace ndx

#endif  // NDX_SEARCH_MATCH_FUZZY_CHAIN_H
