/*
 * Turns the caller's ranking record into checked RankSettings, settles the operator modes of a
 * postfix query, reads a document's priority through the caller's callback, and scores documents.
 * RankScorer holds references to the settings and the operator tree, so both must outlive it. Its
 * per-term weight and idf vectors start at 1.0, and startHalf must refill them for each index half
 * before score is called for that half's documents. score first scores every term, then scores the
 * nodes in tree order. It returns the last node's score, so a node's operand nodes must come
 * before it in the tree.
 */
#include "search/results/ranking.h"

#include <algorithm>
#include <cstddef>

#include "frame/status.h"
#include "search/search_run_errcodes.h"

namespace ndx {

namespace {

// Stands for an unlimited count when the record's rankcount is 0. It is the largest int32_t.
constexpr int32_t kRankAll = 2147483647;
constexpr int32_t kDefaultWeight = 100;
// score returns 0 at once when none of these three bits is set.
constexpr uint8_t kScoringBits = NDX_RANK_WEIGHTS | NDX_RANK_TF | NDX_RANK_IDF;

// An unset weight of 0 counts as 100, so words with weights 0 and 300 compare as 100 to 300.
int32_t effectiveWeight(const TermInfo &t) { return t.weight == 0 ? kDefaultWeight : t.weight; }

// These kinds score a flat 1 whenever present, whatever their frequency. A kBackref term that has
// a length is scored like a word.
bool scoresAsOne(const TermInfo &t, const TermPresence &p) {
    return t.kind == term_kind::kWholeDoc || t.kind == term_kind::kCharItem || t.kind == term_kind::kNumItem ||
           (t.kind == term_kind::kBackref && !p.has_length);
}

}  // namespace

void checkRankReserved(const NDXRankInfo &rinfo) {
    // Each pair bounds a reserved area by offsets. The tests put a nonzero byte at reserved2[15]
    // to get kRankInfoReserved.
    checkReservedZero(&rinfo,
                      {{offsetof(NDXRankInfo, reserved1), offsetof(NDXRankInfo, reserved1) + 1},
                       {offsetof(NDXRankInfo, reserved2), offsetof(NDXRankInfo, reserved2) + 15}},
                      errcode::kRankInfoReserved);
    // The priority record's reserved bytes are checked only when the record is given.
    if (const NDXRankPriority *p = rinfo.priority) {
        checkReservedZero(p, {{offsetof(NDXRankPriority, reserved), offsetof(NDXRankPriority, reserved) + 22}},
                          errcode::kRankPriorityReserved);
    }
}

RankSettings rankSettingsOf(const NDXRankInfo &rinfo) {
    // The checks run in this order, so a record with several faults reports the first of them.
    if (rinfo.rankcount < 0) fail(kParameterError, errcode::kRankCountNegative);
    // Weight bits that only a priority record can serve are refused without one.
    if ((rinfo.weight_option & NDX_RANK_PRIORITY_BITS) != 0 && rinfo.priority == nullptr) {
        fail(kParameterError, errcode::kRankPriorityMissing);
    }
    const char mode = rinfo.howto_operate;
    if (mode != 0 && mode != 'S' && mode != 'F') fail(kParameterError, errcode::kRankOperateMode);
    // The rankdoc array is sized by rankcount, so a rankdoc with rankcount 0 is refused.
    if (rinfo.rankcount == 0 && rinfo.rankdoc != nullptr) fail(kParameterError, errcode::kRankDocWithoutCount);
    RankSettings s;
    s.rankcount = rinfo.rankcount == 0 ? kRankAll : rinfo.rankcount;
    s.rankdoc = rinfo.rankdoc;
    // With a rankdoc, rankcount 3 means 3 entries are written. Without one, no entries are
    // written.
    s.rankdoc_entries = rinfo.rankdoc != nullptr ? rinfo.rankcount : 0;
    s.weight_option = rinfo.weight_option;
    s.howto_operate = mode == 0 ? 'S' : mode;
    s.priority = rinfo.priority;
    // Each entry starts with its own index, so an entry that no document fills keeps occ_index ==
    // i, as one test checks.
    for (int32_t i = 0; i < s.rankdoc_entries; ++i) s.rankdoc[i].occ_index = i;
    return s;
}

// An operator that already has a mode keeps it under ranking. Only '#' is forced, and only unset
// modes take the default.
void settleOperatorModes(std::vector<PostfixEntry> &postfix, const RankSettings *rank) {
    for (PostfixEntry &e : postfix) {
        if (!isOperatorType(e.type)) continue;
        if (rank == nullptr) {
            e.mode = 0;
        } else if (e.type == kTokSpecialNot) {
            e.mode = 'S';
        } else if (e.mode == 0) {
            e.mode = rank->howto_operate;
        }
    }
}

int32_t priorityOf(const RankSettings &rank, int32_t docno) {
    const NDXRankPriority *p = rank.priority;
    if (p == nullptr || p->callback == nullptr) return 0;
    const int32_t value = p->callback(docno, p->user_data);
    // Complementing reverses the order, since ~v = -v - 1. For example ~5 = -6 is above ~9 = -10.
    return (p->flags & NDX_PRIORITY_COMPLEMENT) != 0 ? ~value : value;
}

RankScorer::RankScorer(const RankSettings &rank, const Tree &tree)
    : rank_(rank), tree_(tree), weight_(tree.terms.size(), 1.0), idf_(tree.terms.size(), 1.0) {}

void RankScorer::startHalf(const std::vector<int32_t> &term_docs, int32_t half_docs) {
    // The weights are normalized by the largest, so the heaviest term gets 1. Weights 300 and 0
    // give 1 and 100/300 = 1/3. Without the bit, weight_ stays at 1.0.
    if ((rank_.weight_option & NDX_RANK_WEIGHTS) != 0) {
        int32_t largest = 0;
        for (const TermInfo *t : tree_.terms) largest = std::max(largest, effectiveWeight(*t));
        for (std::size_t k = 0; k < tree_.terms.size(); ++k) {
            weight_[k] = static_cast<double>(effectiveWeight(*tree_.terms[k])) / largest;
        }
    }
    // idf is recomputed for every half. For N = 4, a term in all 4 documents gets 4/8 = 0.5 and a
    // term in 1 document gets 4/5 = 0.8. A kBackref term, or a term in no document, keeps 1.0.
    for (std::size_t k = 0; k < tree_.terms.size(); ++k) {
        const int32_t c = term_docs[k];
        const bool counted = (rank_.weight_option & NDX_RANK_IDF) != 0 && c > 0 &&
                             tree_.terms[k]->kind != term_kind::kBackref;
        idf_[k] = counted ? static_cast<double>(half_docs) / (static_cast<double>(half_docs) + c) : 1.0;
    }
}

double RankScorer::termScore(std::size_t k, const TermPresence &p, int32_t last_end) const {
    // An absent term, with quality_sum 0, scores 0 before its kind or weight matter.
    if (p.quality_sum <= 0) return 0;
    if (scoresAsOne(*tree_.terms[k], p)) return 1;
    const double f = idf_[k];
    // Without TF the score depends only on f. For example f = 0.5 gives 0.35 + 0.325 = 0.675.
    double s = 0.35 + 0.65 * f;
    if ((rank_.weight_option & NDX_RANK_TF) != 0) {
        const double t = p.quality_sum * 0.01;
        // kk grows with the document's length. L = 0 gives 0.3 and L = 1024 gives 0.6. With t = 2,
        // meaning two occurrences of quality 100, and L = 0, the result is 0.3 + 0.7·2/2.3 ≈ 0.909
        // before f is applied.
        const double kk = 0.3 * (last_end + 1024.0) / 1024.0;
        s = 0.35 + f * 0.65 * (0.3 + 0.7 * t / (kk + t));
    }
    return s * weight_[k];
}

// The nodes already scored fill node_scores in tree order, so an operand node must precede n.
double RankScorer::nodeScore(const Node &n, const std::vector<double> &term_scores,
                             const std::vector<double> &node_scores, int32_t unit_operands) const {
    double sum = 0;
    double factors = 0;
    double low = 0;
    double high = 0;
    for (std::size_t i = 0; i < n.operands.size(); ++i) {
        const OperandRef r = n.operands[i];
        double s = isTermRef(r) ? term_scores[static_cast<std::size_t>(r)] : node_scores[nodeIndexOf(r)];
        // A NOT's operands after the first count inverted, so an absent excluded term contributes
        // 1.
        if (n.op == op_code::kNot && i > 0) s = 1 - s;
        // An absent term still adds its weight to the divisor. For a dog of w 1 and a bird of w
        // 1/3, a document holding only dog gets A = 1/(4/3) = 0.75.
        factors += isTermRef(r) ? weight_[static_cast<std::size_t>(r)] : 1.0;
        sum += s;
        low = i == 0 ? s : std::min(low, s);
        high = i == 0 ? s : std::max(high, s);
    }
    const double average = factors > 0 ? sum / factors : 0;
    switch (n.op) {
        case op_code::kOr:
            // OR is ruled by its best operand. For example max 1 and A 0.75 give 0.9975.
            return 0.01 * average + 0.99 * high;
        case op_code::kWithin: {
            const auto all = static_cast<int32_t>(n.operands.size());
            // In a document holding both terms, A = 1. If its best unit held 1 of the 2, it scores
            // (1 + 1·1/2)/2 = 0.75.
            if (unit_operands <= 0 || unit_operands == all) return average;
            return (average + average * unit_operands / all) / 2;
        }
        default:
            // AND, NOT and any other operator are ruled by the average. In mode F, one present and
            // one absent term give A = 0.5 and min 0, so 0.495.
            return 0.99 * average + 0.01 * low;
    }
}

float RankScorer::score(const std::vector<TermPresence> &terms, int32_t last_end,
                        const std::vector<int32_t> &unit_operands) const {
    if ((rank_.weight_option & kScoringBits) == 0) return 0;
    std::vector<double> term_scores(terms.size());
    // terms is indexed like tree_.terms, and unit_operands needs one entry per node.
    for (std::size_t k = 0; k < terms.size(); ++k) term_scores[k] = termScore(k, terms[k], last_end);
    std::vector<double> node_scores(tree_.nodes.size());
    for (std::size_t i = 0; i < tree_.nodes.size(); ++i) {
        node_scores[i] = nodeScore(tree_.nodes[i], term_scores, node_scores, unit_operands[i]);
    }
    // The last node is the root, and its score is the document's.
    return static_cast<float>(node_scores.back());
}

}  // namespace ndx
