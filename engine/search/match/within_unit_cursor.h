// Within-unit AND over the units of one separator. In its strict form (mode
// S or none) a document qualifies when some unit holds records of every
// operand; its records are those of such units, in operand order. In mode
// F (ranking) every document holding any operand qualifies with all its
// records, and the share of operands in its best unit feeds the score.
//
// The combined cursor walks the candidates: an AND over the operands for
// the strict form, an OR for mode F.
#ifndef NDX_SEARCH_MATCH_WITHIN_UNIT_CURSOR_H
#define NDX_SEARCH_MATCH_WITHIN_UNIT_CURSOR_H

#include <utility>
#include <vector>

#include "search/match/cursor.h"
#include "search/match/unit_marks.h"

namespace ndx::match {

class WithinUnitCursor final : public Cursor {
public:
    // The cursors and marks must outlive this one.
    WithinUnitCursor(Cursor &combined, std::vector<Cursor *> operands, UnitMarks &marks, int16_t separator,
                     bool every_unit_counts)
        : combined_(combined), operands_(std::move(operands)), marks_(marks), separator_(separator),
          every_unit_counts_(every_unit_counts) {}

    std::span<const Occurrence> positions() override {
        return every_unit_counts_ ? combined_.positions() : std::span<const Occurrence>(records_);
    }
    bool hasRecords() override { return every_unit_counts_ ? combined_.hasRecords() : !records_.empty(); }
    std::size_t documentBound() const override { return combined_.documentBound(); }

    // Mode F: the number of operands in the best unit of the current
    // document when no unit holds all of them, else 0.
    int32_t partialShare();

private:
    void moveTo(int32_t docno) override;
    // The strict form: whether a unit of the current document holds every
    // operand; records_ then holds the records of such units.
    bool keepFullUnits();
    // The (unit, operand) pairs of the operands on the current document,
    // sorted and distinct.
    void collectUnits(std::span<const Occurrence> marks);

    Cursor &combined_;
    std::vector<Cursor *> operands_;
    UnitMarks &marks_;
    int16_t separator_;
    bool every_unit_counts_;
    std::vector<std::pair<int32_t, std::size_t>> units_;  // buffers kept from document to document
    std::vector<int32_t> full_units_;
    std::vector<Occurrence> records_;
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_WITHIN_UNIT_CURSOR_H
