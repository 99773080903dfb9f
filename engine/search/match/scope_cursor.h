// The result scope: the documents of the inner cursor that an earlier
// result holds. The scope's documents and the inner cursor skip each other
// forward, so neither is read past where the other stands.
#ifndef NDX_SEARCH_MATCH_SCOPE_CURSOR_H
#define NDX_SEARCH_MATCH_SCOPE_CURSOR_H

#include <algorithm>

#include "search/match/cursor.h"

namespace ndx::match {

class ScopeCursor final : public Cursor {
public:
    // scope: document numbers, ascending; it and inner must outlive the cursor.
    ScopeCursor(Cursor &inner, std::span<const int32_t> scope) : inner_(inner), scope_(scope) {}

    std::span<const Occurrence> positions() override { return inner_.positions(); }
    bool hasRecords() override { return inner_.hasRecords(); }
    std::size_t documentBound() const override { return std::min(inner_.documentBound(), scope_.size()); }

private:
    void moveTo(int32_t docno) override;

    Cursor &inner_;
    std::span<const int32_t> scope_;
    std::size_t at_ = 0;  // the first scope document not below the last one wanted
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_SCOPE_CURSOR_H
