/*
 * Steps the inner cursor forward until a document has an occurrence that accept passes against
 * that document's marks; records_ keeps just the passing occurrences.
 */
#include "search/match/restriction_cursor.h"

namespace ndx::match {

void RestrictionCursor::moveTo(int32_t docno) {
    inner_.skipTo(docno);
    while (!inner_.atEnd() && !keep()) inner_.next();
    doc_ = inner_.doc();
}

bool RestrictionCursor::keep() {
    const std::span<const Occurrence> marks = marks_.find(inner_.doc());
    records_.clear();
    for (const Occurrence &o : inner_.positions()) {
        if (accept_(o, marks)) records_.push_back(o);
    }
    return !records_.empty();
}

}  // namespace ndx::match
