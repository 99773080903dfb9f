/*
 * Tests bestChains and pickChains. A seeded random test compares each occurrence's best chain
 * value with an exhaustive search over all subsets, scored from the chain definition. Two fixed
 * cases check link costs and the picking limits. Grams are sliding windows, so their starts and
 * ends both ascend.
 */
#include "search/match/fuzzy_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

using ndx::bestChains;
using ndx::Chain;
using ndx::ChainLimits;
using ndx::ChainRules;
using ndx::GramAt;
using ndx::GramSpan;
using ndx::pickChains;
using ndx::Weighting;

// Sliding-window grams of length n over a run of `chars` characters.
std::vector<GramSpan> slidingGrams(int chars, int n) {
    std::vector<GramSpan> g;
    // slidingGrams(6, 2) gives five grams, [0, 2) to [4, 6).
    for (int i = 0; i + n <= chars; ++i) g.push_back({i, i + n});
    return g;
}

// The value of a chain computed from its definition: the positions (or
// grams) its grams cover, minus the cost of every link; -1 when a link is
// not allowed.
int32_t valueOf(const std::vector<std::size_t> &chain, const std::vector<GramSpan> &grams,
                const std::vector<GramAt> &occs, const ChainRules &rules) {
    std::set<int32_t> covered;
    int32_t penalty = 0;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const GramAt &b = occs[chain[k]];
        // Coverage is the union of the gram spans, so grams [0, 2) and [1, 3) cover 3 positions,
        // weight 12 under unit 4.
        for (int32_t p = grams[b.gram].start; p < grams[b.gram].end; ++p) covered.insert(p);
        if (k == 0) continue;
        const GramAt &a = occs[chain[k - 1]];
        if (a.gram >= b.gram || a.position >= b.position) return -1;
        const int32_t shift = (b.position - a.position) - (grams[b.gram].start - grams[a.gram].start);
        if (std::abs(shift) > rules.max_shift) return -1;
        penalty += shift < 0 ? -shift * rules.compress_cost : shift * rules.stretch_cost;
    }
    const auto units = rules.weighting == Weighting::kGrams ? static_cast<int32_t>(chain.size())
                                                             : static_cast<int32_t>(covered.size());
    return rules.unit_weight * units - penalty;
}

// The best value of any chain ending at each occurrence, by trying every
// subset of the occurrences before it.
std::vector<int32_t> bruteForce(const std::vector<GramSpan> &grams, const std::vector<GramAt> &occs,
                                const ChainRules &rules) {
    std::vector<int32_t> best(occs.size(), -1);
    // Indices are taken ascending, so each subset is a chain in occurrence order whose last index
    // is the occurrence it ends at. The cap of 14 keeps this under 16384 subsets.
    for (uint32_t mask = 1; mask < (1u << occs.size()); ++mask) {
        std::vector<std::size_t> chain;
        for (std::size_t i = 0; i < occs.size(); ++i) {
            if (mask & (1u << i)) chain.push_back(i);
        }
        const int32_t v = valueOf(chain, grams, occs, rules);
        // Subsets with a disallowed link score -1 and never win, since the ending occurrence alone
        // is always a valid chain of positive value.
        best[chain.back()] = std::max(best[chain.back()], v);
    }
    return best;
}

TEST(FuzzyChain, BestChainValuesEqualABruteForceSearchOnRandomTexts) {
    std::mt19937 rng(17);
    const ChainRules word_rules{Weighting::kPositions, 4, 2, 2, 1};
    const ChainRules other_rules{Weighting::kGrams, 6, 3, 2, 1};
    for (int round = 0; round < 400; ++round) {
        // A random query of 3 letters 'a'-'c' and a random document over the
        // same letters: the grams of the query found in the document.
        const int n = 1 + static_cast<int>(rng() % 3);
        const int query_len = n + static_cast<int>(rng() % 5);
        const int doc_len = static_cast<int>(rng() % 10) + 1;
        std::string query, doc;
        for (int i = 0; i < query_len; ++i) query += static_cast<char>('a' + rng() % 3);
        for (int i = 0; i < doc_len; ++i) doc += static_cast<char>('a' + rng() % 3);
        const std::vector<GramSpan> grams = slidingGrams(query_len, n);
        std::vector<GramAt> occs;
        // Occurrences are collected by position, then by gram, the order bestChains requires.
        for (int p = 0; p + n <= doc_len; ++p) {
            for (std::size_t g = 0; g < grams.size(); ++g) {
                if (doc.compare(static_cast<std::size_t>(p), static_cast<std::size_t>(n), query,
                                static_cast<std::size_t>(grams[g].start), static_cast<std::size_t>(n)) == 0) {
                    occs.push_back({p, static_cast<uint16_t>(g)});
                }
            }
        }
        // Skips rounds with no occurrences or too many for the exhaustive search.
        if (occs.empty() || occs.size() > 14) continue;
        for (const ChainRules &rules : {word_rules, other_rules}) {
            const std::vector<Chain> chains = bestChains(grams, occs, rules);
            const std::vector<int32_t> expected = bruteForce(grams, occs, rules);
            for (std::size_t i = 0; i < occs.size(); ++i) {
                EXPECT_EQ(chains[i].value(), expected[i]) << query << " in " << doc << " at " << i;
                EXPECT_LE(occs[chains[i].first].position, occs[i].position);
            }
        }
    }
}

TEST(FuzzyChain, LinksPayForCompressionTwiceAndForStretchOnce) {
    const std::vector<GramSpan> grams = slidingGrams(6, 2);  // 5 grams over 6 positions
    const ChainRules rules{};
    // With 2-grams over 6 positions and unit 4, covering all 6 positions weighs 24; with gram 2
    // missing, positions 0 to 5 are still covered. Grams 3 and 4 one later make the 11-to-14 link
    // 3 positions against a query distance of 2: shift 1, penalty 1. One earlier gives shift -1,
    // penalty 2. Five later is shift 3, so the last chain is grams 3 and 4 alone, weight 12.
    const struct {
        const char *what;
        std::vector<GramAt> occs;
        int32_t weight;
        int32_t penalty;
    } cases[] = {
        {"all grams in place", {{10, 0}, {11, 1}, {12, 2}, {13, 3}, {14, 4}}, 24, 0},
        {"a gram missing in between", {{10, 0}, {11, 1}, {13, 3}, {14, 4}}, 24, 0},
        {"stretched by one", {{10, 0}, {11, 1}, {14, 3}, {15, 4}}, 24, 1},
        {"compressed by one", {{10, 0}, {11, 1}, {12, 3}, {13, 4}}, 24, 2},
        {"a shift of three is no link", {{10, 0}, {11, 1}, {16, 3}, {17, 4}}, 12, 0},
    };
    for (const auto &c : cases) {
        const std::vector<Chain> chains = bestChains(grams, c.occs, rules);
        EXPECT_EQ(chains.back().weight, c.weight) << c.what;
        EXPECT_EQ(chains.back().penalty, c.penalty) << c.what;
    }
}

TEST(FuzzyChain, PickedChainsMeetTheLimitsAndDoNotOverlap) {
    const std::vector<GramSpan> grams = slidingGrams(5, 2);  // 4 grams, 5 positions, full weight 20
    // Two intact places (at 0 and 20) and one missing its last gram (at 40).
    const std::vector<GramAt> occs{{0, 0},  {1, 1},  {2, 2},  {3, 3},  {20, 0}, {21, 1},
                                   {22, 2}, {23, 3}, {40, 0}, {41, 1}, {42, 2}};
    const std::vector<Chain> chains = bestChains(grams, occs, ChainRules{});
    const auto starts = [&](const ChainLimits &limits) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto &p : pickChains(grams, occs, chains, limits)) out.emplace_back(occs[p.first].position, p.score);
        return out;
    };
    using Picks = std::vector<std::pair<int32_t, int32_t>>;
    // The limits are full weight 20, threshold 80, latest start 1 and earliest end 4. The chain at
    // 40 covers positions 0 to 3, scoring 16 * 100 / 20 = 80, so it fails at threshold 81 or
    // earliest end 5. Every other passing chain overlaps a full chain kept before it.
    EXPECT_EQ(starts({20, 80, 1, 4}), (Picks{{0, 100}, {20, 100}, {40, 80}}));
    EXPECT_EQ(starts({20, 81, 1, 4}), (Picks{{0, 100}, {20, 100}}));
    EXPECT_EQ(starts({20, 80, 1, 5}), (Picks{{0, 100}, {20, 100}}));  // the last gram must be found
}

}  // namespace
