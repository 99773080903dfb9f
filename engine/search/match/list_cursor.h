// The leaf cursor: the documents of one hit list. A list made from a key's
// postings keeps them encoded; the cursor decodes only the documents whose
// positions are asked for, into a buffer of its own, so that several
// cursors may walk one list.
#ifndef NDX_SEARCH_MATCH_LIST_CURSOR_H
#define NDX_SEARCH_MATCH_LIST_CURSOR_H

#include <vector>

#include "search/match/cursor.h"

namespace ndx::match {

class ListCursor final : public Cursor {
public:
    // The list must outlive the cursor and not change while it walks.
    explicit ListCursor(const HitList &list) : list_(list) {}

    std::span<const Occurrence> positions() override;
    bool hasRecords() override { return list_.holdsRecords(index_); }
    std::size_t documentBound() const override { return list_.size(); }

private:
    void moveTo(int32_t docno) override;

    const HitList &list_;
    std::size_t index_ = 0;  // of the current document in the list
    bool decoded_ = false;   // whether view_ holds the current document's records
    std::span<const Occurrence> view_;
    std::vector<Occurrence> buffer_;
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_LIST_CURSOR_H
