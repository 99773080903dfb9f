// The in-memory result of a search (result type 2), the building of it
// while the search delivers documents, and the reading of it through the
// result-handle entry points: by record position, or one document at a
// time.
//
// Records are kept in the order the search delivered them, grouped by
// document. With an output directory the records in memory are limited to
// L = res_handle_memory / 16 (res_handle_memory at least 4096): the array
// starts with room for L records when res_handle_memory is below 65552,
// else 4096, and doubles without passing L; a document whose records do not
// fit when L is below the room plus its records goes, with every later
// record, into a work file in the output directory, named like the
// engine's other temporary files. Without an output directory everything
// stays in memory.
//
// Work file: the records that did not fit, 16 bytes each, one after
// another; record i of the result (i at least the records in memory) is at
// offset (i - records in memory) * 16.
//
// The document index holds the record index of the first record of
// documents 0, 16, 32, ...; a read by document loads one such 16-document
// block at a time. It is dropped when every document has one record.
#ifndef NDX_SEARCH_RESULTS_RESULT_HANDLE_H
#define NDX_SEARCH_RESULTS_RESULT_HANDLE_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frame/seg_stream.h"
#include "ndx_search.h"

namespace ndx {

inline constexpr int32_t kDocumentsPerBlock = 16;

struct ResultHandle {
    ResultHandle() = default;
    ~ResultHandle();  // removes a work file still there, quietly
    ResultHandle(const ResultHandle &) = delete;
    ResultHandle &operator=(const ResultHandle &) = delete;

    std::vector<NDXOcc> records;  // the records in memory
    int32_t total = 0;            // records in all
    int32_t docs = 0;
    int32_t max_doc_records = 0;
    std::string work_path;              // empty when everything is in memory
    std::unique_ptr<SegStream> work;    // open while the handle is opened
    std::vector<float> scores;          // per document; ranked results only
    std::vector<int32_t> doc_index;     // first record of documents 0, 16, 32, ...
    std::vector<int32_t> sorted_docnos; // for use as a search scope

    int32_t occ_cursor = 0;
    int32_t doc_cursor = 0;
    bool opened = false;
    std::vector<NDXOcc> read_buffer;  // a document's records, then the block buffer
    int32_t block_number = -1;        // the block in the block buffer, -1 none

    int32_t inMemory() const { return static_cast<int32_t>(records.size()); }
    bool oneRecordPerDocument() const { return max_doc_records <= 1; }
};

// Collects a type-2 result while the search delivers it.
class ResultHandleBuilder {
public:
    // outdir may be null: no work file, no memory limit.
    ResultHandleBuilder(const char *outdir, int32_t res_handle_memory);
    ~ResultHandleBuilder();
    ResultHandleBuilder(const ResultHandleBuilder &) = delete;
    ResultHandleBuilder &operator=(const ResultHandleBuilder &) = delete;

    // One document's records; score only for a ranked result.
    void add(std::span<const NDXOcc> records);
    void addScore(float score) { handle_->scores.push_back(score); }
    // At most count more records will come: without a memory limit the
    // array takes room for them at once (up to a bound), so that it is not
    // copied while it grows. Room is given back at the end when most of it
    // stayed unused.
    void expect(std::size_t count);
    std::unique_ptr<ResultHandle> finish();

private:
    bool roomFor(std::size_t count);
    void spill(std::span<const NDXOcc> records);

    std::unique_ptr<ResultHandle> handle_ = std::make_unique<ResultHandle>();
    std::string outdir_;
    std::unique_ptr<SegStream> spill_;  // the work file while records go to it
    bool limited_ = false;
    std::size_t limit_ = 0;     // L
    std::size_t capacity_ = 0;  // room of the array in records
};

void openResult(ResultHandle *h, const void *rsv_ptr);
// Fails with 123 when it reaches the end; the cursor is then in the handle.
int32_t getResult(ResultHandle *h, int32_t occ_offset, int32_t occnum, NDXOcc *occ, const void *rsv1, const void *rsv2);
int32_t lookResultDoc(ResultHandle *h, int32_t doc_offset, NDXOcc **occ, int32_t *occnum, float *score,
                      const void *rsv1);
void closeResult(ResultHandle *h, const void *rsv_ptr);
void releaseResult(ResultHandle *h);

}  // namespace ndx

#endif  // NDX_SEARCH_RESULTS_RESULT_HANDLE_H
