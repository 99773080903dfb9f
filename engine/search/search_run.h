// One search: the checks of the exported call in their order, the opening
// of the index through a reusable search handle, word preparation, and the
// document-at-a-time evaluation of the operator tree over both halves of
// the full-text part, delivered through a ResultWriter.
#ifndef NDX_SEARCH_SEARCH_RUN_H
#define NDX_SEARCH_SEARCH_RUN_H

#include <cstdint>
#include <optional>
#include <string>

#include "ndx_search.h"
#include "storage/index_reader.h"

namespace ndx {

// A part of an index kept open by a search handle, with the name and
// directory it was opened under.
struct KeptPart {
    std::string idxname;
    std::string idxdir;
    std::optional<IndexReader> reader;
};

// Kept between searches of any index: the key directories read before, and
// the parts of the index searched last, open (and registered as read, see
// storage/index_lock.h) until a switch-over makes them old, a search names
// another index, or the handle is released.
struct SearchHandle {
    DirectoryCache cache;
    KeptPart text;
    KeptPart items;
};

struct SearchCall {
    const char *idxname;
    const char *idxdir;
    const char *outdir;
    const NDXRankInfo *rinfp;
    const void *rsv_ptr1;
    const void *rsv_ptr2;
};

// What the call reports beside the status: set even when it fails.
struct SearchNotes {
    uint8_t retrieve_status = 0;
    uint8_t processed_index = 0;
};

// Runs the search; failures are thrown. handle may be null (a private one
// is used).
void searchIndex(SearchHandle *handle, const SearchCall &call, const NDXSearchCond &cond, NDXResult *resp,
                 SearchNotes &notes);

}  // namespace ndx

#endif  // NDX_SEARCH_SEARCH_RUN_H
