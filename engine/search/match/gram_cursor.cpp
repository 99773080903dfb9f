/*
 * Finds an other run at the places where all of its N-character pieces stand at their offsets from
 * one common start. An AndCursor over the pieces' cursors picks documents that hold every piece,
 * then align checks their positions and fills records_, which positions() exposes until the next
 * move.
 */
#include "search/match/gram_cursor.h"

#include <algorithm>
#include <utility>

namespace ndx::match {

namespace {

std::vector<Cursor *> cursorsOf(const std::vector<GramPiece> &pieces) {
    std::vector<Cursor *> out;
    for (const GramPiece &p : pieces) out.push_back(p.cursor);
    return out;
}

bool byPosition(const Occurrence &a, const Occurrence &b) { return a.position < b.position; }

}  // namespace

GramCursor::GramCursor(std::vector<GramPiece> pieces, uint16_t length)
    : pieces_(std::move(pieces)), length_(length), all_(cursorsOf(pieces_)) {}

void GramCursor::moveTo(int32_t docno) {
    all_.skipTo(docno);
    while (!all_.atEnd() && !align()) all_.next();
    doc_ = all_.doc();
}

bool GramCursor::align() {
    records_.clear();
    for (const Occurrence &o : pieces_.front().cursor->positions()) {
        // Each front-piece position, less its offset, is a candidate start; the other pieces are
        // probed by binary search, so their positions must be sorted ascending.
        const int32_t p = o.position - pieces_.front().offset;
        const bool all = std::all_of(pieces_.begin() + 1, pieces_.end(), [p](const GramPiece &piece) {
            const std::span<const Occurrence> occs = piece.cursor->positions();
            return std::binary_search(occs.begin(), occs.end(), Occurrence{p + piece.offset, 0}, byPosition);
        });
        if (all) records_.push_back({p, length_});
    }
    return !records_.empty();
}

}  // namespace ndx::match
