// Ranking of a search: the checks and defaults of the caller's ranking
// record, the operator modes it settles, and the score of a document.
//
// Scores, per index half:
// - weight factor w of a term: with NDX_RANK_WEIGHTS its weight (0 counts
//   as 100) divided by the largest weight of the terms, else 1;
// - inverse document frequency f: with NDX_RANK_IDF, N / (N + c) for a term
//   other than a result file found in c > 0 of the half's N documents,
//   else 1;
// - term score s in a document with presence d (the sum of its
//   occurrences' match qualities): 0 when d is 0; 1 for the whole-document
//   set, item values and intervals, and a result file without lengths;
//   otherwise 0.35 + 0.65 f, or with NDX_RANK_TF
//   0.35 + f 0.65 (0.3 + 0.7 t / (k + t)) with t = d / 100 and
//   k = 0.3 (L + 1024) / 1024, L the end of the document's last record;
//   times w with NDX_RANK_WEIGHTS;
// - node score from its operands' scores (operands of a NOT after the first
//   count as 1 - s): A = their sum divided by the sum of their factors (w
//   for a term, 1 for a node); AND and NOT 0.99 A + 0.01 min, OR
//   0.01 A + 0.99 max, within-unit AND A, or (A + A l / n) / 2 when its best
//   unit held only l of its n operands.
// The document's score is the root's; without any of the three bits every
// score is 0.
#ifndef NDX_SEARCH_RESULTS_RANKING_H
#define NDX_SEARCH_RESULTS_RANKING_H

#include <cstdint>
#include <vector>

#include "ndx_search.h"
#include "search/query/operator_tree.h"

namespace ndx {

struct RankSettings {
    int32_t rankcount = 0;  // 0 in the record becomes 2147483647
    NDXRankDoc *rankdoc = nullptr;
    int32_t rankdoc_entries = 0;  // the caller's rankcount
    uint8_t weight_option = 0;
    char howto_operate = 'S';
    const NDXRankPriority *priority = nullptr;
};

// 128/1702 for a reserved byte of the record, 128/1752 of its priority record.
void checkRankReserved(const NDXRankInfo &rinfo);

// 2/1104 negative rankcount, 2/1105 priority-only bits without a priority
// record, 2/1106 a mode other than 0, 'S', 'F', 2/1713 rankdoc with
// rankcount 0. Presets every rankdoc entry's occ_index to its own index.
RankSettings rankSettingsOf(const NDXRankInfo &rinfo);

// With ranking every '#' operator gets mode 'S' and every operator without a
// mode the default mode; without ranking every mode is cleared.
void settleOperatorModes(std::vector<PostfixEntry> &postfix, const RankSettings *rank);

// The document's priority: the callback's value, complemented with
// NDX_PRIORITY_COMPLEMENT; 0 without a priority record.
int32_t priorityOf(const RankSettings &rank, int32_t docno);

// What a term contributes in one document.
struct TermPresence {
    float quality_sum = 0;    // d: 0 when the term is absent
    bool has_length = false;  // some record of the term has a length
};

class RankScorer {
public:
    RankScorer(const RankSettings &rank, const Tree &tree);

    // term_docs: documents of the half holding each term; half_docs: N.
    void startHalf(const std::vector<int32_t> &term_docs, int32_t half_docs);

    // unit_operands: per node, operands present in the best unit of a
    // within-unit AND (0 for other nodes or when all were present).
    float score(const std::vector<TermPresence> &terms, int32_t last_end,
                const std::vector<int32_t> &unit_operands) const;

private:
    double termScore(std::size_t k, const TermPresence &p, int32_t last_end) const;
    double nodeScore(const Node &n, const std::vector<double> &term_scores, const std::vector<double> &node_scores,
                     int32_t unit_operands) const;

    const RankSettings &rank_;
    const Tree &tree_;
    std::vector<double> weight_;  // w per term
    std::vector<double> idf_;     // f per term
};

}  // namespace ndx

#endif  // NDX_SEARCH_RESULTS_RANKING_H
