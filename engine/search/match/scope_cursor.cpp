/*
 * Leapfrogs the inner cursor and the sorted scope until both stand on one document or either runs
 * out.
 */
#include "search/match/scope_cursor.h"

namespace ndx::match {

void ScopeCursor::moveTo(int32_t docno) {
    int32_t wanted = docno;
    for (;;) {
        inner_.skipTo(wanted);
        wanted = inner_.doc();
        if (wanted == kEndOfDocuments) break;
        const auto from = scope_.begin() + static_cast<std::ptrdiff_t>(at_);
        // The scope is searched only from at_ onward; e.g. with scope 3, 8, 12 and the inner
        // cursor on 5, at_ moves to 8 and the inner cursor is asked for 8.
        at_ = static_cast<std::size_t>(std::lower_bound(from, scope_.end(), wanted) - scope_.begin());
        if (at_ == scope_.size()) {
            wanted = kEndOfDocuments;
            break;
        }
        if (scope_[at_] == wanted) break;
        wanted = scope_[at_];
    }
    doc_ = wanted;
}

}  // namespace ndx::match
