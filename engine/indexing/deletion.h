// Document deletion: numbers entered into the deletion lists of every half
// of both parts, written to the ".new" deletion directory and switched in
// at the commit (half_switch.h), or discarded. A main half in block files
// gets no list: its documents are taken out of its postings into a new
// main half (blocked_update.h), switched in with the lists (kind 'U'). A
// build handle takes deletions as well; they go into the lists the build
// writes.
#ifndef NDX_INDEXING_DELETION_H
#define NDX_INDEXING_DELETION_H

#include <cstdint>
#include <string>

#include "indexing/build_handle.h"

namespace ndx {

// Opens a deletion handle on an index, enters the numbers and writes the
// new lists. Like every writer it first finishes an interrupted switch and
// removes what interrupted writers of the index left: temporary index
// directories, ".new" and ".old" variants, and work files in wrkdir.
// Nothing is left when it fails.
BuildHandle *openDeletion(const std::string &idxname, const std::string &idxdir, const std::string &wrkdir,
                          const int32_t *docnos, int32_t count);

// Enters numbers into the lists of a build or deletion handle (2 / 3403
// when docnos is NULL and count is not 0).
void addDeletions(BuildHandle &handle, const int32_t *docnos, int32_t count);

// Commits (switches the new lists in) or cancels ('C') and releases the
// handle; a failing commit cancels both parts and reports the failure.
void finishDeletion(BuildHandle *handle, char go_or_cancel);

}  // namespace ndx

#endif  // NDX_INDEXING_DELETION_H
