// The in-memory result of a search (result type 2) and the reading of it
// through the result-handle entry points: by record position, or one
// document at a time.
#ifndef NDX_SEARCH_RESULT_HANDLE_H
#define NDX_SEARCH_RESULT_HANDLE_H

#include <cstdint>
#include <vector>

#include "ndx_search.h"

namespace ndx {

struct ResultHandle {
    std::vector<NDXOcc> records;      // grouped by document
    std::vector<int32_t> doc_starts;  // index of each document's first record
    bool opened = false;
    int32_t occ_cursor = 0;
    int32_t doc_cursor = 0;
    std::vector<NDXOcc> doc_buffer;  // records handed out by a read by document

    int32_t total() const { return static_cast<int32_t>(records.size()); }
    int32_t documents() const { return static_cast<int32_t>(doc_starts.size()); }
    // True when the document is in the result (records in ascending
    // document order are searched by bisection).
    bool containsDocument(int32_t docno) const;
};

void openResult(ResultHandle *h, const void *rsv_ptr);
int32_t getResult(ResultHandle *h, int32_t occ_offset, int32_t occnum, NDXOcc *occ, const void *rsv1, const void *rsv2);
int32_t lookResultDoc(ResultHandle *h, int32_t doc_offset, NDXOcc **occ, int32_t *occnum, float *score,
                      const void *rsv1);
void closeResult(ResultHandle *h, const void *rsv_ptr);
void releaseResult(ResultHandle *h);

}  // namespace ndx

#endif  // NDX_SEARCH_RESULT_HANDLE_H
