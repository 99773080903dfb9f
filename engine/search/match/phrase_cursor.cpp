/*
 * Walks the AND of all runs and keeps the documents where some occurrence of the first run is
 * followed directly by every later run, with records_ holding those chains.
 */
#include "search/match/phrase_cursor.h"

#include <algorithm>

namespace ndx::match {

void PhraseCursor::moveTo(int32_t docno) {
    all_.skipTo(docno);
    while (!all_.atEnd() && !chain()) all_.next();
    doc_ = all_.doc();
}

bool PhraseCursor::chain() {
    records_.clear();
    for (const Occurrence &o : runs_.front()->positions()) {
        int32_t end = o.position + o.length;
        bool all = true;
        for (std::size_t k = 1; k < runs_.size() && all; ++k) {
            const std::span<const Occurrence> occs = runs_[k]->positions();
            // Occurrences here ascend by position; e.g. a first run at 4 of length 2 needs the
            // next run at exactly 6, after which end moves to 6 plus that run's length.
            const auto next = std::lower_bound(occs.begin(), occs.end(), end,
                                               [](const Occurrence &a, int32_t p) { return a.position < p; });
            all = next != occs.end() && next->position == end;
            if (all) end += next->length;
        }
        if (all) records_.push_back({o.position, static_cast<uint16_t>(end - o.position)});
    }
    return !records_.empty();
}

}  // namespace ndx::match
