// The records of every term at a matching document, whether or not the
// operator tree used them: ranking and frequency files count every term a
// document holds. Its cursors walk the terms' hit lists apart from the
// operator tree's, so the tree's records stay valid while they move.
#ifndef NDX_SEARCH_MATCH_TERM_RECORDS_H
#define NDX_SEARCH_MATCH_TERM_RECORDS_H

#include <memory>
#include <span>
#include <vector>

#include "search/match/list_cursor.h"

namespace ndx::match {

class TermRecords {
public:
    // hits: per term (terms may share a list); the lists must outlive this.
    explicit TermRecords(std::span<const HitList *const> hits);

    // Per term, its records at docno, or null when it does not hold docno.
    // Documents must ascend from call to call; the views are valid until
    // the next call.
    const std::vector<const DocHits *> &at(int32_t docno);

private:
    std::vector<std::unique_ptr<ListCursor>> cursors_;
    std::vector<DocHits> current_;
    std::vector<const DocHits *> at_;
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_TERM_RECORDS_H
