// Updating a main half whose postings live in block files without
// rewriting its postings.
//
// The new version of the half (generation 2, ".new") gets a key file and
// companions of its own, while the postings of its keys change in the
// pair's block files through the posting store, all in one transaction.
// Blocks and slices of the current version are never overwritten
// (storage/posting_store.h), so the current version stays readable until
// the switch puts the new one in place ('U' after a deletion, 'G' after a
// merge, half_switch.h). A failure or a cancel leaves only blocks that the
// current version counts as free, and the ".new" half, which the cancel or
// the next writer removes.
//
// Before the switch record is written, the block files are flushed to
// stable storage here, and the new half directory by the switch.
#ifndef NDX_INDEXING_BLOCKED_UPDATE_H
#define NDX_INDEXING_BLOCKED_UPDATE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "indexing/half_switch.h"
#include "storage/key_file.h"
#include "storage/posting_store.h"

namespace ndx {

// Whether a half's header says its postings live in block files.
bool keptInBlocks(const KeyFileHeader &h);

// Whether the main half of a part can be updated in place: it is kept in
// block files and no supplementary half shares them.
bool updatableInPlace(const PartFiles &files, const KeyFileHeader &main);

// The writer of the new version of a blocked main half. Keys come in key
// file order (separator slots in any order); an update that is dropped
// without finish() is rolled back.
class BlockedHalfUpdate {
public:
    BlockedHalfUpdate(const PartFiles &files, const KeyFileHeader &main);
    ~BlockedHalfUpdate();
    BlockedHalfUpdate(const BlockedHalfUpdate &) = delete;
    BlockedHalfUpdate &operator=(const BlockedHalfUpdate &) = delete;

    // Writes a key into the new half (type bytes 0-40: that separator slot)
    // with its postings less the deleted documents (ascending) and plus the
    // added chunk stream (documents the key does not hold, or deleted).
    void putKey(Key key, uint8_t type_byte, std::span<const int32_t> deleted, std::span<const uint8_t> added);

    // Commits the postings, writes the companions, the first-character
    // directory and the document table, and flushes the block files.
    KeyFileHeader finish(std::span<const DocTableEntry> documents);

private:
    PartFiles files_;
    FileSet to_;
    std::unique_ptr<PostingStore> store_;
    std::optional<KeyFile> keys_;
    KeyFileHeader h_;
    uint64_t posting_bytes_ = 0;
    bool committed_ = false;
};

// Takes the deleted documents (ascending) out of the main half into the
// new main half, which keeps every key in its place (the X-index pair is
// copied as it is); keys that lose all their documents keep no postings.
void deleteFromBlockedHalf(const PartFiles &files, const KeyFileHeader &main, std::span<const int32_t> deleted);

// Merges the supplementary half (when there is one) into the main half:
// every key of either half in key file order, the main half's keys with
// their postings less main_deleted, plus the supplementary half's postings
// less supp_deleted (a key only there is added when postings remain).
// Keys that lose all their documents stay without postings. Returns the
// new main half's header; its X-index pair is left to the caller.
KeyFileHeader mergeIntoBlockedHalf(const PartFiles &files, const KeyFileHeader &main,
                                   std::span<const int32_t> main_deleted, std::span<const int32_t> supp_deleted);

}  // namespace ndx

#endif  // NDX_INDEXING_BLOCKED_UPDATE_H
