// AND: the documents at which every operand is present. Its records are
// those of every operand, in operand order.
#ifndef NDX_SEARCH_MATCH_AND_CURSOR_H
#define NDX_SEARCH_MATCH_AND_CURSOR_H

#include <optional>
#include <vector>

#include "search/match/cursor.h"

namespace ndx::match {

class AndCursor final : public Cursor {
public:
    // At least one operand; they must outlive the cursor.
    explicit AndCursor(std::vector<Cursor *> operands);

    std::span<const Occurrence> positions() override;
    bool hasRecords() override;
    std::size_t documentBound() const override { return driving_.front()->documentBound(); }

private:
    void moveTo(int32_t docno) override;

    std::vector<Cursor *> operands_;  // in operand order, for the records
    std::vector<Cursor *> driving_;   // smallest document bound first, for the skipping
    std::vector<Occurrence> records_;
    std::optional<std::span<const Occurrence>> joined_;  // the current document's records, once asked for
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_AND_CURSOR_H
