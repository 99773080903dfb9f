// NOT, infix and prefix alike: the documents at which the first operand is
// present and none of the others. Its records are the first operand's. A
// prefix NOT is a NOT whose first operand is the whole-documents set.
#ifndef NDX_SEARCH_MATCH_NOT_CURSOR_H
#define NDX_SEARCH_MATCH_NOT_CURSOR_H

#include <utility>
#include <vector>

#include "search/match/cursor.h"

namespace ndx::match {

class NotCursor final : public Cursor {
public:
    // The cursors must outlive this one.
    NotCursor(Cursor &kept, std::vector<Cursor *> excluded) : kept_(kept), excluded_(std::move(excluded)) {}

    std::span<const Occurrence> positions() override { return kept_.positions(); }
    bool hasRecords() override { return kept_.hasRecords(); }
    std::size_t documentBound() const override { return kept_.documentBound(); }

private:
    void moveTo(int32_t docno) override;

    Cursor &kept_;
    std::vector<Cursor *> excluded_;
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_NOT_CURSOR_H
