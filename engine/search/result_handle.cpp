/*
 * Reads an in-memory search result through a handle: openResult starts the reading, getResult
 * copies records from a record cursor, lookResultDoc hands out one whole document at a time,
 * closeResult ends the reading and releaseResult frees the handle. Records lie grouped by
 * document, with doc_starts holding each document's first record index, so a read by document
 * moves the record cursor past that document and the two kinds of read can be mixed.
 */
#include "search/result_handle.h"

#include <algorithm>

#include "frame/status.h"

namespace ndx {

namespace {

constexpr int32_t kEndOfResult = 123;
constexpr int32_t kAlreadyOpened = 125;
constexpr int32_t kNotOpened = 126;

void requireNull(const void *p, int32_t errcode) {
    if (p != nullptr) fail(kReservedParamNotNull, errcode);
}
void requireHandle(const ResultHandle *h, int32_t errcode) {
    if (h == nullptr) fail(kHandleError, errcode);
}
void requireOpened(const ResultHandle *h, int32_t errcode) {
    // A handle without records may be read without being opened.
    if (!h->opened && h->total() > 0) fail(kNotOpened, errcode);
}
[[noreturn]] void endOfResult() { fail(kEndOfResult, 0); }

// The document index of the record at position occ.
int32_t documentOf(const ResultHandle &h, int32_t occ) {
    // The last document starting at or before occ: with doc_starts {0, 3, 5}, occ 4 finds 5 at
    // index 2, so document 1.
    const auto it = std::upper_bound(h.doc_starts.begin(), h.doc_starts.end(), occ);
    return static_cast<int32_t>(it - h.doc_starts.begin()) - 1;
}

}  // namespace

bool ResultHandle::containsDocument(int32_t docno) const {
    return std::any_of(doc_starts.begin(), doc_starts.end(),
                       [&](int32_t start) { return records[static_cast<std::size_t>(start)].docno == docno; });
}

void openResult(ResultHandle *h, const void *rsv_ptr) {
    requireNull(rsv_ptr, 1639);
    requireHandle(h, 141);
    if (h->opened) fail(kAlreadyOpened, 142);
    h->occ_cursor = 0;
    h->doc_cursor = 0;
    h->opened = true;
}

int32_t getResult(ResultHandle *h, int32_t occ_offset, int32_t occnum, NDXOcc *occ, const void *rsv1,
                  const void *rsv2) {
    requireNull(rsv1, 1640);
    requireNull(rsv2, 1640);
    requireHandle(h, 147);
    requireOpened(h, 148);
    if (occ_offset < -1) fail(kParameterError, 155);
    // An offset equal to total is allowed and copies nothing.
    if (occ_offset > h->total()) endOfResult();
    // Copying records or jumping to another record position leaves no known document position, so
    // doc_cursor becomes -1; an offset of -1 continues at the record cursor.
    if (occnum > 0 || (occ_offset != h->occ_cursor && occ_offset != -1)) h->doc_cursor = -1;
    if (occ_offset != -1) h->occ_cursor = occ_offset;
    // With total 5 and cursor 0, occnum 3 copies records 0 to 2 and returns 3; near the end fewer
    // than occnum are copied.
    for (int32_t i = 0; i < occnum; ++i) {
        if (h->occ_cursor >= h->total()) break;
        occ[i] = h->records[static_cast<std::size_t>(h->occ_cursor++)];
    }
    return h->occ_cursor;
}

int32_t lookResultDoc(ResultHandle *h, int32_t doc_offset, NDXOcc **occ, int32_t *occnum, float *score,
                      const void *rsv1) {
    requireNull(rsv1, 1642);
    requireHandle(h, 150);
    requireOpened(h, 151);
    if (occ == nullptr || occnum == nullptr) fail(kParameterError, 156);
    if (doc_offset < -1) fail(kParameterError, 157);
    *occ = nullptr;
    *occnum = 0;
    if (score != nullptr) *score = 1.0f;
    if (doc_offset >= h->documents()) endOfResult();
    if (doc_offset == -1 && h->occ_cursor >= h->total()) {
        h->doc_cursor = h->documents();
        endOfResult();
    }
    // An offset of -1 reads the whole document holding the record cursor, from that document's
    // first record.
    const int32_t doc = doc_offset == -1 ? documentOf(*h, h->occ_cursor) : doc_offset;
    const std::size_t first = static_cast<std::size_t>(h->doc_starts[static_cast<std::size_t>(doc)]);
    const std::size_t end = doc + 1 < h->documents()
                                ? static_cast<std::size_t>(h->doc_starts[static_cast<std::size_t>(doc + 1)])
                                : h->records.size();
    // The records are copied into doc_buffer, so *occ stays usable only until the next read by
    // document or close.
    h->doc_buffer.assign(h->records.begin() + static_cast<std::ptrdiff_t>(first),
                         h->records.begin() + static_cast<std::ptrdiff_t>(end));
    *occ = h->doc_buffer.data();
    *occnum = static_cast<int32_t>(h->doc_buffer.size());
    h->occ_cursor = static_cast<int32_t>(end);
    h->doc_cursor = doc + 1;
    return h->doc_cursor;
}

void closeResult(ResultHandle *h, const void *rsv_ptr) {
    requireNull(rsv_ptr, 1643);
    requireHandle(h, 145);
    h->occ_cursor = 0;
    h->opened = false;
    h->doc_buffer.clear();
}

void releaseResult(ResultHandle *h) { delete h; }

}  // namespace ndx
