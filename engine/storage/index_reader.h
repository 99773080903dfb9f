// Opening an index part for reading (search, key information, iterators):
// both halves, each with its primary pair, its X-index pair when the half
// has word keys that the X-index covers, and its deletion list.
//
// A reader opens every file it will read at once (segmented streams open
// all their pieces) and then holds descriptors, so the version it opened
// stays readable while a writer switches a new one in. It opens them under
// a ReaderLock (storage/index_lock.h), so that no switch-over runs in the
// middle, and registers its version (VersionHold) for as long as it lives,
// so that in-place updates leave the blocks of that version alone. Callers
// that read several parts hold a ReaderLock over the opens of all of them. A switch that was
// committed but cut short is read through its record (switch_record.h):
// the reader opens the new version where its files stand now.
#ifndef NDX_STORAGE_INDEX_READER_H
#define NDX_STORAGE_INDEX_READER_H

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/deletion_list.h"
#include "storage/file_set.h"
#include "storage/index_lock.h"
#include "storage/key_file.h"
#include "storage/posting_file.h"
#include "storage/posting_store.h"

namespace ndx {

using FirstCharDirectory = std::vector<FirstCharEntry>;

// First-character directories of key files read before, kept by a caller
// (a search handle) that opens the same index again: a file whose header
// is unchanged reuses its directory instead of reading it anew.
class DirectoryCache {
public:
    std::shared_ptr<const FirstCharDirectory> find(const std::string &path, const KeyFileHeader &h) const;
    void remember(const std::string &path, const KeyFileHeader &h, std::shared_ptr<const FirstCharDirectory> d);

private:
    struct Entry {
        KeyFileHeader header;
        std::shared_ptr<const FirstCharDirectory> directory;
    };
    std::map<std::string, Entry> entries_;
};

// One open key file with what a reader needs of it: the posting file, or
// the posting store when the pair keeps its postings in block files.
struct OpenPair {
    FileSet fs;
    KeyFile keys;
    KeyFileHeader header;
    std::shared_ptr<const FirstCharDirectory> directory;
    std::optional<PostingFile> postings;
    std::unique_ptr<PostingStore> blocks;
};

// The postings of a key of the pair as one chunk stream, from whichever
// storage the pair has.
std::vector<uint8_t> readPostings(OpenPair &pair, const KeyRecord &key);

// Opens the key file of a pair for reading with its header (23/232 without
// the version tag) and directory, and its posting file, or its block files
// when the header says the postings live there. The descriptor takes the storage
// flags and block sizes from the header.
OpenPair openPair(FileSet fs, DirectoryCache *cache = nullptr);

// 'E' when the descriptor's half exists (its key file is there in either
// directory; the header is read into *header when asked for), else 'N'.
char probeIndex(FileSet &fs, KeyFileHeader *header = nullptr);

struct OpenHalf {
    OpenPair primary;
    std::optional<OpenPair> xindex;
    DeletionList deleted;
};

class IndexReader {
public:
    // Opens both halves of a part: 29/101 for an index name that is not 1 to
    // 63 bytes or leaves its directory, 35/104 for an alternate directory of
    // 128 bytes or more, 20 when the main half does not exist, 23/232 for a
    // key file without the version tag. A missing supplementary half is
    // simply absent.
    static IndexReader open(const std::string &idxname, const std::string &directory_string, const IndexPart &part,
                            DirectoryCache *cache = nullptr);

    OpenHalf &mainHalf() { return *main_; }
    OpenHalf *supplementaryHalf() { return supp_ ? &*supp_ : nullptr; }
    // The number of switch-overs of the index when it was opened.
    uint64_t version() const { return version_.version(); }
    // Whether the reader still reads the current version: no switch-over
    // began since it opened, and none was committed and left unfinished
    // (two system calls). False for an unregistered reader.
    bool current() const;

private:
    VersionHold version_;
    std::string switch_record_;
    std::optional<OpenHalf> main_;
    std::optional<OpenHalf> supp_;
};

}  // namespace ndx

#endif  // NDX_STORAGE_INDEX_READER_H
