// Merging sections into one.
//
// The inputs are given in document order (every document of an input lies
// at or after the documents of the inputs before it; a document flushed in
// pieces ends one input and starts the next). Separator slots 0 to 39 and
// then the keys of the three groups are merged in key order; the postings
// of a key are the inputs' postings in input order. Documents on an input's
// deletion list are left out; a key that keeps no posting stays as a key
// without posting data, so the set of keys of a half never shrinks. Inputs
// that hold no document (highest document number negative) are dropped;
// every other input must match the first one's basic information.
//
// Blocked postings: when the output descriptor is marked for block files
// (storage flag bit 0), the merge decides whether the merged postings go to
// block files: yes when the first input keeps its postings in block files
// already, or when the inputs' posting storage sizes (header offset 68, in
// MB) add up to at least the block threshold minus one. The decision is
// recorded in the storage flags of the returned section's descriptor; the
// merge itself writes the sequential posting file, and a build whose final
// merge decided for block files moves the postings there afterwards
// (block_postings.h).
#ifndef NDX_INDEXING_SECTION_MERGE_H
#define NDX_INDEXING_SECTION_MERGE_H

#include <cstdint>
#include <span>

#include "indexing/build_log.h"
#include "indexing/section.h"

namespace ndx {

// Whether a merge of inputs into a descriptor marked for block files puts
// its postings into block files.
bool mergeStoresInBlocks(std::span<const Section> inputs, const KeyFileHeader &header_template);

// Merges inputs into a new section of out at header_position (0: new
// files). level is the level the output belongs to, for the progress line;
// memory is what the inputs' reading buffers may use together (readShare).
Section mergeSections(std::span<const Section> inputs, const FileSet &out, const KeyFileHeader &header_template,
                      int64_t header_position, int level, int64_t memory, BuildLog &log);

}  // namespace ndx

#endif  // NDX_INDEXING_SECTION_MERGE_H
