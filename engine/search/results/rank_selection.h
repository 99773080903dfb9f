// The best documents of a ranked search. Candidates are kept in a binary
// min-heap ordered by priority, then score, then the reverse of the
// document number, so its top is the weakest candidate kept: until
// rankcount candidates are held every one is added, afterwards a candidate
// that ranks higher than the top replaces it and any other is dropped with
// its records. The candidate array starts with room for 5461 entries and
// grows by 2730, never beyond rankcount + 100; running out of memory fails
// with 11/124.
#ifndef NDX_SEARCH_RESULTS_RANK_SELECTION_H
#define NDX_SEARCH_RESULTS_RANK_SELECTION_H

#include <cstdint>
#include <vector>

#include "ndx_search.h"

namespace ndx {

struct Candidate {
    int32_t docno = 0;
    int32_t priority = 0;
    float score = 0;
    std::vector<NDXOcc> records;
};

// True when a ranks above b: higher priority, then higher score, then the
// smaller document number.
bool ranksAbove(const Candidate &a, const Candidate &b);

class RankSelection {
public:
    explicit RankSelection(int32_t rankcount) : rankcount_(rankcount) {}

    // True when a document of this priority cannot enter any more: the
    // selection is full and the priority is below the weakest one kept.
    bool excludes(int32_t priority) const;
    // Whether offering c would keep it: the selection is not full yet, or
    // c ranks above the weakest candidate kept. A caller may ask before it
    // gathers the candidate's records.
    bool admits(const Candidate &c) const;

    void offer(Candidate c);

    // The kept candidates, best first.
    std::vector<Candidate> ranked() &&;

private:
    void makeRoom();

    int32_t rankcount_;
    std::vector<Candidate> heap_;
};

}  // namespace ndx

#endif  // NDX_SEARCH_RESULTS_RANK_SELECTION_H
