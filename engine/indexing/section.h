// Sections: the unit in which a build writes and merges its postings.
//
// A section is the image of one complete key file (header, key records,
// first-character directory, document table; layout in
// storage/key_file_format.h) at a header position inside the key file of a
// pair. Its postings lie in the pair's posting file at the offsets its key
// records name. The sections of one level of work files follow one another
// in the level's key file and share its posting file; a section at header
// position 0 that is alone in its files is an index half as it stands.
//
// Reading for merges: each input reads its key records in blocks into a
// buffer of its own and its posting data through a window of its own; both
// are sized from the memory the merge may use (the build's pool, empty
// while merging), shared equally by the inputs and one output: with more
// than 1024 bytes per share, half of a share holds key records (28 bytes
// each) and half posting data; otherwise an input gets 18 key records and
// 512 bytes. A key longer than the key buffer or posting data longer than
// the window is read in one piece of its own. The window is filled no
// further than the section's postings reach, so that the inputs of a level,
// which share its posting file, do not each read into the next one's.
//
// The document table of a section comes from its end-of-document slot
// (separator kind '&'): one entry per document with its number, the base of
// its positions (0: every document counts its positions from 1) and its
// number of positions.
#ifndef NDX_INDEXING_SECTION_H
#define NDX_INDEXING_SECTION_H

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "storage/deletion_list.h"
#include "storage/file_set.h"
#include "storage/key_file.h"
#include "storage/posting_file.h"
#include "storage/stream_file.h"

namespace ndx {

inline constexpr uint8_t kEndOfDocumentSlot = kDocumentEndSlot;
// Separator slots that merges carry over; the last slot is not merged.
inline constexpr uint8_t kMergedSlots = 40;
// Type byte that makes the key file writer append a key record.
inline constexpr uint8_t kAppendKey = 0xFF;

struct Section {
    FileSet fs;
    int64_t header_position = 0;
    KeyFileHeader header{};
    int64_t end = 0;  // key file offset after the section
    // Documents a merge leaves out (the list that travels with a base half).
    std::shared_ptr<const DeletionList> deleted;
    // Posting file offset after the section's postings, where the next
    // section's begin; 0 when not known (the section ends with the file).
    uint64_t postings_end = 0;
};

// What the key records of a key say about its postings.
struct KeyPostings {
    std::span<const uint8_t> data;
    int32_t last_docno = -1;
    int32_t doc_count = 0;
    bool none = false;  // a key without posting data (stop words, emptied keys)
};

class SectionWriter {
public:
    // Starts a section at header_position of the pair's key file: position
    // 0 creates both files anew, any other appends to them. The template
    // gives the basic information; its counts must be those of an empty file.
    SectionWriter(FileSet fs, const KeyFileHeader &header_template, int64_t header_position);

    // A separator slot (0 to 40) or, with kAppendKey, a key record.
    void write(const Key &key, uint8_t type_byte, const KeyPostings &postings);
    // The key of separator slot i.
    Key slotKey(uint8_t slot) const;

    // Writes header, first-character directory and document table and
    // closes the files. doc_count < 0 counts the document table.
    Section finish(int32_t doc_count);
    // Closes the files without completing the section.
    void abandon();

private:
    void recordDocuments(std::span<const uint8_t> data);

    FileSet fs_;
    KeyFile keys_;
    PostingFile postings_;
    KeyFileHeader h_;
    int64_t header_position_;
    uint64_t posting_bytes_ = 0;
    std::vector<DocTableEntry> documents_;
    Key out_;  // the key record being written, its buffers kept from key to key
};

// The reading buffers of one merge input.
struct ReadShare {
    std::size_t key_records = 18;
    std::size_t posting_bytes = 512;
};

// The share of each of `inputs` inputs of a merge that may use `memory` bytes.
ReadShare readShare(int64_t memory, std::size_t inputs);

// Reads a section key by key in file order, with posting data, through the
// buffers of its share (11 / 2235 and 11 / 2236 when they cannot be had).
class SectionReader {
public:
    explicit SectionReader(const Section &section, ReadShare share = {});

    const Section &section() const { return section_; }
    const KeyFileHeader &header() const { return section_.header; }
    int64_t keyCount() const { return ownKeyCount(section_.header, section_.fs.pair); }

    // Moves to the next key; false after the last.
    bool next();
    const Key &key() const { return key_; }
    // Posting data of a key record of this section (empty without data),
    // valid until the next call; data longer than the window is read into
    // long_data (one buffer that the inputs of a merge share).
    std::span<const uint8_t> postings(const KeyRecord &record, std::vector<uint8_t> &long_data);

private:
    // The raw records index .. index + count - 1, read into the key buffer
    // when they are not all there.
    const uint8_t *records(int64_t index, std::size_t count);
    void fillWindow(uint64_t offset);

    Section section_;
    KeyFileLayout layout_;
    StreamFile keys_;
    StreamFile postings_;
    std::vector<uint8_t> key_buffer_;
    int64_t buffer_first_ = 0;   // record index of the buffer's first record
    std::size_t buffered_ = 0;   // records in the buffer
    std::size_t key_records_;
    std::vector<uint8_t> window_;
    uint64_t window_start_ = 0;
    std::size_t window_length_ = 0;
    Key key_;
    int64_t index_ = 0;  // record index of the next key
    int64_t read_ = 0;
};

// The rank of a key record's group in file order: 'D', 'F', 'V'.
int groupRank(uint8_t kind);

}  // namespace ndx

#endif  // NDX_INDEXING_SECTION_H
