// The posting data of one key as a build writes it: document chunks in the
// code of storage/posting_codec.h, fed either position by position (a
// flush) or chunk by chunk (a merge, which copies the position data of its
// input sections as it stands, and whole runs of chunks as they stand).
//
// A merge may meet the same document at the end of one section and the
// start of the next (a document flushed in pieces). Its positions then
// continue the open chunk: the first position of the later chunk is
// re-coded as its difference to the last position of the open one and the
// rest of the position data is copied.
//
// The data is written in place into one buffer kept from key to key: a
// chunk's position data goes right behind room for the shortest header its
// document difference allows (a data length of 1 to 15), and only a chunk
// whose header turns out longer has its data moved when it is closed.
#ifndef NDX_INDEXING_POSTING_BUILDER_H
#define NDX_INDEXING_POSTING_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "storage/posting_codec.h"

namespace ndx {

// Whole chunks of posting data as they stand: the first counts its
// document from the chunk before the run, each other from the one before
// it, documents ascending and every header in its shortest form.
struct ChunkRun {
    std::span<const uint8_t> bytes;
    int32_t count = 0;
    std::size_t last_start = 0;  // where the last chunk's header starts in bytes
    std::size_t last_data = 0;   // where its position data starts
    int32_t before_last = -1;    // document of the chunk before the last
    int32_t last = -1;           // document of the last chunk
};

class PostingBuilder {
public:
    // Opens the chunk of a document; documents ascend (17 otherwise). A
    // document equal to the open one continues it.
    void startDocument(int32_t docno) {
        if (chunk_open_ && docno == docno_) return;
        openChunk(docno);
    }
    // Adds a position of the open document; positions must not decrease.
    void addPosition(uint32_t position) {
        const uint32_t last = last_position_known_ ? last_position_ : lastPositionOfOpenChunk();
        if (position < last) failPositionOrder();
        used_ += posting::encodeVarint(position - last, room(posting::kMaxVarintBytes));
        last_position_ = position;
        last_position_known_ = true;
    }
    // Adds the position data of a chunk of docno as it stands.
    void addChunk(int32_t docno, std::span<const uint8_t> position_data);
    // Closes the open chunk and appends whole chunks as they stand; the
    // last of them is the open chunk afterwards, which a later chunk of its
    // document continues.
    void appendChunks(const ChunkRun &run);

    // Closes the open chunk; the posting data of the key.
    std::span<const uint8_t> finish();
    void clear();

    bool empty() const { return documents_ == 0; }
    int32_t lastDocno() const { return docno_; }
    int32_t documentCount() const { return documents_; }

private:
    // Room for n more bytes at the end of the data; where they start.
    uint8_t *room(std::size_t n) {
        if (capacity_ - used_ < n) grow(n);
        return out_.get() + used_;
    }
    void grow(std::size_t n);
    void append(std::span<const uint8_t> bytes);
    void openChunk(int32_t docno);
    void closeChunk();
    uint32_t lastPositionOfOpenChunk() const;
    [[noreturn]] static void failPositionOrder();

    // Bytes [0, used_) are the data so far; the rest is not written (nor
    // touched) until it is needed.
    std::unique_ptr<uint8_t[]> out_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t header_at_ = 0;   // where the open chunk's header goes
    std::size_t data_at_ = 0;     // where the open chunk's position data starts
    int32_t docno_ = -1;
    int32_t chunk_base_ = -1;     // document of the chunk before the open one
    uint32_t last_position_ = 0;
    bool last_position_known_ = true;
    bool chunk_open_ = false;
    int32_t documents_ = 0;
};

}  // namespace ndx

#endif  // NDX_INDEXING_POSTING_BUILDER_H
