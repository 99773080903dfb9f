// The build handle: the parts of one build (text part, item part, either
// may be absent) and, for a new index (operation 'N'), the temporary index
// directory the parts are built in until the commit switches it in.
//
// Switching a new index in: the parts of the old index that the build did
// not select get second names (hard links) in the temporary directory,
// which then holds the complete new index; the old index directory, when
// there is one, is exchanged with it in one atomic rename, so the index
// name never stands without an index, and the old index is removed. A
// selected part that received no documents is not carried over: it is gone
// after the commit.
//
// Leftovers of interrupted builds: each temporary directory holds a small
// owner file naming the index and what the directory is ("new": a build in
// progress; "old": an index that was switched out). The next build of the
// same index removes both kinds; an "old" one becomes the index again only
// when the index directory is missing (an exchange cut short on a file
// system without atomic exchange).
#ifndef NDX_INDEXING_BUILD_HANDLE_H
#define NDX_INDEXING_BUILD_HANDLE_H

#include <cstdint>
#include <memory>
#include <string>

#include "indexing/part_build.h"
#include "ndx_build.h"
#include "storage/index_lock.h"

namespace ndx {

inline constexpr const char *kOwnerFileName = "ndx!owner";

// A part of a deletion handle: its files and its deletion-list slots.
struct DeletionPart {
    PartFiles files;
    DeletionSlots lists;
    // The main half is kept in block files and its documents were taken
    // out in place into the ".new" main half.
    bool main_updated = false;
};

struct BuildHandle {
    char tag[9] = "CREATWRK";
    // Held from the open to the release: no other writer works on the index.
    WriterLock lock;
    // The second thread of the build's flushes; outlives the parts.
    std::unique_ptr<FlushWorker> flush_worker;
    std::unique_ptr<PartBuild> text;
    std::unique_ptr<PartBuild> item;
    // A deletion handle has these instead of the build parts.
    std::unique_ptr<DeletionPart> text_deletion;
    std::unique_ptr<DeletionPart> item_deletion;
    char operation = 'N';
    uint8_t purpose = 0;  // the parts the build makes: 1 text, 2 item, 3 both
    std::string idxname;
    std::string outdir;
    std::string temp_name;  // operation 'N'
};

struct BuildRequest {
    const char *idxname;
    const char *outdir;
    const char *wrkdir;
    char operation;
    char batchonline;
    const NDXCreateParm *hcparmp;
    const NDXSysParm *sysp;
};

// Opens a build (the parameter checks of the entry point done); returns
// the handle and the largest document number the index already holds (-1
// for none). Nothing is left behind when it fails.
BuildHandle *openBuild(const BuildRequest &request, int32_t *currmaxdoc);

// The handle behind a caller's pointer: 1 with errcode when it is NULL or
// not tagged.
BuildHandle *buildHandleOf(void *pointer, int32_t errcode);
// The handle, or null when the pointer is NULL or not tagged.
BuildHandle *validBuildHandle(void *pointer) noexcept;
// The part of a handle (1 / 12 when the build does not have it).
PartBuild &textPartOf(BuildHandle &handle);
PartBuild &itemPartOf(BuildHandle &handle);

// Writes everything the parts collected.
void lastBuild(BuildHandle &handle);
// Commits ('C': cancels) and releases the handle in every outcome; raises
// the first failure of a commit after cancelling.
void termBuild(BuildHandle *handle, char go_or_cancel);
// The cancel path after a failure: failures are not reported.
void cancelBuild(BuildHandle *handle) noexcept;

// Removes the temporary directories that interrupted builds of the index
// left in outdir.
void removeStaleTemporaryIndexes(const std::string &idxname, const std::string &outdir);

}  // namespace ndx

#endif  // NDX_INDEXING_BUILD_HANDLE_H
