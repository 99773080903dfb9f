// The cursor contract of the match layer. Every operand of a search (a
// word's hit list, whole documents, a result file, an item condition) and
// every operator over operands is a cursor: it walks, in ascending order,
// the documents of one index half at which it is present, and gives the
// records (position, length, quality) it holds there.
//
// Rules every cursor keeps:
// - A new cursor stands before its first document: doc() is kBeforeFirst.
// - next() moves to the first document after the current one; skipTo(d)
//   to the first document not below d, and leaves a cursor that already
//   stands at d or beyond where it is. Documents only ascend.
// - An exhausted cursor stands on kEndOfDocuments and stays there.
// - positions() gives the records of the current document, decoded when
//   first asked for; it may be called only while the cursor stands on a
//   document, and its view is valid until this cursor or one below it
//   moves. Each cursor keeps the buffers it needs from document to
//   document, so walking allocates per operand, not per document.
// - hasRecords() tells whether the current document has any record, without
//   decoding positions where the cursor can tell (a word's chunks, and
//   operators over such operands); a search that delivers documents only
//   asks nothing else of them.
// - A cursor standing on document d has moved every cursor below it to d
//   or beyond, so that per-operand state at d can be read off the operands
//   that stand on d.
// - documentBound() is an upper bound of the documents the cursor can stand
//   on, known without moving it; intersections are driven by the operand
//   with the smallest bound.
#ifndef NDX_SEARCH_MATCH_CURSOR_H
#define NDX_SEARCH_MATCH_CURSOR_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "search/match/hit_list.h"

namespace ndx::match {

inline constexpr int32_t kBeforeFirst = -1;
inline constexpr int32_t kEndOfDocuments = 2147483647;

class Cursor {
public:
    Cursor() = default;
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;
    virtual ~Cursor() = default;

    int32_t doc() const { return doc_; }
    bool atEnd() const { return doc_ == kEndOfDocuments; }

    void next() {
        if (doc_ != kEndOfDocuments) moveTo(doc_ + 1);
    }
    void skipTo(int32_t docno) {
        if (doc_ < docno) moveTo(docno);
    }

    virtual std::span<const Occurrence> positions() = 0;
    virtual bool hasRecords() { return !positions().empty(); }
    virtual std::size_t documentBound() const = 0;

protected:
    // Moves to the first document not below docno (above the current one);
    // sets doc_.
    virtual void moveTo(int32_t docno) = 0;

    int32_t doc_ = kBeforeFirst;
};

// The documents a cursor walks from where it stands, with their records,
// as a hit list.
inline HitList collectHits(Cursor &cursor) {
    HitList out;
    for (cursor.next(); !cursor.atEnd(); cursor.next()) out.addDocument(cursor.doc(), cursor.positions());
    return out;
}

}  // namespace ndx::match

#endif  // NDX_SEARCH_MATCH_CURSOR_H
