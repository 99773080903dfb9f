/*
 * Reads and writes a key file on a StreamFile: a header at header_position_, then fixed-size key
 * records grouped as 'D', 'F' and 'V' keys, then the first-character directory and the document
 * table. layoutOf derives every offset from the header's counts. Writers fill the regions in that
 * order. writeKey appends records and updates counts in the caller's host-order header, and
 * buildFirstCharDirectory and writeDocumentTable each require the file to end where their region
 * begins. Readers bound each read by the layout, and readKey keeps next_record_ so keys can be
 * read in sequence.
 */
#include "storage/key_file.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <numeric>

#include "frame/status.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

// Site codes passed with each failure, so a raised error names the step that failed.
constexpr int32_t kOpenWithAlternate = 240;
constexpr int32_t kOpen = 223;
constexpr int32_t kHeaderSeek = 201;
constexpr int32_t kHeaderRead = 202;
constexpr int32_t kDirectoryMemory = 203;
constexpr int32_t kDirectorySeek = 204;
constexpr int32_t kDirectoryRead = 205;
constexpr int32_t kRecordSeek = 206;
constexpr int32_t kRecordsEnd = 207;
constexpr int32_t kRecordRead = 208;
constexpr int32_t kContinuationRead = 209;
constexpr int32_t kWrongKind = 501;
constexpr int32_t kHeadWrite = 502;
constexpr int32_t kMissingContinuation = 503;
constexpr int32_t kContinuationWrite = 504;
constexpr int32_t kHeaderWriteSeek = 505;
constexpr int32_t kHeaderWrite = 506;
constexpr int32_t kBuildReadSeek = 507;
constexpr int32_t kBuildBufferMemory = 508;
constexpr int32_t kBuildEntryMemory = 509;
constexpr int32_t kBuildRankMemory = 510;
constexpr int32_t kBuildEndSeek = 511;
constexpr int32_t kBuildNotAtEnd = 512;
constexpr int32_t kBuildWrite = 513;
constexpr int32_t kSizeSeek = 516;
constexpr int32_t kSizeMismatch = 517;
// The number of records read per block while building the directory.
constexpr std::size_t kBuildBlockRecords = 2340;
constexpr unsigned kMaxDirectoryWidth = 3;
// Type bytes from 0 up to this value name a separator slot in the header rather than a record.
constexpr uint8_t kLastSlotTypeByte = kSeparatorSlots - 1;

// The end of a region of count units from start; 16 when it does not fit in 64 bits.
int64_t regionEnd(int64_t start, int64_t count, std::size_t unit) {
    int64_t bytes;
    int64_t end;
    // The arithmetic is checked, so an offset that would overflow is reported as contradictory
    // counts instead of wrapping. For example, start 100, count 3 and unit 28 end at 184.
    if (__builtin_mul_overflow(count, static_cast<int64_t>(unit), &bytes) || __builtin_add_overflow(start, bytes, &end)) {
        fail(kIntegrityLost, errcode::kKeyCountsContradict);
    }
    return end;
}

// Whether a record counts towards header offset 32.
bool countsForHighestLastDocno(const KeyRecord &r) { return r.kind != kind::kField && r.posting_flags != kNoPostings; }

// The kind a head record must have at a record index.
uint8_t expectedKind(const KeyFileLayout &layout, int64_t index) {
    // The groups are contiguous: indices below d_end are 'D', those below f_end are 'F', and the
    // rest are 'V'. With d_end 2 and f_end 5, index 4 must be a gram.
    if (index < layout.d_end) return kind::kField;
    if (index < layout.f_end) return kind::kGram;
    return kind::kWord;
}

// Raises 16 unless the first continuation's length needs exactly n records.
void checkKeyLength(const Key &key) {
    const std::size_t length = key.continuations.front().key_length;
    const std::size_t n = key.recordCount();
    // n must equal one head record plus the continuations needed for the bytes beyond the head,
    // rounded up. A length that fits in the head alone is also rejected.
    if (length <= kHeadKeyBytes || 1 + (length - kHeadKeyBytes + kContinuationKeyBytes - 1) / kContinuationKeyBytes != n) {
        fail(kIntegrityLost, errcode::kKeyLengthMismatch);
    }
}

template <class T>
void resizeOrFail(std::vector<T> &v, std::size_t n, int32_t memory_code) {
    // An allocation failure becomes a memory error with the caller's site code, instead of an
    // exception leaving this function.
    try {
        v.resize(n);
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, memory_code);
    }
}

}  // namespace

KeyFileLayout layoutOf(const KeyFileHeader &h, int64_t header_position, uint8_t pair) {
    // fd_key_count includes the 'D' keys, and each 'D' or 'F' key takes one record. Word keys may
    // take several records, so their record count can only be at least their key count.
    if (h.d_key_count < 0 || h.fd_key_count < h.d_key_count || h.fd_record_count != h.fd_key_count ||
        h.v_key_count < 0 || h.v_record_count < h.v_key_count || h.directory_count < 0 || h.doc_table_count < 0) {
        fail(kIntegrityLost, errcode::kKeyCountsContradict);
    }
    KeyFileLayout l;
    l.d_end = h.d_key_count;
    l.f_end = h.fd_key_count;
    // The records of an X-index pair stop after the 'F' group, even though its header carries word
    // counts.
    l.v_end = pair == kXIndexPair ? l.f_end : l.f_end + h.v_record_count;
    l.records = header_position + static_cast<int64_t>(kKeyHeaderSize);
    // The regions lie back to back after the header: records, then directory entries, then
    // document table entries.
    l.directory = regionEnd(l.records, l.v_end, kKeyRecordSize);
    l.doc_table = regionEnd(l.directory, h.directory_count, kDirectoryEntrySize);
    l.end = regionEnd(l.doc_table, h.doc_table_count, kDocTableEntrySize);
    return l;
}

int64_t ownKeyCount(const KeyFileHeader &h, uint8_t pair) {
    return int64_t{h.fd_key_count} + (pair == kXIndexPair ? 0 : h.v_key_count);
}

KeyFile KeyFile::open(FileSet &fs, std::string_view mode) {
    // Reading modes require the file to exist first; writing modes may create it.
    if (mode.starts_with('r')) fileExists(fs, selector::kKeyFile);
    StreamFile file(buildPath(fs, selector::kKeyFile), mode, fs.alternate_directory.empty() ? kOpen : kOpenWithAlternate);
    return KeyFile(std::move(file), mode, fs.header_position, fs.pair);
}

KeyFile KeyFile::openPath(const std::string &path, std::string_view mode, int64_t header_position, uint8_t pair) {
    return KeyFile(StreamFile(path, mode, kOpen), mode, header_position, pair);
}

int64_t KeyFile::fileSize(int32_t seek_code) {
    // This leaves the stream at the end of the file, which writeDocumentTable relies on for its
    // append.
    file_.seek(0, SegStream::Origin::kEnd, seek_code);
    return file_.tell(seek_code);
}

void KeyFile::readRawRecords(int64_t file_offset, std::size_t count, uint8_t *out, int32_t seek_code,
                             int32_t read_code) {
    file_.seekTo(file_offset, seek_code);
    // The same code is raised for a failed read and for reaching the end early.
    file_.readExact(out, count * kKeyRecordSize, read_code, read_code);
}

KeyFileHeader KeyFile::readHeader() {
    KeyFileHeader h;
    file_.seekTo(header_position_, kHeaderSeek);
    file_.readExact(&h, sizeof h, kHeaderRead, errcode::kHeaderEof);
    // Converts from file byte order, so callers only see host order.
    flipByteOrder(h);
    return h;
}

void KeyFile::writeHeader(KeyFileHeader &h) {
    std::memcpy(h.version, kVersionTag, sizeof kVersionTag);
    h.write_time = static_cast<uint32_t>(std::time(nullptr));
    // A copy is converted, so h stays in host order for the caller but still gains the version tag
    // and the write time.
    KeyFileHeader disk = h;
    flipByteOrder(disk);
    file_.seekTo(header_position_, kHeaderWriteSeek);
    file_.writeExact(&disk, sizeof disk, kHeaderWrite);
    file_.flush(kHeaderWrite);
}

void KeyFile::checkSize(const KeyFileHeader &h) {
    const int64_t expected = regions(h).end;
    // Any bytes beyond the last region, or missing from it, raise 16/517.
    if (fileSize(kSizeSeek) != expected) failFile(kIntegrityLost, kSizeMismatch, file_.path(), 0);
}

Key KeyFile::readKey(const KeyFileHeader &h, int64_t index) {
    const KeyFileLayout layout = regions(h);
    // kNextRecord continues after the last key read. next_record_ starts at 0, so the first such
    // call reads record 0.
    const int64_t first = index == kNextRecord ? next_record_ : index;
    if (first < 0 || first >= layout.v_end) failFile(kUnexpectedEof, kRecordsEnd, file_.path(), 0);

    uint8_t raw[kKeyRecordSize];
    file_.seekTo(layout.recordOffset(first), kRecordSeek);
    file_.readExact(raw, sizeof raw, kRecordRead, kRecordsEnd);
    // A key never begins with a continuation record, and its kind must match the group its index
    // falls in.
    if (raw[0] == kind::kContinuation) fail(kIntegrityLost, errcode::kKeyStrayContinuation);
    if (raw[0] != expectedKind(layout, first)) fail(kIntegrityLost, errcode::kKeyKindMismatch);

    Key key;
    key.head = decodeKeyRecord(raw);
    const std::size_t n = key.head.record_count;
    const bool multi_record_allowed = key.head.kind == kind::kWord;
    // Only word keys may span several records, and all of a key's records must lie before the end
    // of the 'V' group.
    if (n == 0 || (n > 1 && !multi_record_allowed) || first + static_cast<int64_t>(n) > layout.v_end) {
        fail(kIntegrityLost, errcode::kKeyContinuationMismatch);
    }
    for (std::size_t i = 1; i < n; ++i) {
        // Continuations are read straight after the head without seeking. Each one must name the
        // same record count and its own index.
        file_.readExact(raw, sizeof raw, kContinuationRead, errcode::kKeyContinuationEof);
        const ContinuationRecord c = decodeContinuationRecord(raw);
        if (!isContinuationOf(c, n, i)) fail(kIntegrityLost, errcode::kKeyContinuationMismatch);
        key.continuations.push_back(c);
    }
    if (n > 1) checkKeyLength(key);
    // next_record_ is updated only after the whole key is checked, so a failed read leaves the
    // sequence where it was.
    next_record_ = first + static_cast<int64_t>(n);
    return key;
}

void KeyFile::rewriteRecord(const KeyFileHeader &h, int64_t index, const KeyRecord &record) {
    // The header is only read for the layout; no count changes.
    file_.seekTo(regions(h).recordOffset(index), errcode::kKeySeekForWrite);
    KeyRecord disk = record;
    flipByteOrder(disk);
    file_.writeExact(&disk, sizeof disk, kHeadWrite);
}

void KeyFile::writeKey(KeyFileHeader &h, const Key &key, uint8_t type_byte) {
    const KeyRecord &head = key.head;
    // This runs before the slot branch, so slot keys with postings also raise highest_last_docno.
    if (countsForHighestLastDocno(head)) h.highest_last_docno = std::max(h.highest_last_docno, head.last_docno);
    // A slot key lives only in the header and writes nothing to the file.
    if (type_byte <= kLastSlotTypeByte) {
        h.slots[type_byte] = head;
        return;
    }
    const KeyFileLayout layout = regions(h);
    // Word records exist once v_end has grown past the 'F' group.
    const bool words_written = layout.v_end != layout.f_end;
    switch (head.kind) {
        case kind::kField:
            // A 'D' key is accepted only while no 'F' key and no word key has been written, which
            // keeps the groups in order.
            if (h.fd_key_count != h.d_key_count || words_written) fail(kUnexpectedError, errcode::kKeyGroupOrder);
            break;
        case kind::kGram:
            if (words_written) fail(kUnexpectedError, errcode::kKeyGroupOrder);
            break;
        case kind::kWord:
            if (pair_ == kXIndexPair) fail(kUnexpectedError, kWrongKind);
            // The head's record count must match the records the key brings, and every
            // continuation must be marked as one.
            if (head.record_count != key.recordCount() ||
                std::any_of(key.continuations.begin(), key.continuations.end(),
                            [](const ContinuationRecord &c) { return c.kind != kind::kContinuation; })) {
                fail(kUnexpectedError, kMissingContinuation);
            }
            break;
        default:
            fail(kUnexpectedError, kWrongKind);
    }
    // Appends after the last record. This is the end of the file only while no directory or
    // document table has been written.
    file_.seekTo(layout.recordOffset(layout.v_end), errcode::kKeySeekForWrite);
    KeyRecord disk_head = head;
    flipByteOrder(disk_head);
    file_.writeExact(&disk_head, sizeof disk_head, kHeadWrite);
    for (ContinuationRecord c : key.continuations) {
        flipByteOrder(c);
        file_.writeExact(&c, sizeof c, kContinuationWrite);
    }
    // Word keys count every record they use. 'D' keys are counted in d_key_count as well as
    // fd_key_count, and each 'D' or 'F' key takes one record.
    if (head.kind == kind::kWord) {
        ++h.v_key_count;
        h.v_record_count += static_cast<int32_t>(key.recordCount());
        if (passesXIndexTest(h, head)) ++h.x_passed_count;
        return;
    }
    if (head.kind == kind::kField) ++h.d_key_count;
    ++h.fd_key_count;
    ++h.fd_record_count;
}

std::vector<FirstCharEntry> KeyFile::readFirstCharDirectory(const KeyFileHeader &h) {
    const KeyFileLayout layout = regions(h);
    std::vector<FirstCharEntry> entries;
    if (h.directory_count == 0) return entries;
    // The directory must lie wholly within the file before its entries are allocated and read.
    if (layout.doc_table > file_.size()) {
        failFile(kIntegrityLost, errcode::kDirectoryRegionBeyondFile, file_.path(), 0);
    }
    resizeOrFail(entries, static_cast<std::size_t>(h.directory_count), kDirectoryMemory);
    file_.seekTo(layout.directory, kDirectorySeek);
    file_.readExact(entries.data(), entries.size() * sizeof entries[0], kDirectoryRead, kDirectoryRead);
    for (FirstCharEntry &e : entries) flipByteOrder(e);
    return entries;
}

void KeyFile::buildFirstCharDirectory(KeyFileHeader &h) {
    const unsigned width = h.char_width;
    // Builds only once. The file is left untouched when the header already counts entries, when
    // the 'D' and 'F' groups are empty, or when the width is outside 1 to 3.
    if (h.directory_count != 0 || h.fd_key_count == 0 || width == 0 || width > kMaxDirectoryWidth) return;
    const KeyFileLayout layout = regions(h);
    // The file must end at the directory offset, so the entries are appended right after the last
    // record.
    if (fileSize(kBuildEndSeek) != layout.directory) failFile(kIntegrityLost, kBuildNotAtEnd, file_.path(), 0);

    std::vector<uint8_t> block;
    // The buffer holds one block: at most 2340 records, and fewer when the groups are shorter.
    resizeOrFail(block, std::min<std::size_t>(static_cast<std::size_t>(layout.f_end), kBuildBlockRecords) * kKeyRecordSize,
                 kBuildBufferMemory);
    std::vector<FirstCharEntry> entries;
    std::vector<uint64_t> sums;
    // Reads the 'D' and 'F' groups block by block; 'V' records are not scanned.
    for (int64_t first = 0; first < layout.f_end; first += static_cast<int64_t>(kBuildBlockRecords)) {
        const auto count = static_cast<std::size_t>(std::min<int64_t>(layout.f_end - first, kBuildBlockRecords));
        readRawRecords(layout.recordOffset(first), count, block.data(), kBuildReadSeek, errcode::kDirectoryBuildRead);
        for (std::size_t i = 0; i < count; ++i) {
            const KeyRecord r = decodeKeyRecord(block.data() + i * kKeyRecordSize);
            // A new entry starts whenever a record's first width bytes differ from the previous
            // entry's. Each entry therefore covers a run of consecutive records and points at the
            // first of them, and sums collects the posting lengths of that run.
            if (entries.empty() || std::memcmp(entries.back().first_char, r.key, width) != 0) {
                FirstCharEntry e{};
                std::memcpy(e.first_char, r.key, width);
                e.record_index = static_cast<int32_t>(first + static_cast<int64_t>(i));
                try {
                    entries.push_back(e);
                    sums.push_back(0);
                } catch (const std::bad_alloc &) {
                    fail(kMemoryError, kBuildEntryMemory);
                }
            }
            sums.back() += r.posting_length;
        }
    }
    std::vector<std::size_t> order;
    resizeOrFail(order, entries.size(), kBuildRankMemory);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Ranks order the entries by summed posting length, smallest first, and stable sorting keeps
    // ties in record order. For example, sums 5, 2, 5 give the order 1, 0, 2, which is also their
    // ranks.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sums[a] < sums[b]; });
    for (std::size_t rank = 0; rank < order.size(); ++rank) entries[order[rank]].rank = static_cast<int32_t>(rank);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Sums above the 32-bit range are stored as its maximum.
        entries[i].posting_sum = static_cast<uint32_t>(std::min<uint64_t>(sums[i], std::numeric_limits<uint32_t>::max()));
        flipByteOrder(entries[i]);
    }
    file_.seekTo(layout.directory, kBuildEndSeek);
    file_.writeExact(entries.data(), entries.size() * sizeof entries[0], kBuildWrite);
    h.directory_count = static_cast<int32_t>(entries.size());
    // writeHeader both persists directory_count and stamps the time.
    writeHeader(h);
}

std::vector<DocTableEntry> KeyFile::readDocumentTable(const KeyFileHeader &h) {
    const KeyFileLayout layout = regions(h);
    std::vector<DocTableEntry> entries;
    if (h.doc_table_count == 0) return entries;
    // The table must end within the file before its entries are allocated and read.
    if (layout.end > file_.size()) {
        failFile(kIntegrityLost, errcode::kDocTableRegionBeyondFile, file_.path(), 0);
    }
    resizeOrFail(entries, static_cast<std::size_t>(h.doc_table_count), errcode::kDocTableMemory);
    file_.seekTo(layout.doc_table, errcode::kDocTableSeek);
    file_.readExact(entries.data(), entries.size() * sizeof entries[0], errcode::kDocTableRead, errcode::kDocTableRead);
    for (DocTableEntry &e : entries) flipByteOrder(e);
    return entries;
}

void KeyFile::writeDocumentTable(KeyFileHeader &h, std::span<const DocTableEntry> entries) {
    const KeyFileLayout layout = regions(h);
    // The table is written once, right after the directory, and the file must end there. fileSize
    // leaves the stream at that end, which is where the entries are written.
    if (h.doc_table_count != 0 || fileSize(errcode::kDocTableSeekEnd) != layout.doc_table) {
        failFile(kIntegrityLost, errcode::kDocTableNotAtEnd, file_.path(), 0);
    }
    for (DocTableEntry e : entries) {
        flipByteOrder(e);
        file_.writeExact(&e, sizeof e, errcode::kDocTableWrite);
    }
    // Only h changes here; the count reaches the file when h is written with writeHeader.
    h.doc_table_count = static_cast<int32_t>(entries.size());
}

void KeyFile::close() { file_.close(errcode::kKeyFileClose); }

}  // namespace ndx
