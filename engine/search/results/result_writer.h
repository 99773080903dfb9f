// Where a search puts the documents it finds:
// - a result file of type 1: the 16-byte occurrence records, nothing else;
// - a result file of type 4: a 128-byte header, then the records (or, with
//   data form 2, one 4-byte document number per document):
//   | offset | size | field                                                |
//   |--------|------|------------------------------------------------------|
//   | 0      | 4    | marker, -1                                           |
//   | 4      | 4    | number of documents                                  |
//   | 8      | 4    | number of occurrences                                |
//   | 12     | 1    | flags: 0x40 document numbers, 0x80 ascending order   |
//   | 13     | 115  | zero                                                 |
//   written with the marker and flag 0x40 at creation and rewritten with
//   the counts and flag 0x80 at the end; integers in host order;
// - an in-memory result handle (type 2, see result_handle.h);
// - counts only (type -1).
#ifndef NDX_SEARCH_RESULTS_RESULT_WRITER_H
#define NDX_SEARCH_RESULTS_RESULT_WRITER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ndx_search.h"
#include "search/results/result_handle.h"

namespace ndx {

inline constexpr std::size_t kResultHeaderSize = 128;
inline constexpr uint8_t kResultFlagDocnos = 0x40;
inline constexpr uint8_t kResultFlagAscending = 0x80;

class ResultWriter {
public:
    // Creates the result file of types 1 and 4 (open error 3 on its path).
    // outdir (may be null) receives the work file of a type-2 result that
    // outgrows its memory.
    ResultWriter(const NDXResult &resp, const char *outdir);
    ~ResultWriter();
    ResultWriter(const ResultWriter &) = delete;
    ResultWriter &operator=(const ResultWriter &) = delete;

    // One document's records, all of the same document.
    void add(std::span<const NDXOcc> records);
    // One document with this many records, counted only: what a result of
    // counts (type -1) keeps of a document.
    void count(int32_t docno, std::size_t records);
    // The same for a ranked result: an in-memory result keeps the score.
    void addRanked(std::span<const NDXOcc> records, float score);
    // At most count more records will come (lets an in-memory result make
    // room for them at once).
    void expect(std::size_t count);
    int32_t documents() const { return docs_; }
    int32_t occurrences() const { return occs_; }

    // Completes the file or hands over the in-memory result; fills the
    // counts and the order flag of resp.
    void finish(NDXResult &resp);

private:
    void write(const void *data, std::size_t size);
    void writeHeader(int32_t docs, int32_t occs, uint8_t flags);

    char type_;
    char dataform_;
    std::string path_;
    std::FILE *file_ = nullptr;
    std::unique_ptr<ResultHandleBuilder> handle_;
    int32_t docs_ = 0;
    int32_t occs_ = 0;
    int32_t last_doc_ = -1;
    bool ascending_ = true;
};

}  // namespace ndx

#endif  // NDX_SEARCH_RESULTS_RESULT_WRITER_H
