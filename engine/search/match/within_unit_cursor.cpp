/*
 * Checks which separator units of the combined cursor's document hold records of every operand.
 * collectUnits yields sorted, distinct (unit, operand) pairs, forEachUnit counts operands per
 * unit, and both the strict filter and mode F's share build on those counts.
 */
#include "search/match/within_unit_cursor.h"

#include <algorithm>

namespace ndx::match {

namespace {

// Calls visit(unit, operands in it) for each unit of sorted, distinct
// (unit, operand) pairs.
template <typename Visit>
void forEachUnit(const std::vector<std::pair<int32_t, std::size_t>> &units, Visit visit) {
    for (auto it = units.begin(); it != units.end();) {
        // Sorting puts a unit's pairs together and distinctness makes each pair one operand:
        // (2,0), (2,1), (5,0) give unit 2 with 2 operands and unit 5 with 1.
        const auto end = std::find_if(it, units.end(), [&](const auto &u) { return u.first != it->first; });
        visit(it->first, static_cast<std::size_t>(end - it));
        it = end;
    }
}

}  // namespace

void WithinUnitCursor::moveTo(int32_t docno) {
    combined_.skipTo(docno);
    // Mode F keeps every candidate, so units are not examined while moving.
    if (!every_unit_counts_) {
        while (!combined_.atEnd() && !keepFullUnits()) combined_.next();
    }
    doc_ = combined_.doc();
}

void WithinUnitCursor::collectUnits(std::span<const Occurrence> marks) {
    units_.clear();
    for (std::size_t k = 0; k < operands_.size(); ++k) {
        if (operands_[k]->doc() != combined_.doc()) continue;
        for (const Occurrence &r : operands_[k]->positions()) {
            units_.emplace_back(UnitMarks::unitOf(marks, r.position), k);
        }
    }
    std::sort(units_.begin(), units_.end());
    units_.erase(std::unique(units_.begin(), units_.end()), units_.end());
}


bool WithinUnitCursor::keepFullUnits() {
    const std::span<const Occurrence> marks = marks_.in(separator_, combined_.doc());
    collectUnits(marks);
    full_units_.clear();
    forEachUnit(units_, [&](int32_t unit, std::size_t operands) {
        if (operands == operands_.size()) full_units_.push_back(unit);
    });
    if (full_units_.empty()) return false;
    records_.clear();
    for (Cursor *c : operands_) {
        for (const Occurrence &r : c->positions()) {
            // full_units_ ascends because units_ was sorted, which binary_search needs; records
            // stay in operand order.
            if (std::binary_search(full_units_.begin(), full_units_.end(), UnitMarks::unitOf(marks, r.position))) {
                records_.push_back(r);
            }
        }
    }
    return true;
}

int32_t WithinUnitCursor::partialShare() {
    collectUnits(marks_.in(separator_, doc_));
    std::size_t best = 0;
    forEachUnit(units_, [&](int32_t, std::size_t operands) { best = std::max(best, operands); });
    // A unit holding every operand gives 0; with 3 operands and the best unit holding 2, the share
    // is 2.
    return best == operands_.size() ? 0 : static_cast<int32_t>(best);
}

}  // namespace ndx::match
