/*
 * bestChains scores, for each occurrence, the best chain ending there by linking it to earlier
 * occurrences within reach. pickChains filters those chains by the limits and keeps the
 * best-scoring ones that do not overlap.
 */
#include "search/match/fuzzy_chain.h"

#include <algorithm>

namespace ndx {

namespace {

int32_t ownWeight(const GramSpan &g, const ChainRules &rules) {
    // Under the defaults (kPositions, unit 4), a gram spanning [2, 4) weighs 8; under kGrams every
    // gram weighs unit_weight.
    return rules.unit_weight * (rules.weighting == Weighting::kGrams ? 1 : g.end - g.start);
}

// What gram b adds after gram a: the positions it covers beyond a's end.
int32_t addedWeight(const GramSpan &a, const GramSpan &b, const ChainRules &rules) {
    if (rules.weighting == Weighting::kGrams) return rules.unit_weight;
    // For a = [0, 2) and b = [1, 3), b adds position 2 only: 4 * (3 - max(2, 1)) = 4. A gram
    // ending inside a adds nothing.
    return rules.unit_weight * std::max(0, b.end - std::max(a.end, b.start));
}

}  // namespace

std::vector<Chain> bestChains(std::span<const GramSpan> grams, std::span<const GramAt> occs, const ChainRules &rules) {
    std::vector<Chain> best(occs.size());
    // No allowed link spans more document positions than the distance from the first gram's start
    // to the last one's, plus max_shift. Because occs ascend by position, the backward scan can
    // stop at the first occurrence beyond reach.
    const int32_t reach = grams.empty() ? 0 : grams.back().start - grams.front().start + rules.max_shift;
    for (std::size_t i = 0; i < occs.size(); ++i) {
        const GramAt &b = occs[i];
        const GramSpan &gb = grams[b.gram];
        best[i] = {i, ownWeight(gb, rules), 0};
        for (std::size_t j = i; j-- > 0;) {
            const GramAt &a = occs[j];
            const int32_t doc_distance = b.position - a.position;
            if (doc_distance > reach) break;
            // Occurrences at the same position, or with a gram not before b's, cannot precede b in
            // a chain.
            if (doc_distance == 0 || a.gram >= b.gram) continue;
            const GramSpan &ga = grams[a.gram];
            const int32_t query_distance = gb.start - ga.start;
            const int32_t shift = doc_distance - query_distance;
            if (shift > rules.max_shift || -shift > rules.max_shift) continue;
            const int32_t cost = shift < 0 ? -shift * rules.compress_cost : shift * rules.stretch_cost;
            const Chain linked{best[j].first, best[j].weight + addedWeight(ga, gb, rules), best[j].penalty + cost};
            if (linked.value() > best[i].value()) best[i] = linked;
        }
    }
    return best;
}

std::vector<PickedChain> pickChains(std::span<const GramSpan> grams, std::span<const GramAt> occs,
                                    std::span<const Chain> chains, const ChainLimits &limits) {
    std::vector<PickedChain> fits;
    for (std::size_t last = 0; last < chains.size(); ++last) {
        const Chain &c = chains[last];
        // Integer division: a value of 16 with full_weight 20 scores 80.
        const int32_t score = c.value() * 100 / limits.full_weight;
        if (score < limits.threshold) continue;
        if (grams[occs[c.first].gram].start > limits.latest_start) continue;
        if (grams[occs[last].gram].end < limits.earliest_end) continue;
        fits.push_back({c.first, last, score});
    }
    // The stable sort keeps chains of equal score in the order of their last occurrence.
    std::stable_sort(fits.begin(), fits.end(), [](const PickedChain &a, const PickedChain &b) { return a.score > b.score; });
    std::vector<PickedChain> kept;
    for (const PickedChain &p : fits) {
        const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const PickedChain &k) {
            // Spans are closed, so two chains that share one end position overlap.
            return occs[p.first].position <= occs[k.last].position && occs[k.first].position <= occs[p.last].position;
        });
        if (!overlaps) kept.push_back(p);
    }
    std::sort(kept.begin(), kept.end(),
              [&](const PickedChain &a, const PickedChain &b) { return occs[a.first].position < occs[b.first].position; });
    return kept;
}

}  // namespace ndx
