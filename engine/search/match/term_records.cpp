/*
 * Gives each term's records at ascending documents, with one forward-only list cursor per term.
 */
#include "search/match/term_records.h"

namespace ndx::match {

TermRecords::TermRecords(std::span<const HitList *const> hits) : current_(hits.size()), at_(hits.size(), nullptr) {
    for (const HitList *list : hits) cursors_.push_back(std::make_unique<ListCursor>(*list));
}

const std::vector<const DocHits *> &TermRecords::at(int32_t docno) {
    for (std::size_t k = 0; k < cursors_.size(); ++k) {
        ListCursor &c = *cursors_[k];
        c.skipTo(docno);
        const bool on = c.doc() == docno;
        // current_ is sized once, so the pointers in at_ stay valid; a term absent from docno
        // keeps its old entry but is given null.
        if (on) current_[k] = {docno, c.positions()};
        at_[k] = on ? &current_[k] : nullptr;
    }
    return at_;
}

}  // namespace ndx::match
