// Reading and writing a key file (layout in key_file_format.h) through the
// segmented stream layer.
//
// Readers trust no count of the file: every record, directory and document
// table read is bounded by the header's counts and the file's size, and
// records that contradict their neighbours (a stray continuation, a count or
// length that does not fit) raise return code 16 or 17 instead of being used.
#ifndef NDX_STORAGE_KEY_FILE_H
#define NDX_STORAGE_KEY_FILE_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_set.h"
#include "storage/key_file_format.h"
#include "storage/key_find_cache.h"
#include "storage/stream_file.h"

namespace ndx {

// Where the groups and regions of a key file lie, from its header.
struct KeyFileLayout {
    int64_t d_end;      // record index after the 'D' group
    int64_t f_end;      // record index after the 'F' group
    int64_t v_end;      // record index after the 'V' group
    int64_t records;    // file offset of record 0
    int64_t directory;  // file offset of the first-character directory
    int64_t doc_table;  // file offset of the document table
    int64_t end;        // file offset after the document table

    int64_t recordOffset(int64_t index) const { return records + index * static_cast<int64_t>(kKeyRecordSize); }
};

// Raises 16 when the header's counts are negative or contradict each other.
// An X-index pair holds no word keys of its own: its header's word counts
// repeat those of the primary pair it was built from, so its records end
// with the 'F' group.
KeyFileLayout layoutOf(const KeyFileHeader &h, int64_t header_position, uint8_t pair);

// The number of keys a pair's key file holds itself.
int64_t ownKeyCount(const KeyFileHeader &h, uint8_t pair);

struct FindResult {
    bool found = false;
    int64_t index = 0;  // the key's first record, or where the key would stand
    Key key;            // the key found
};

class KeyFile {
public:
    static constexpr int64_t kNextRecord = -1;

    // Opens the key file of a descriptor with a stream mode ("rb", "rb+",
    // "wb", "wb+"): 3/240 when the descriptor has an alternate directory,
    // 3/223 otherwise. Reading modes look in the alternate directory first.
    static KeyFile open(FileSet &fs, std::string_view mode);
    // Opens the key file of a pair by path (3/223).
    static KeyFile openPath(const std::string &path, std::string_view mode, int64_t header_position, uint8_t pair);

    const std::string &path() const { return file_.path(); }
    int64_t headerPosition() const { return header_position_; }

    // The header in host order: seek 6/201, read 4/202 (19 when the file is shorter).
    KeyFileHeader readHeader();
    // Stamps the version tag and the time into h and writes it at the header
    // position: seek 6/505, write 5/506.
    void writeHeader(KeyFileHeader &h);
    // The file must be exactly as long as the header's counts say: 16/517 (seek 6/516).
    void checkSize(const KeyFileHeader &h);

    // Reads the key whose first record is at index (kNextRecord: the one
    // after the key read last), with its continuation records: seek 6/206,
    // end of the records 19/207, read 4/208, continuation 4/209.
    Key readKey(const KeyFileHeader &h, int64_t index = kNextRecord);

    // Stores a key: type bytes 0-40 put its record into that separator slot
    // of h; larger ones append it after the records written so far and count
    // it in h. Keys come group by group ('D', 'F', then 'V'); a 'V' key must
    // bring its continuation records (17/503); other kinds, and 'V' keys in
    // an X-index pair, are 17/501; write failures 5/502 and 5/504.
    void writeKey(KeyFileHeader &h, const Key &key, uint8_t type_byte);

    // Rewrites the first record of the key whose first record is at index
    // (its posting fields changed; kind and key stay): write 5/502.
    void rewriteRecord(const KeyFileHeader &h, int64_t index, const KeyRecord &record);

    // The first-character directory: allocation 11/203, seek 6/204, read 4/205.
    std::vector<FirstCharEntry> readFirstCharDirectory(const KeyFileHeader &h);
    // Builds and appends the directory over the 'D' and 'F' groups and then
    // rewrites the header. Does nothing when h already counts entries, when
    // both groups are empty or when the character width is not 1 to 3. The
    // file must end right after the records (16/512).
    void buildFirstCharDirectory(KeyFileHeader &h);

    std::vector<DocTableEntry> readDocumentTable(const KeyFileHeader &h);
    // Appends the document table after the directory and counts it in h;
    // the file must end right after the directory.
    void writeDocumentTable(KeyFileHeader &h, std::span<const DocTableEntry> entries);

    // Finds a key of the probe's kind: 'D' keys by bisection of their group,
    // 'F' keys through the first-character directory and then bisection of
    // that character's records, 'V' keys by bisection of their group. Ranges
    // longer than 2339 ('D', 'F') or 2340 ('V') records are halved by single
    // reads, the rest is read in one block. A file opened for reading keeps
    // what it read for the next finds (key_find_cache.h).
    FindResult findKey(const KeyFileHeader &h, std::span<const FirstCharEntry> directory, const Key &probe);

    // Writes what is buffered and closes the file (10 on failure).
    void close();

private:
    KeyFile(StreamFile file, std::string_view mode, int64_t header_position, uint8_t pair)
        : file_(std::move(file)),
          header_position_(header_position),
          pair_(pair),
          find_cache_(mode == "rb" ? std::make_unique<KeyFindCache>() : nullptr) {}

    KeyFileLayout regions(const KeyFileHeader &h) const { return layoutOf(h, header_position_, pair_); }

    int64_t fileSize(int32_t seek_code);
    // Reads count whole records at a file offset into out (count * 28 bytes).
    void readRawRecords(int64_t file_offset, std::size_t count, uint8_t *out, int32_t seek_code, int32_t read_code);
    const std::vector<uint8_t> &recordBlock(const KeyFileLayout &layout, int64_t lo, int64_t hi);

    StreamFile file_;
    int64_t header_position_ = 0;
    uint8_t pair_ = kPrimaryPair;
    int64_t next_record_ = 0;
    std::unique_ptr<KeyFindCache> find_cache_;  // reading mode only
    std::vector<uint8_t> scratch_block_;        // the last block read without a cache
};

}  // namespace ndx

#endif  // NDX_STORAGE_KEY_FILE_H
