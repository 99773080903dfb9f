// Putting the postings of a newly merged half into the pair's block files,
// when the merge decided for block storage (section_merge.h).
//
// The merge writes the half with a sequential posting file; this step
// moves every key's postings (the separator slots and the key records)
// through the posting store (storage/posting_store.h) into the SB, ND and
// LF files, one transaction for the whole half, rewrites each key record
// with its storage kind and address, sets the block sizes and storage flag
// bit 0 in the header and removes the sequential posting file. The half's
// companions (slot directory, free-block lists) are written into its own
// (".new") half directory, so the switch-over makes them current with it.
//
// The block files are shared by both halves of the pair. They are created
// anew only when no current half of the pair keeps its postings in them;
// otherwise the new half's blocks are appended to them and the current
// halves stay readable until the switch-over.
#ifndef NDX_INDEXING_BLOCK_POSTINGS_H
#define NDX_INDEXING_BLOCK_POSTINGS_H

#include "indexing/section.h"

namespace ndx {

// Moves the postings of a half (a section at header position 0) into block
// files; the section's header and descriptor say so afterwards.
void storePostingsInBlocks(Section &half);

}  // namespace ndx

#endif  // NDX_INDEXING_BLOCK_POSTINGS_H
