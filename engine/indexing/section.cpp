/*
 * Writes a section and reads it back for merges. SectionWriter opens or appends to a pair's key
 * and posting files and writes a provisional header. Each write() adds a key's posting data to the
 * posting file and its record to the key file, and collects document table entries from the
 * end-of-document slot. finish() completes the header, directory and table, then closes both
 * files. SectionReader walks the key records in file order through a block buffer and serves
 * posting data through a window, with buffer sizes taken from readShare.
 */
#include "indexing/section.h"

#include <algorithm>
#include <new>

#include "indexing/build_errcodes.h"
#include "frame/status.h"
#include "storage/index_files.h"
#include "storage/posting_codec.h"

namespace ndx {
namespace {

// 1048576 bytes; finish rounds the section's posting bytes up to whole megabytes with it.
constexpr uint64_t kMegabyte = 1 << 20;
// Below this many bytes per share a merge input gets the minimum buffers.
constexpr int64_t kMinShareBytes = 1024;

// An allocation failure goes to fail with kMemoryError and the caller's code, so each buffer
// reports its own code.
std::vector<uint8_t> allocateBuffer(std::size_t bytes, int32_t memory_code) {
    try {
        return std::vector<uint8_t>(bytes);
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, memory_code);
    }
}

// The kind a key record must have at a record index: the groups 'D', 'F'
// and 'V' follow one another.
uint8_t expectedKind(const KeyFileLayout &l, int64_t index) {
    // Example: with d_end 3 and f_end 5, index 4 is a kGram record and index 5 or later a kWord
    // record.
    if (index < l.d_end) return kind::kField;
    return index < l.f_end ? kind::kGram : kind::kWord;
}

// A section appended to a level's files starts where the key file ends;
// the seek to that end failing, or landing elsewhere, is 6 / 2298.
void checkSectionStart(const std::string &key_path, int64_t header_position) {
    StreamFile file(key_path, "rb", errcode::kMergeKeyOpen);
    file.seek(0, SegStream::Origin::kEnd, errcode::kSectionSeek);
    if (file.tell(errcode::kSectionSeek) != header_position) failFile(kSeekError, errcode::kSectionSeek, key_path, 0);
}

KeyFile openSectionKeys(FileSet &fs, int64_t header_position, bool create) {
    fs.header_position = header_position;
    // New files get their directories only when the set's generation is below kWorkPair.
    if (create && fs.generation < kWorkPair) createIndexDirectories(fs);
    const std::string path = buildPath(fs, selector::kKeyFile);
    // Only an appended section is checked, since a created file has no end to compare with.
    if (!create) checkSectionStart(path, header_position);
    return KeyFile::openPath(path, create ? "wb+" : "rb+", header_position, fs.pair);
}

PostingFile openSectionPostings(FileSet &fs, bool create) {
    return PostingFile::openPath(buildPath(fs, selector::kPostingFile), create ? "wb+" : "rb+");
}

}  // namespace

// Any kind other than kField and kGram ranks 2, so it sorts with the word group.
int groupRank(uint8_t kind) {
    switch (kind) {
        case kind::kField: return 0;
        case kind::kGram: return 1;
        default: return 2;
    }
}

// A header_position of 0 creates both files ("wb+"); any other position opens them for appending
// ("rb+").
SectionWriter::SectionWriter(FileSet fs, const KeyFileHeader &header_template, int64_t header_position)
    : fs_(std::move(fs)),
      keys_(openSectionKeys(fs_, header_position, header_position == 0)),
      postings_(openSectionPostings(fs_, header_position == 0)),
      h_(header_template),
      header_position_(header_position) {
    // The template header is written first so the key records land after it; finish writes it
    // again with the final counts.
    keys_.writeHeader(h_);
}

// Only the head record comes from the header's slot; the key has no continuations.
Key SectionWriter::slotKey(uint8_t slot) const {
    Key key;
    key.head = h_.slots[slot];
    return key;
}

// out_ is reused for every key, so its continuation buffer keeps its capacity.
void SectionWriter::write(const Key &key, uint8_t type_byte, const KeyPostings &postings) {
    out_.head = key.head;
    out_.continuations.assign(key.continuations.begin(), key.continuations.end());
    KeyRecord &r = out_.head;
    r.posting_flags = postings.none ? kNoPostings : 0;
    r.reserved9 = 0;
    // The posting file is appended to only when there is data; a key without data, or with empty
    // data, gets offset 0.
    r.setPostingOffset(postings.none || postings.data.empty() ? 0 : postings_.append(postings.data));
    r.posting_length = postings.none ? 0 : static_cast<uint32_t>(postings.data.size());
    r.last_docno = postings.last_docno;
    r.doc_count = postings.doc_count;
    if (!postings.none) posting_bytes_ += postings.data.size();
    // A key without postings keeps last_docno at -1 by default, which leaves highest_docno
    // unchanged.
    h_.highest_docno = std::max(h_.highest_docno, postings.last_docno);
    if (type_byte == kEndOfDocumentSlot && !postings.none) recordDocuments(postings.data);
    keys_.writeKey(h_, out_, type_byte);
}

// One document table entry per chunk of the end-of-document postings; the
// position of the record is the document's number of positions.
void SectionWriter::recordDocuments(std::span<const uint8_t> data) {
    // count ends as the last position in the chunk, or 0 when the chunk has none.
    posting::ChunkReader chunks(data);
    while (chunks.next()) {
        posting::PositionReader positions(chunks.positionData());
        int32_t count = 0;
        while (positions.next()) count = static_cast<int32_t>(positions.position());
        documents_.push_back({chunks.docno(), {0, count}});
    }
}

Section SectionWriter::finish(int32_t doc_count) {
    // A merge passes -1, so the document count comes from the table built out of the
    // end-of-document postings.
    h_.doc_count = doc_count < 0 ? static_cast<int32_t>(documents_.size()) : doc_count;
    // Example: 1,500,000 posting bytes give (1500000 + 1048575) / 1048576 = 2 MB; 0 bytes give 0.
    h_.posting_mb = static_cast<int32_t>((posting_bytes_ + kMegabyte - 1) / kMegabyte);
    // The header is written before the directory and table are built and once more after them,
    // holding h_ as those calls leave it.
    keys_.writeHeader(h_);
    keys_.buildFirstCharDirectory(h_);
    keys_.writeDocumentTable(h_, documents_);
    keys_.writeHeader(h_);
    keys_.close();
    // This is taken before closing, so readers of a shared posting file stop at this section's
    // end.
    const auto postings_end = static_cast<uint64_t>(postings_.size());
    postings_.close();
    const KeyFileLayout layout = layoutOf(h_, header_position_, fs_.pair);
    return Section{fs_, header_position_, h_, layout.end, nullptr, postings_end};
}

// A CNdxException from either close is swallowed, so the error that led to abandoning the section
// is the one that propagates.
void SectionWriter::abandon() {
    try {
        keys_.close();
        postings_.close();
    } catch (const CNdxException &) {
        // The section is given up anyway; its files are removed by the caller.
    }
}

ReadShare readShare(int64_t memory, std::size_t inputs) {
    // The extra share is the merge output.
    const int64_t shares = static_cast<int64_t>(inputs) + 1;
    if (memory <= kMinShareBytes * shares) return ReadShare{};
    // Example: 1,000,000 bytes over 3 inputs gives 4 shares and half = 125000 bytes, so 125000 /
    // kKeyRecordSize key records and 125000 posting bytes.
    const auto half = static_cast<std::size_t>(memory / shares / 2);
    return ReadShare{half / kKeyRecordSize, half};
}

SectionReader::SectionReader(const Section &section, ReadShare share)
    : section_(section),
      layout_(layoutOf(section.header, section.header_position, section.fs.pair)),
      keys_(buildPath(section_.fs, selector::kKeyFile), "rb", errcode::kMergeKeyOpen),
      postings_(buildPath(section_.fs, selector::kPostingFile), "rb", errcode::kMergePostingOpen),
      key_records_(std::max<std::size_t>(share.key_records, 1)) {
    key_buffer_ = allocateBuffer(key_records_ * kKeyRecordSize, errcode::kMergeKeyBuffer);
    window_ = allocateBuffer(std::max<std::size_t>(share.posting_bytes, 1), errcode::kMergePostingBuffer);
}

const uint8_t *SectionReader::records(int64_t index, std::size_t count) {
    const auto end = index + static_cast<int64_t>(count);
    if (index < buffer_first_ || end > buffer_first_ + static_cast<int64_t>(buffered_)) {
        // Reads at least count records, otherwise a full buffer capped at the group end. Example:
        // key_records_ 100, index 950, v_end 1000, count 1 gives 50.
        const auto wanted = std::max<int64_t>(static_cast<int64_t>(count),
                                              std::min<int64_t>(static_cast<int64_t>(key_records_), layout_.v_end - index));
        if (static_cast<std::size_t>(wanted) * kKeyRecordSize > key_buffer_.size()) {
            key_buffer_ = allocateBuffer(static_cast<std::size_t>(wanted) * kKeyRecordSize, errcode::kMergeKeyBuffer);
        }
        keys_.seekTo(layout_.recordOffset(index), errcode::kMergeKeySeek);
        keys_.readExact(key_buffer_.data(), static_cast<std::size_t>(wanted) * kKeyRecordSize, errcode::kMergeKeyRead,
                        errcode::kMergeKeyEof);
        buffer_first_ = index;
        buffered_ = static_cast<std::size_t>(wanted);
    }
    return key_buffer_.data() + static_cast<std::size_t>(index - buffer_first_) * kKeyRecordSize;
}

bool SectionReader::next() {
    // read_ counts keys and index_ counts records; a word key can span several records.
    if (read_ >= keyCount()) return false;
    if (index_ >= layout_.v_end) fail(kIntegrityLost, errcode::kMergeKeyRecords);
    key_.head = decodeKeyRecord(records(index_, 1));
    const std::size_t n = key_.head.record_count;
    if (key_.head.kind != expectedKind(layout_, index_)) fail(kIntegrityLost, errcode::kMergeKeyKind);
    // Only word keys may have continuation records, and all of a key's records must lie before
    // v_end.
    if (n == 0 || (n > 1 && key_.head.kind != kind::kWord) || index_ + static_cast<int64_t>(n) > layout_.v_end) {
        fail(kIntegrityLost, errcode::kMergeKeyRecords);
    }
    // Fetched again so that all n records sit together in the buffer; this read may refill the
    // buffer and move the key's first record.
    const uint8_t *raw = records(index_, n);
    key_.continuations.clear();
    for (std::size_t i = 1; i < n; ++i) {
        const ContinuationRecord c = decodeContinuationRecord(raw + i * kKeyRecordSize);
        if (!isContinuationOf(c, n, i)) fail(kIntegrityLost, errcode::kMergeKeyRecords);
        key_.continuations.push_back(c);
    }
    index_ += static_cast<int64_t>(n);
    ++read_;
    return true;
}

void SectionReader::fillWindow(uint64_t offset) {
    postings_.seekTo(static_cast<int64_t>(offset), errcode::kMergePostingSeek);
    window_start_ = offset;
    window_length_ = 0;
    std::size_t wanted = window_.size();
    // A postings_end of 0 leaves the whole window size, so reading runs to the end of the file.
    if (section_.postings_end > offset) wanted = std::min<uint64_t>(wanted, section_.postings_end - offset);
    window_length_ = postings_.readSome(window_.data(), wanted, errcode::kMergePostingRead);
}

std::span<const uint8_t> SectionReader::postings(const KeyRecord &record, std::vector<uint8_t> &long_data) {
    if (record.posting_flags == kNoPostings || record.posting_length == 0) return {};
    const uint64_t offset = record.postingOffset();
    const uint64_t end = offset + record.posting_length;
    auto inWindow = [&] { return offset >= window_start_ && end <= window_start_ + window_length_; };
    // Data longer than the window skips the refill. The check is repeated because readSome may
    // return fewer bytes than asked.
    if (!inWindow() && record.posting_length <= window_.size()) fillWindow(offset);
    if (inWindow()) {
        return std::span<const uint8_t>(window_).subspan(offset - window_start_, record.posting_length);
    }
    const auto size = static_cast<uint64_t>(postings_.size());
    // Example: offset 100 and length 50 in a 120-byte file fail here, before anything is read.
    if (offset > size || record.posting_length > size - offset) {
        failFile(kUnexpectedEof, errcode::kMergePostingRange, postings_.path(), 0);
    }
    // The old long buffer is released before the new one is allocated, so the two never exist at
    // once.
    long_data = std::vector<uint8_t>();
    long_data = allocateBuffer(record.posting_length, errcode::kMergePostingBuffer);
    postings_.seekTo(static_cast<int64_t>(offset), errcode::kMergePostingSeek);
    postings_.readExact(long_data.data(), long_data.size(), errcode::kMergePostingRead, StreamFile::kShortReadFails);
    return long_data;
}

}  // namespace ndx
