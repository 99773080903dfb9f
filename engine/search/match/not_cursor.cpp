#include "search/match/not_cursor.h"

#include <algorithm>

namespace ndx::match {

// Every excluded operand moves to each document the kept one proposes, so
// that a document the cursor stands on has all of them beyond it.
void NotCursor::moveTo(int32_t docno) {
    kept_.skipTo(docno);
    for (; !kept_.atEnd(); kept_.next()) {
        const int32_t candidate = kept_.doc();
        const bool excluded = std::any_of(excluded_.begin(), excluded_.end(), [candidate](Cursor *c) {
            c->skipTo(candidate);
            return c->doc() == candidate;
        });
        if (!excluded) break;
    }
    doc_ = kept_.doc();
}

}  // namespace ndx::match
