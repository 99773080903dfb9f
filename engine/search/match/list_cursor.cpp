/*
 * Moves a leaf cursor through one hit list and decodes a document's records only when they are
 * asked for.
 */
#include "search/match/list_cursor.h"

namespace ndx::match {

void ListCursor::moveTo(int32_t docno) {
    // The seek starts at the current index, or at 0 before the first move, so walking a list costs
    // one forward pass.
    index_ = list_.seek(docno, doc_ == kBeforeFirst ? 0 : index_);
    doc_ = index_ < list_.size() ? list_.docno(index_) : kEndOfDocuments;
    // Decoding is deferred to positions(), so skipped documents are never decoded.
    decoded_ = false;
}

std::span<const Occurrence> ListCursor::positions() {
    if (!decoded_) {
        view_ = list_.decodedAt(index_, buffer_).occs;
        decoded_ = true;
    }
    return view_;
}

}  // namespace ndx::match
