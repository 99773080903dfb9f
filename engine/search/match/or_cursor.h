// OR: the documents at which any operand is present. Its records are those
// of the operands present, in operand order.
#ifndef NDX_SEARCH_MATCH_OR_CURSOR_H
#define NDX_SEARCH_MATCH_OR_CURSOR_H

#include <optional>
#include <vector>

#include "search/match/cursor.h"

namespace ndx::match {

class OrCursor final : public Cursor {
public:
    // At least one operand; they must outlive the cursor.
    explicit OrCursor(std::vector<Cursor *> operands);

    std::span<const Occurrence> positions() override;
    bool hasRecords() override;
    std::size_t documentBound() const override { return bound_; }

private:
    void moveTo(int32_t docno) override;

    std::vector<Cursor *> operands_;
    std::size_t bound_ = 0;
    std::vector<Occurrence> records_;
    std::optional<std::span<const Occurrence>> joined_;  // the current document's records, once asked for
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_OR_CURSOR_H
