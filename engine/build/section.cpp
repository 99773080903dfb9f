#include "build/section.h"

#include <algorithm>

#include "frame/status.h"
#include "storage/index_files.h"
#include "storage/posting_codec.h"

namespace ndx {
namespace {

constexpr uint64_t kMegabyte = 1 << 20;

KeyFile openSectionKeys(FileSet &fs, int64_t header_position, bool create) {
    fs.header_position = header_position;
    if (create && fs.generation < kWorkPair) createIndexDirectories(fs);
    return KeyFile::openPath(buildPath(fs, selector::kKeyFile), create ? "wb+" : "rb+", header_position);
}

PostingFile openSectionPostings(FileSet &fs, bool create) {
    return PostingFile::openPath(buildPath(fs, selector::kPostingFile), create ? "wb+" : "rb+");
}

}  // namespace

int groupRank(uint8_t kind) {
    switch (kind) {
        case kind::kField: return 0;
        case kind::kGram: return 1;
        default: return 2;
    }
}

SectionWriter::SectionWriter(FileSet fs, const KeyFileHeader &header_template, int64_t header_position)
    : fs_(std::move(fs)),
      keys_(openSectionKeys(fs_, header_position, header_position == 0)),
      postings_(openSectionPostings(fs_, header_position == 0)),
      h_(header_template),
      header_position_(header_position) {
    keys_.writeHeader(h_);
}

Key SectionWriter::slotKey(uint8_t slot) const {
    Key key;
    key.head = h_.slots[slot];
    return key;
}

void SectionWriter::write(const Key &key, uint8_t type_byte, const KeyPostings &postings) {
    Key out = key;
    KeyRecord &r = out.head;
    r.posting_flags = postings.none ? kNoPostings : 0;
    r.reserved9 = 0;
    r.setPostingOffset(postings.none || postings.data.empty() ? 0 : postings_.append(postings.data));
    r.posting_length = postings.none ? 0 : static_cast<uint32_t>(postings.data.size());
    r.last_docno = postings.last_docno;
    r.doc_count = postings.doc_count;
    if (!postings.none) posting_bytes_ += postings.data.size();
    h_.highest_docno = std::max(h_.highest_docno, postings.last_docno);
    if (type_byte == kEndOfDocumentSlot && !postings.none) recordDocuments(postings.data);
    keys_.writeKey(h_, out, type_byte);
}

// One document table entry per chunk of the end-of-document postings; the
// position of the record is the document's number of positions.
void SectionWriter::recordDocuments(std::span<const uint8_t> data) {
    posting::ChunkReader chunks(data);
    while (chunks.next()) {
        posting::PositionReader positions(chunks.positionData());
        int32_t count = 0;
        while (positions.next()) count = static_cast<int32_t>(positions.position());
        documents_.push_back({chunks.docno(), {0, count}});
    }
}

Section SectionWriter::finish(int32_t doc_count) {
    h_.doc_count = doc_count < 0 ? static_cast<int32_t>(documents_.size()) : doc_count;
    h_.posting_mb = static_cast<int32_t>((posting_bytes_ + kMegabyte - 1) / kMegabyte);
    keys_.writeHeader(h_);
    keys_.buildFirstCharDirectory(h_);
    keys_.writeDocumentTable(h_, documents_);
    keys_.writeHeader(h_);
    keys_.close();
    postings_.close();
    const KeyFileLayout layout = layoutOf(h_, header_position_);
    return Section{fs_, header_position_, h_, layout.end, nullptr};
}

void SectionWriter::abandon() {
    try {
        keys_.close();
        postings_.close();
    } catch (const CNdxException &) {
        // The section is given up anyway; its files are removed by the caller.
    }
}

SectionReader::SectionReader(const Section &section)
    : section_(section),
      keys_(KeyFile::openPath(buildPath(section_.fs, selector::kKeyFile), "rb", section.header_position)),
      postings_(PostingFile::openPath(buildPath(section_.fs, selector::kPostingFile), "rb")) {}

bool SectionReader::next() {
    if (read_ >= keyCount()) return false;
    key_ = keys_.readKey(section_.header);
    ++read_;
    return true;
}

std::vector<uint8_t> SectionReader::postings(const KeyRecord &record) { return postings_.read(record); }

}  // namespace ndx
