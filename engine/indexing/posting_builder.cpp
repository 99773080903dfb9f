#include "indexing/posting_builder.h"

#include "indexing/build_errcodes.h"
#include "frame/status.h"
#include "storage/posting_codec.h"

namespace ndx {

void PostingBuilder::startDocument(int32_t docno) {
    if (chunk_open_ && docno == docno_) return;
    if (docno < docno_) fail(kUnexpectedError, errcode::kPostingDocumentOrder);
    if (chunk_open_) closeChunk();
    docno_ = docno;
    chunk_.clear();
    last_position_ = 0;
    last_position_known_ = true;
    chunk_open_ = true;
    ++documents_;
}

void PostingBuilder::addPosition(uint32_t position) {
    const uint32_t last = lastPositionOfOpenChunk();
    if (position < last) fail(kUnexpectedError, errcode::kPostingPositionOrder);
    posting::appendVarint(chunk_, position - last);
    last_position_ = position;
    last_position_known_ = true;
}

void PostingBuilder::addChunk(int32_t docno, std::span<const uint8_t> position_data) {
    const bool continues = chunk_open_ && docno == docno_;
    startDocument(docno);
    if (!continues || position_data.empty()) {
        chunk_.insert(chunk_.end(), position_data.begin(), position_data.end());
        last_position_known_ = position_data.empty() && last_position_known_;
        return;
    }
    uint32_t first;
    const std::size_t used = posting::decodeVarint(position_data, &first);
    if (used == 0) fail(kIntegrityLost, errcode::kPostingChunkTruncated);
    addPosition(first);
    chunk_.insert(chunk_.end(), position_data.begin() + static_cast<std::ptrdiff_t>(used), position_data.end());
    last_position_known_ = used == position_data.size();
}

uint32_t PostingBuilder::lastPositionOfOpenChunk() const {
    if (last_position_known_) return last_position_;
    posting::PositionReader reader(chunk_);
    uint32_t last = 0;
    while (reader.next()) last = reader.position();
    return last;
}

void PostingBuilder::closeChunk() {
    if (chunk_.size() > posting::kMaxChunkDataLength) fail(kUnexpectedError, errcode::kPostingChunkTooLong);
    uint8_t header[posting::kMaxChunkHeaderBytes];
    const posting::ChunkHeader h{static_cast<uint32_t>(docno_ - chunk_base_), static_cast<uint32_t>(chunk_.size())};
    const std::size_t n = posting::encodeChunkHeader(h, header);
    out_.insert(out_.end(), header, header + n);
    out_.insert(out_.end(), chunk_.begin(), chunk_.end());
    chunk_base_ = docno_;
    chunk_open_ = false;
}

std::span<const uint8_t> PostingBuilder::finish() {
    if (chunk_open_) closeChunk();
    return out_;
}

void PostingBuilder::clear() {
    out_.clear();
    chunk_.clear();
    docno_ = -1;
    chunk_base_ = -1;
    last_position_ = 0;
    last_position_known_ = true;
    chunk_open_ = false;
    documents_ = 0;
}

}  // namespace ndx
