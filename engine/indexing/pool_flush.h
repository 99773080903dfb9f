// The flush of the postings pool: its records sorted into key order
// (pool_sort.h) and written as one section (section.h).
//
// Postings of a key are the (document, position) pairs of its records in
// sorted order, which is registration order. A gram registered twice at one
// position of a document keeps one position; a word keeps both. Stop-word
// records ('+', byte 16 = 2) carry no position: a key made only of them is
// written as a key without posting data with document 0 as its last.
#ifndef NDX_INDEXING_POOL_FLUSH_H
#define NDX_INDEXING_POOL_FLUSH_H

#include <cstdint>
#include <span>

#include "indexing/build_log.h"
#include "indexing/pool_record.h"
#include "indexing/section.h"

namespace ndx {

// Writes records as a section of fs at header_position (0: new files).
// The progress line names the pair: "DOC" for a primary pair, "PART" for
// an X-index pair.
Section writePoolSection(std::span<const PoolRecord> records, const FileSet &fs, const KeyFileHeader &header_template,
                         int64_t header_position, BuildLog &log);

// The number of distinct documents of the records (stop-word records,
// which all name document 0, aside).
int32_t distinctDocuments(std::span<const PoolRecord> records);

}  // namespace ndx

#endif  // NDX_INDEXING_POOL_FLUSH_H
