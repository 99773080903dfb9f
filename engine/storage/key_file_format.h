// The key file: its header, key records, continuation records, first-
// character directory and document table. All integers are big-endian on
// disk; the records below hold them in host order and are converted in
// place when they are read or written.
//
// File: [header at the header position][key records][directory][document table]
// Key records, 28 bytes each, in three groups, each sorted by key: the 'D'
// keys (record indexes 0 to A-1, A = header 80), the 'F' keys (A to B-1,
// B = header 48), the 'V' keys with their continuation records (header 60
// records from B).
//
// Header (1296 bytes):
// | offset | size | field                                                        |
// |--------|------|--------------------------------------------------------------|
// | 0      | 4    | version tag "V4_0"                                           |
// | 4      | 2    | gram length                                                  |
// | 6      | 2    | normalized character width (2, or 3 for code page 34)        |
// | 8      | 1    | code page                                                    |
// | 9      | 1    | index purpose                                                |
// | 10     | 1    | disable bits                                                 |
// | 11     | 1    | word rule                                                    |
// | 12     | 4    | create attribute field (written 0)                           |
// | 16     | 4    | mark bytes 17, 18, 8, X-test mark (0: no X-index test)       |
// | 20     | 10   | reserved, kept as written                                    |
// | 30     | 2    | X-gram length (0 reads as 3)                                 |
// | 32     | 4    | highest last-document number of the non-'D' keys with data   |
// | 36     | 4    | highest document number                                      |
// | 40     | 4    | reserved, kept as written                                    |
// | 44     | 4    | vvglength                                                    |
// | 48     | 4    | number of 'F' and 'D' keys                                   |
// | 52     | 4    | number of their records (equals offset 48)                   |
// | 56     | 4    | number of 'V' keys                                           |
// | 60     | 4    | number of 'V' records, continuations included                |
// | 64     | 4    | number of first-character directory entries                  |
// | 68     | 4    | posting storage size in MB, rounded up                       |
// | 72     | 4    | number of documents                                          |
// | 76     | 4    | number of 'V' keys that passed the X-index test              |
// | 80     | 4    | number of 'D' keys                                           |
// | 84     | 4    | number of document table entries                             |
// | 88     | 4    | time of the last header write (seconds since 1970, UTC)      |
// | 92     | 2    | stored character width of 'V' keys                          |
// | 94     | 2    | SB block size in KB                                          |
// | 96     | 2    | ND block size in KB                                          |
// | 98     | 2    | LF block size in KB                                          |
// | 100    | 2    | block threshold                                              |
// | 102    | 1    | storage flags (bit 0: postings in block files)               |
// | 103    | 1    | stop-word flag (0xFF or 0)                                   |
// | 104    | 44   | reserved, kept as written                                    |
// | 148    | 1148 | 41 separator slots, key records of 28 bytes                  |
//
// Key record (28 bytes):
// | offset | size | field                                                        |
// |--------|------|--------------------------------------------------------------|
// | 0      | 1    | kind: 'F' gram, 'D' field boundary, 'V' word head, 'C' cont. |
// | 1      | 1    | number of records of the key (1 for 'F' and 'D')             |
// | 2      | 6    | first six key bytes, zero-padded                             |
// | 8      | 1    | posting flags (16: no posting data)                          |
// | 9      | 1    | not interpreted                                              |
// | 10     | 2    | high 16 bits of the posting offset                           |
// | 12     | 4    | low 32 bits of the posting offset                            |
// | 16     | 4    | posting length in bytes                                      |
// | 20     | 4    | last document number                                         |
// | 24     | 4    | number of documents                                          |
//
// Continuation record (28 bytes):
// | offset | size | field                                                        |
// |--------|------|--------------------------------------------------------------|
// | 0      | 1    | 'C'                                                          |
// | 1      | 1    | number of records of the key (n)                             |
// | 2      | 1    | index of this continuation, 1 to n-1                         |
// | 3      | 1    | zero                                                         |
// | 4      | 2    | total key length in bytes (first continuation only, else 0)  |
// | 6      | 22   | the next 22 key bytes, zero-padded                           |
//
// First-character directory entry (16 bytes), covering the 'D' and 'F' groups:
// | offset | size | field                                                        |
// |--------|------|--------------------------------------------------------------|
// | 0      | 4    | first character of the keys (width bytes, zero-padded)       |
// | 4      | 4    | index of the first record starting with it                   |
// | 8      | 4    | sum of the posting lengths of those keys                     |
// | 12     | 4    | rank of the entry by that sum, smallest first, from 0        |
//
// Document table entry (12 bytes): document number and the two values that
// the document list posting gives for it (filled by index building).
#ifndef NDX_STORAGE_KEY_FILE_FORMAT_H
#define NDX_STORAGE_KEY_FILE_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ndx {

inline constexpr std::size_t kKeyHeaderSize = 1296;
inline constexpr std::size_t kKeyRecordSize = 28;
inline constexpr std::size_t kDirectoryEntrySize = 16;
inline constexpr std::size_t kDocTableEntrySize = 12;
inline constexpr std::size_t kSeparatorSlots = 41;
inline constexpr std::size_t kHeadKeyBytes = 6;
inline constexpr std::size_t kContinuationKeyBytes = 22;
inline constexpr std::size_t kMaxKeyRecords = 255;
inline constexpr std::size_t kMaxKeyLength = kHeadKeyBytes + kContinuationKeyBytes * (kMaxKeyRecords - 1);
inline constexpr uint8_t kNoPostings = 16;
// The separator slot whose postings mark each document's end: its chunks
// give the documents of the half and their last positions.
inline constexpr std::size_t kDocumentEndSlot = '&';
inline constexpr char kVersionTag[4] = {'V', '4', '_', '0'};

namespace kind {
inline constexpr uint8_t kGram = 'F';
inline constexpr uint8_t kField = 'D';
inline constexpr uint8_t kWord = 'V';
inline constexpr uint8_t kContinuation = 'C';
}  // namespace kind

struct KeyRecord {
    uint8_t kind;
    uint8_t record_count;
    uint8_t key[kHeadKeyBytes];
    uint8_t posting_flags;
    uint8_t reserved9;
    uint16_t offset_high;
    uint32_t offset_low;
    uint32_t posting_length;
    int32_t last_docno;
    int32_t doc_count;

    uint64_t postingOffset() const { return static_cast<uint64_t>(offset_high) << 32 | offset_low; }
    void setPostingOffset(uint64_t offset) {
        offset_high = static_cast<uint16_t>(offset >> 32);
        offset_low = static_cast<uint32_t>(offset);
    }
};
static_assert(sizeof(KeyRecord) == kKeyRecordSize);

struct ContinuationRecord {
    uint8_t kind;
    uint8_t record_count;
    uint8_t index;
    uint8_t reserved3;
    uint16_t key_length;
    uint8_t key[kContinuationKeyBytes];
};
static_assert(sizeof(ContinuationRecord) == kKeyRecordSize);

struct KeyFileHeader {
    char version[4];
    uint16_t gram_length;
    uint16_t char_width;
    uint8_t codepage;
    uint8_t index_purpose;
    uint8_t disable;
    uint8_t word_rule;
    int32_t create_attribute;
    uint8_t marks[4];
    uint8_t reserved20[10];
    uint16_t xgram_length;
    int32_t highest_last_docno;
    int32_t highest_docno;
    uint8_t reserved40[4];
    int32_t vvglength;
    int32_t fd_key_count;
    int32_t fd_record_count;
    int32_t v_key_count;
    int32_t v_record_count;
    int32_t directory_count;
    int32_t posting_mb;
    int32_t doc_count;
    int32_t x_passed_count;
    int32_t d_key_count;
    int32_t doc_table_count;
    uint32_t write_time;
    uint16_t stored_width;
    uint16_t sb_block_kb;
    uint16_t nd_block_kb;
    uint16_t lf_block_kb;
    int16_t block_threshold;
    uint8_t storage_flags;
    uint8_t stop_word_flag;
    uint8_t reserved104[44];
    KeyRecord slots[kSeparatorSlots];

    // The X-gram length with 0 read as 3.
    uint16_t effectiveXgramLength() const { return xgram_length == 0 ? 3 : xgram_length; }
};
static_assert(sizeof(KeyFileHeader) == kKeyHeaderSize);
static_assert(offsetof(KeyFileHeader, xgram_length) == 30);
static_assert(offsetof(KeyFileHeader, vvglength) == 44);
static_assert(offsetof(KeyFileHeader, write_time) == 88);
static_assert(offsetof(KeyFileHeader, block_threshold) == 100);
static_assert(offsetof(KeyFileHeader, slots) == 148);

struct FirstCharEntry {
    uint8_t first_char[4];
    int32_t record_index;
    uint32_t posting_sum;
    int32_t rank;
};
static_assert(sizeof(FirstCharEntry) == kDirectoryEntrySize);

struct DocTableEntry {
    int32_t docno;
    int32_t values[2];
};
static_assert(sizeof(DocTableEntry) == kDocTableEntrySize);

// In-place conversion between host order and file order; each call turns
// one into the other.
void flipByteOrder(KeyRecord &r);
void flipByteOrder(ContinuationRecord &r);
void flipByteOrder(KeyFileHeader &h);
void flipByteOrder(FirstCharEntry &e);
void flipByteOrder(DocTableEntry &e);

// A record as it lies on disk (28 bytes), in host order.
KeyRecord decodeKeyRecord(const uint8_t *raw);
ContinuationRecord decodeContinuationRecord(const uint8_t *raw);
// True when c is continuation number index of a key of n records.
bool isContinuationOf(const ContinuationRecord &c, std::size_t n, std::size_t index);

// A header with the version tag, every count 0, no document yet (the
// highest document numbers -1) and the separator slots empty: kind type_byte, key {i, 0, 0, 0, 0, 0}, offset 0, last document -1.
KeyFileHeader newKeyFileHeader(uint8_t separator_type_byte);
// The header of an empty key file with the basic information, block sizes,
// block threshold and stop-word flag of h (the storage flags stay 0).
KeyFileHeader emptyHeaderLike(const KeyFileHeader &h);

// Raises 18 (or 23 for a missing version tag) when two headers do not
// describe compatible indexes.
void matchBasicInformation(const KeyFileHeader &a, const KeyFileHeader &b);

// True when the key passes the X-index test of a header: the test is on
// when header byte 19 is not 0, and the key passes when the marker byte (the
// last byte) of its first unit of stored width equals it.
bool passesXIndexTest(const KeyFileHeader &h, const KeyRecord &head);

// One key: its first record and, for a 'V' key longer than six bytes, its
// continuation records.
struct Key {
    KeyRecord head{};
    std::vector<ContinuationRecord> continuations;

    // A 'V' key holding bytes (at most kMaxKeyLength; 17 otherwise).
    static Key word(std::span<const uint8_t> bytes);
    // An 'F' or 'D' key of at most six bytes (17 otherwise).
    static Key single(uint8_t kind, std::span<const uint8_t> bytes);

    std::size_t recordCount() const { return 1 + continuations.size(); }
    // The key bytes. A key of one record is cut after its last non-zero
    // character of the given width.
    std::vector<uint8_t> bytes(unsigned width) const;
};

// Key order inside a group: the six head bytes, then for 'V' keys 22 bytes
// per continuation record as far as both keys have them, then the record
// count. Negative, zero or positive.
int compareKeys(const Key &a, const Key &b);

}  // namespace ndx

#endif  // NDX_STORAGE_KEY_FILE_FORMAT_H
