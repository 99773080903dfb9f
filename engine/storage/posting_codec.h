// The posting stream code shared by the sequential posting file, the leaves
// of the posting trees and index building.
//
// Variable-length integer (positions and position differences):
//
// | first byte | bytes | value                                              |
// |------------|-------|----------------------------------------------------|
// | 0xC0-0xFF  | 1     | low 6 bits of the first byte (0-63)                |
// | 0x80-0xBF  | 2     | low 6 bits, then one byte (to 0x3FFF)              |
// | 0x40-0x7F  | 3     | low 6 bits, then two bytes (to 0x3FFFFF)           |
// | 0x00-0x0F  | 4     | low 4 bits, then three bytes (to 0x0FFFFFFF)       |
// | 0x10       | 5     | the next four bytes; readers take 0x10-0x3F so     |
//
// Writers always use the shortest form; all multi-byte values big-endian.
//
// A key's postings are a sequence of document chunks in ascending document
// order: a chunk header, then n bytes of position data (the document's
// positions ascending, the first as its difference to 0, each further one as
// its difference to the previous one, in the integer code above). The header
// packs the document number difference a (to the previous chunk; the first
// chunk counts from -1) and n in half-bytes; a's lowest 4 bits go into the
// high half of the "shared" byte, n into its low half when 1-15:
//
// | a            | bytes before the shared byte                      | high half |
// |--------------|---------------------------------------------------|-----------|
// | 0            | 00 00 00 00                                       | 0         |
// | 1-15         | none                                              | a         |
// | 16-255       | a>>4 (1-15)                                       | a & 15    |
// | 256-4095     | 00, a>>4 (16-255)                                 | a & 15    |
// | 4096-65535   | 00, a>>12 (1-15), (a>>4) & 0xFF                   | a & 15    |
// | above 65535  | 00 00, a>>28, (a>>20)&0xFF, (a>>12)&0xFF, (a>>4)&0xFF | a & 15 |
//
// | n            | low half | bytes after the shared byte                  |
// |--------------|----------|----------------------------------------------|
// | 0            | 0        | 00 00 00                                     |
// | 1-15         | n        | none                                         |
// | 16-255       | 0        | n                                            |
// | 256-4095     | 0        | n>>8 (1-15), n & 0xFF                        |
// | 4096-65535   | 0        | 00, n>>8 (16-255), n & 0xFF                  |
// | above 65535  | 0        | 00, then n in four bytes                     |
//
// n is at most 0x0FFFFFFF: a longer length would read back as the
// 4096-65535 form. A difference of 0 continues the previous chunk's
// document (used where one document's positions span two tree leaves).
#ifndef NDX_STORAGE_POSTING_CODEC_H
#define NDX_STORAGE_POSTING_CODEC_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ndx::posting {

inline constexpr std::size_t kMaxVarintBytes = 5;
inline constexpr std::size_t kMaxChunkHeaderBytes = 12;
inline constexpr uint32_t kMaxChunkDataLength = 0x0FFFFFFF;

// Writes value in its shortest form; returns the number of bytes (1-5).
std::size_t encodeVarint(uint32_t value, uint8_t *out);
void appendVarint(std::vector<uint8_t> &out, uint32_t value);
// Reads one integer; returns the bytes used, or 0 when the input ends inside it.
std::size_t decodeVarint(std::span<const uint8_t> in, uint32_t *value);

struct ChunkHeader {
    uint32_t doc_delta;
    uint32_t data_length;
};

// The length of a header whose data length is 1 to 15: the shortest that
// a document difference allows (the bytes before the shared byte, and the
// shared byte).
inline std::size_t shortestChunkHeaderLength(uint32_t doc_delta) {
    if (doc_delta == 0) return 5;
    if (doc_delta < 0x10) return 1;
    if (doc_delta < 0x100) return 2;
    if (doc_delta < 0x1000) return 3;
    if (doc_delta < 0x10000) return 4;
    return 7;
}

// Writes the header; returns its length. The caller keeps data_length at
// most kMaxChunkDataLength.
std::size_t encodeChunkHeader(const ChunkHeader &header, uint8_t *out);
// Reads a header; returns its length, or 0 when the input ends inside it.
std::size_t decodeChunkHeader(std::span<const uint8_t> in, ChunkHeader *header);

// Builds the posting data of one key, document by document. Documents must
// ascend and positions must not decrease within a document (17 otherwise).
class PostingEncoder {
public:
    void startDocument(int32_t docno);
    void addPosition(uint32_t position);
    // Closes the open chunk and returns the key's posting data.
    const std::vector<uint8_t> &finish();
    // Forgets everything, ready for the next key.
    void clear();

    int32_t lastDocno() const { return docno_; }
    int32_t documentCount() const { return documents_; }

private:
    void closeChunk();

    std::vector<uint8_t> out_;
    std::vector<uint8_t> positions_;
    int32_t docno_ = -1;
    int32_t chunk_base_ = -1;  // document number of the previous chunk
    uint32_t last_position_ = 0;
    int32_t documents_ = 0;
    bool chunk_open_ = false;
};

// Walks the chunks of a posting range. Corrupt data (a chunk running past
// the range, a document number leaving the 32-bit range or falling below 0)
// raises return code 16.
class ChunkReader {
public:
    explicit ChunkReader(std::span<const uint8_t> range, int32_t start_docno = -1)
        : range_(range), docno_(start_docno) {}
    // Moves to the next chunk; false at the end of the range.
    bool next();
    int32_t docno() const { return docno_; }
    std::span<const uint8_t> positionData() const { return data_; }
    // Where the current chunk's header begins in the range.
    std::size_t chunkOffset() const { return chunk_offset_; }

private:
    std::span<const uint8_t> range_;
    std::size_t offset_ = 0;
    std::size_t chunk_offset_ = 0;
    int32_t docno_;
    std::span<const uint8_t> data_;
};

// Walks the positions of one chunk's data. A truncated integer or a position
// beyond 32 bits raises return code 16.
class PositionReader {
public:
    explicit PositionReader(std::span<const uint8_t> data, uint32_t start = 0) : data_(data), position_(start) {}
    bool next();
    uint32_t position() const { return position_; }

private:
    std::span<const uint8_t> data_;
    std::size_t offset_ = 0;
    uint32_t position_;
};

// What one chunk's positions amount to, decoded in a single pass: their
// number, the first and the last. Positions never decrease within a chunk,
// so the first and the last bound all of them. Fails as PositionReader does.
struct PositionSummary {
    uint32_t count = 0;
    uint32_t first = 0;
    uint32_t last = 0;
};
PositionSummary summarizePositions(std::span<const uint8_t> data);

// One chunk in brief: its document number and its positions' summary.
struct ChunkSummary {
    int32_t docno;
    PositionSummary positions;
};

// Summarizes every chunk of a posting range into out, which is cleared
// first and keeps its storage, so that a caller walking many ranges
// allocates once. Fails as ChunkReader and PositionReader do; out then
// holds the chunks before the damaged one.
void summarizeChunks(std::span<const uint8_t> range, std::vector<ChunkSummary> &out);

}  // namespace ndx::posting

#endif  // NDX_STORAGE_POSTING_CODEC_H
