/*
 * Builds one key's posting data in a single growing buffer as a sequence of document chunks.
 * `startDocument`/`addPosition` (a flush) or `addChunk`/`appendChunks` (a merge) open chunks and
 * add to them. Each opened chunk reserves its shortest header in front of its data, and
 * `closeChunk` writes the real header when the next chunk opens or `finish` runs. Fields track the
 * open chunk's offsets, its document, the previous chunk's document and the last position. `clear`
 * resets them for the next key but keeps the buffer.
 */
#include "indexing/posting_builder.h"

#include <algorithm>
#include <cstring>

#include "indexing/build_errcodes.h"
#include "frame/status.h"

namespace ndx {
namespace {

constexpr std::size_t kFirstBufferBytes = 256;

}  // namespace

void PostingBuilder::grow(std::size_t n) {
    // Grows at least geometrically: with capacity 256, used 250 and n 10, the new capacity is
    // max(260, 512, 256) = 512.
    const std::size_t capacity = std::max({used_ + n, 2 * capacity_, kFirstBufferBytes});
    auto bigger = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (used_ > 0) std::memcpy(bigger.get(), out_.get(), used_);
    out_ = std::move(bigger);
    capacity_ = capacity;
}

void PostingBuilder::append(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    used_ += bytes.size();
}

void PostingBuilder::openChunk(int32_t docno) {
    // Fails only for a document below the open one; an equal one is taken by `startDocument` and
    // never reaches here.
    if (docno < docno_) fail(kUnexpectedError, errcode::kPostingDocumentOrder);
    if (chunk_open_) closeChunk();
    docno_ = docno;
    header_at_ = used_;
    // The header is reserved before the data length is known; `closeChunk` moves the data if the
    // final header needs more room.
    const std::size_t header = posting::shortestChunkHeaderLength(static_cast<uint32_t>(docno_ - chunk_base_));
    room(header);
    used_ += header;
    data_at_ = used_;
    last_position_ = 0;
    last_position_known_ = true;
    chunk_open_ = true;
    ++documents_;
}

void PostingBuilder::failPositionOrder() { fail(kUnexpectedError, errcode::kPostingPositionOrder); }

void PostingBuilder::addChunk(int32_t docno, std::span<const uint8_t> position_data) {
    const bool continues = chunk_open_ && docno == docno_;
    startDocument(docno);
    // A new chunk's data is copied as it stands, since its first delta already counts from 0. The
    // last position is then unknown unless no bytes came.
    if (!continues || position_data.empty()) {
        append(position_data);
        last_position_known_ = position_data.empty() && last_position_known_;
        return;
    }
    uint32_t first;
    // In a continued document the first varint is an absolute position, so it is re-coded as a
    // difference to the open chunk's last position.
    const std::size_t used = posting::decodeVarint(position_data, &first);
    if (used == 0) fail(kIntegrityLost, errcode::kPostingChunkTruncated);
    addPosition(first);
    append(position_data.subspan(used));
    // The last position stays known only when the data held just that one varint.
    last_position_known_ = used == position_data.size();
}

void PostingBuilder::appendChunks(const ChunkRun &run) {
    if (run.count == 0) return;
    if (chunk_open_) closeChunk();
    const std::size_t start = used_;
    append(run.bytes);
    documents_ += run.count;
    // Offsets in the run are relative to its bytes, so they are shifted by where the run lands in
    // the buffer.
    header_at_ = start + run.last_start;
    data_at_ = start + run.last_data;
    chunk_base_ = run.before_last;
    docno_ = run.last;
    chunk_open_ = true;
    // The run's last position is not tracked, so a later `addPosition` decodes the open chunk to
    // find it.
    last_position_known_ = false;
}

uint32_t PostingBuilder::lastPositionOfOpenChunk() const {
    posting::PositionReader reader(std::span<const uint8_t>(out_.get() + data_at_, used_ - data_at_));
    uint32_t last = 0;
    while (reader.next()) last = reader.position();
    return last;
}

void PostingBuilder::closeChunk() {
    const std::size_t length = used_ - data_at_;
    if (length > posting::kMaxChunkDataLength) fail(kUnexpectedError, errcode::kPostingChunkTooLong);
    uint8_t header[posting::kMaxChunkHeaderBytes];
    const posting::ChunkHeader h{static_cast<uint32_t>(docno_ - chunk_base_), static_cast<uint32_t>(length)};
    const std::size_t n = posting::encodeChunkHeader(h, header);
    // The reserved room is the header written when the chunk was opened, or the run's own header.
    const std::size_t reserved = data_at_ - header_at_;
    if (n > reserved) {
        room(n - reserved);
        // `memmove` is used because the shifted data overlaps its old place.
        std::memmove(out_.get() + header_at_ + n, out_.get() + data_at_, length);
        used_ += n - reserved;
    }
    std::memcpy(out_.get() + header_at_, header, n);
    chunk_base_ = docno_;
    chunk_open_ = false;
}

std::span<const uint8_t> PostingBuilder::finish() {
    if (chunk_open_) closeChunk();
    return std::span<const uint8_t>(out_.get(), used_);
}

void PostingBuilder::clear() {
    used_ = 0;
    header_at_ = 0;
    data_at_ = 0;
    docno_ = -1;
    chunk_base_ = -1;
    last_position_ = 0;
    last_position_known_ = true;
    chunk_open_ = false;
    documents_ = 0;
}

}  // namespace ndx
