// The separator marks of one index half, per separator number read when a
// within-unit AND first asks for them, and the unit a position lies in:
// unit 1 (here 0) is the text before the separator's first mark in the
// document, each mark opens the next unit.
#ifndef NDX_SEARCH_MATCH_UNIT_MARKS_H
#define NDX_SEARCH_MATCH_UNIT_MARKS_H

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <utility>

#include "search/match/hit_list.h"

namespace ndx::match {

class UnitMarks {
public:
    // read: the marks of one separator number per document.
    explicit UnitMarks(std::function<HitList(int16_t)> read) : read_(std::move(read)) {}

    // The marks of separator in docno, ascending by position.
    std::span<const Occurrence> in(int16_t separator, int32_t docno);

    // The unit, counted from 0, of position among marks.
    static int32_t unitOf(std::span<const Occurrence> marks, int32_t position);

private:
    std::function<HitList(int16_t)> read_;
    std::map<int16_t, HitList> lists_;  // per separator number
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_UNIT_MARKS_H
