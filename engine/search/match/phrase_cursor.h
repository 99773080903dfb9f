// Phrase alignment: runs of a phrase occur together when each run occurs
// where the occurrence of the run before it ends. Its records stand at the
// first run's positions and cover all runs.
#ifndef NDX_SEARCH_MATCH_PHRASE_CURSOR_H
#define NDX_SEARCH_MATCH_PHRASE_CURSOR_H

#include <vector>

#include "search/match/and_cursor.h"

namespace ndx::match {

class PhraseCursor final : public Cursor {
public:
    // At least one run; the cursors must outlive this one.
    explicit PhraseCursor(std::vector<Cursor *> runs) : runs_(runs), all_(std::move(runs)) {}

    std::span<const Occurrence> positions() override { return records_; }
    std::size_t documentBound() const override { return all_.documentBound(); }

private:
    void moveTo(int32_t docno) override;
    // Whether the runs follow each other in the document all of them stand
    // on; records_ then holds the phrase's occurrences.
    bool chain();

    std::vector<Cursor *> runs_;
    AndCursor all_;
    std::vector<Occurrence> records_;
};

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_PHRASE_CURSOR_H
