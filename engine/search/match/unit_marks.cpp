/*
 * Reads each separator's marks on first request and caches them by number; unitOf counts the marks
 * at or before a position.
 */
#include "search/match/unit_marks.h"

#include <algorithm>

namespace ndx::match {

std::span<const Occurrence> UnitMarks::in(int16_t separator, int32_t docno) {
    auto [it, fresh] = lists_.try_emplace(separator);
    if (fresh) it->second = read_(separator);
    return it->second.find(docno);
}

int32_t UnitMarks::unitOf(std::span<const Occurrence> marks, int32_t position) {
    const auto after = std::upper_bound(marks.begin(), marks.end(), position,
                                        [](int32_t p, const Occurrence &m) { return p < m.position; });
    // A mark belongs to the unit it opens: with marks at 10 and 20, position 10 is unit 1 and
    // position 9 unit 0.
    return static_cast<int32_t>(after - marks.begin());
}

}  // namespace ndx::match
