// The posting data of one key as a build writes it: document chunks in the
// code of storage/posting_codec.h, fed either position by position (a
// flush) or chunk by chunk (a merge, which copies the position data of its
// input sections as it stands).
//
// A merge may meet the same document at the end of one section and the
// start of the next (a document flushed in pieces). Its positions then
// continue the open chunk: the first position of the later chunk is
// re-coded as its difference to the last position of the open one and the
// rest of the position data is copied.
#ifndef NDX_INDEXING_POSTING_BUILDER_H
#define NDX_INDEXING_POSTING_BUILDER_H

#include <cstdint>
#include <span>
#include <vector>

namespace ndx {

class PostingBuilder {
public:
    // Opens the chunk of a document; documents ascend (17 otherwise). A
    // document equal to the open one continues it.
    void startDocument(int32_t docno);
    // Adds a position of the open document; positions must not decrease.
    void addPosition(uint32_t position);
    // Adds the position data of a chunk of docno as it stands.
    void addChunk(int32_t docno, std::span<const uint8_t> position_data);

    // Closes the open chunk; the posting data of the key.
    std::span<const uint8_t> finish();
    void clear();

    bool empty() const { return documents_ == 0; }
    int32_t lastDocno() const { return docno_; }
    int32_t documentCount() const { return documents_; }

private:
    void closeChunk();
    uint32_t lastPositionOfOpenChunk() const;

    std::vector<uint8_t> out_;
    std::vector<uint8_t> chunk_;  // position data of the open chunk
    int32_t docno_ = -1;
    int32_t chunk_base_ = -1;     // document of the chunk before the open one
    uint32_t last_position_ = 0;
    bool last_position_known_ = true;
    bool chunk_open_ = false;
    int32_t documents_ = 0;
};

}  // namespace ndx

#endif  // NDX_INDEXING_POSTING_BUILDER_H
