// Field and unit-range restriction: the occurrences of an operand that lie
// where the document's marks allow (inside one field, between its boundary
// marks, or inside the accepted units of a separator). Documents left
// without an occurrence are passed over.
#ifndef NDX_SEARCH_MATCH_RESTRICTION_CURSOR_H
#define NDX_SEARCH_MATCH_RESTRICTION_CURSOR_H

#include <functional>
#include <utility>
#include <vector>

#include "search/match/cursor.h"

namespace ndx::match {

class RestrictionCursor final : public Cursor {
public:
    // marks: the document's marks (or field boundaries), ascending by position.
    using Accept = std::function<bool(const Occurrence &, std::span<const Occurrence> marks)>;

    // inner and marks (per document) must outlive the cursor.
    RestrictionCursor(Cursor &inner, const HitList &marks, Accept accept)
        : inner_(inner), marks_(marks), accept_(std::move(accept)) {}

    std::span<const Occurrence> positions() override { return records_; }
    std::size_t documentBound() const override { return inner_.documentBound(); }

private:
    void moveTo(int32_t docno) override;
    // Whether an occurrence of the inner cursor's document passes; records_
    // then holds those that do.
    bool keep();

    Cursor &inner_;
    const HitList &marks_;
    Accept accept_;
    std::vector<Occurrence> records_;
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_RESTRICTION_CURSOR_H
