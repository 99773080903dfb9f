/*
 * Filters a term's hits first by field and then by separator unit, each pass running a list cursor
 * under a restriction cursor and collecting what survives. The unit test therefore sees only
 * occurrences already inside the field.
 */
#include "search/match/restriction.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "search/match/list_cursor.h"
#include "search/match/restriction_cursor.h"

namespace ndx {

namespace {

HitList filter(const HitList &hits, const HitList &marks, match::RestrictionCursor::Accept accept) {
    match::ListCursor all(hits);
    match::RestrictionCursor kept(all, marks, std::move(accept));
    return match::collectHits(kept);
}

bool insideField(const Occurrence &o, std::span<const Occurrence> bounds) {
    // Bounds pair up as opening and closing marks; the occurrence must start at or after one
    // opening and end at or before its closing mark, and an unpaired last bound is ignored.
    for (std::size_t i = 0; i + 1 < bounds.size(); i += 2) {
        if (o.position >= bounds[i].position && o.position + o.length <= bounds[i + 1].position) return true;
    }
    return false;
}

bool unitAccepted(const TermInfo &t, int64_t unit) {
    if (t.rangenum < 0) return unit % 2 == 0;
    for (int32_t i = 0; i < t.rangenum; ++i) {
        if (unit >= t.range[i].start && unit <= t.range[i].end) return true;
    }
    return false;
}

bool insideUnit(const TermInfo &t, const Occurrence &o, std::span<const Occurrence> marks) {
    const auto next = std::upper_bound(marks.begin(), marks.end(), o.position,
                                       [](int32_t p, const Occurrence &m) { return p < m.position; });
    // upper_bound finds the first mark past the position, so the unit is 1 plus the marks at or
    // before it: with marks at 10 and 20, position 15 lies in unit 2, which ends at 20, and past
    // the last mark a unit has no end.
    const int64_t unit = 1 + (next - marks.begin());
    const int64_t unit_end = next == marks.end() ? std::numeric_limits<int64_t>::max() : next->position;
    return unitAccepted(t, unit) && static_cast<int64_t>(o.position) + o.length <= unit_end;
}

}  // namespace

HitList restrictHits(HitList hits, const TermInfo &term, OpenHalf &half) {
    if (term.fld_number != 0) {
        hits = filter(hits, fieldBoundaries(half, static_cast<uint16_t>(term.fld_number)), insideField);
    }
    if (term.rangenum != 0) {
        hits =
            filter(hits, separatorMarks(half, term.range_dlmno),
                   [&](const Occurrence &o, std::span<const Occurrence> marks) { return insideUnit(term, o, marks); });
    }
    return hits;
}

}  // namespace ndx
