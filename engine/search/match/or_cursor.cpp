#include "search/match/or_cursor.h"

#include <algorithm>
#include <utility>

#include "search/match/joined_records.h"

namespace ndx::match {

OrCursor::OrCursor(std::vector<Cursor *> operands) : operands_(std::move(operands)) {
    for (const Cursor *c : operands_) bound_ = std::min<std::size_t>(bound_ + c->documentBound(), kEndOfDocuments);
}

// Every operand moves to docno or beyond; the cursor stands on the
// smallest of their documents.
void OrCursor::moveTo(int32_t docno) {
    int32_t first = kEndOfDocuments;
    for (Cursor *c : operands_) {
        c->skipTo(docno);
        first = std::min(first, c->doc());
    }
    doc_ = first;
    joined_.reset();
}

std::span<const Occurrence> OrCursor::positions() {
    if (!joined_) joined_ = joinedRecords(operands_, doc_, records_);
    return *joined_;
}

bool OrCursor::hasRecords() {
    if (joined_) return !joined_->empty();
    return anyRecords(operands_, doc_);
}

}  // namespace ndx::match
