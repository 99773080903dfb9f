#include "search/match/and_cursor.h"

#include <algorithm>
#include <utility>

#include "search/match/joined_records.h"

namespace ndx::match {

AndCursor::AndCursor(std::vector<Cursor *> operands) : operands_(std::move(operands)), driving_(operands_) {
    std::stable_sort(driving_.begin(), driving_.end(),
                     [](const Cursor *a, const Cursor *b) { return a->documentBound() < b->documentBound(); });
}

// Leapfrog: the rarest operand proposes a document, each other operand
// either stands on it too or names a later one, from which the rarest
// starts again.
void AndCursor::moveTo(int32_t docno) {
    int32_t wanted = docno;
    for (;;) {
        driving_.front()->skipTo(wanted);
        wanted = driving_.front()->doc();
        if (wanted == kEndOfDocuments) break;
        const auto beyond = std::find_if(driving_.begin() + 1, driving_.end(), [wanted](Cursor *c) {
            c->skipTo(wanted);
            return c->doc() != wanted;
        });
        if (beyond == driving_.end()) break;
        wanted = (*beyond)->doc();
        if (wanted == kEndOfDocuments) break;
    }
    doc_ = wanted;
    joined_.reset();
}

std::span<const Occurrence> AndCursor::positions() {
    if (!joined_) joined_ = joinedRecords(operands_, doc_, records_);
    return *joined_;
}

bool AndCursor::hasRecords() {
    if (joined_) return !joined_->empty();
    return anyRecords(operands_, doc_);
}

}  // namespace ndx::match
