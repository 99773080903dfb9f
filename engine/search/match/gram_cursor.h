// Gram alignment: an other run covered by pieces of N characters occurs at
// position p of a document when every piece occurs at p plus its offset
// from the start of the run. Its records stand at p with the run's length.
#ifndef NDX_SEARCH_MATCH_GRAM_CURSOR_H
#define NDX_SEARCH_MATCH_GRAM_CURSOR_H

#include <vector>

#include "search/match/and_cursor.h"

namespace ndx::match {

struct GramPiece {
    Cursor *cursor;  // the piece's occurrences
    int32_t offset;  // positions after the start of the run
};

class GramCursor final : public Cursor {
public:
    // At least one piece; the cursors must outlive this one.
    GramCursor(std::vector<GramPiece> pieces, uint16_t length);

    std::span<const Occurrence> positions() override { return records_; }
    std::size_t documentBound() const override { return all_.documentBound(); }

private:
    void moveTo(int32_t docno) override;
    // Whether the run occurs in the document all pieces stand on; records_
    // then holds its occurrences.
    bool align();

    std::vector<GramPiece> pieces_;
    uint16_t length_;
    AndCursor all_;
    std::vector<Occurrence> records_;
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_GRAM_CURSOR_H
