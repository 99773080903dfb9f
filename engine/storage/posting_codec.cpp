/*
 * Encodes and decodes the posting stream described in the header: variable-length integers for
 * position differences, and chunk headers that pack a document difference and a data length around
 * a shared byte. PostingEncoder gathers one document's position differences in positions_. When
 * the next document starts or finish is called, it writes a header and those bytes into out_.
 * ChunkReader and PositionReader walk a range back one chunk and one position at a time.
 * summarizeChunks and summarizePositions reach the same document numbers and position bounds in
 * one pass, through inlined fast paths for the commonest short forms.
 */
#include "storage/posting_codec.h"

#include <limits>

#include "frame/status.h"
#include "storage/big_endian.h"
#include "storage/storage_errcodes.h"

namespace ndx::posting {
namespace {

// Exclusive upper bounds of the one- to four-byte varint forms: 6, 14, 22 and 28 value bits. The
// first byte spends 2 bits on the length mark, or 4 in the four-byte form.
constexpr uint32_t kOneByteLimit = 0x40;
constexpr uint32_t kTwoByteLimit = 0x4000;
constexpr uint32_t kThreeByteLimit = 0x400000;
constexpr uint32_t kFourByteLimit = 0x10000000;
// First byte of the five-byte form. decodeVarint accepts any byte from 0x10 to 0x3F there and
// ignores its bits, taking the value from the four bytes after it.
constexpr uint8_t kFiveByteMark = 0x10;

// Reads big-endian bytes [first, first + count) of in as one number.
uint32_t bytesAt(std::span<const uint8_t> in, std::size_t first, std::size_t count) {
    uint32_t v = 0;
    // Shifting left before each byte keeps big-endian order, so 01 02 gives 0x0102. count is at
    // most 4 here, so nothing is shifted out.
    for (std::size_t i = 0; i < count; ++i) v = v << 8 | in[first + i];
    return v;
}

// Keeps only the low 8 bits after the shift, so byteOf(0x1234, 4) is 0x23.
uint8_t byteOf(uint32_t v, int shift) { return static_cast<uint8_t>(v >> shift); }

// The bytes before the shared byte for a document difference, then the shared byte's high half.
uint8_t *encodeDocDelta(uint32_t a, uint8_t *p) {
    // A difference of 0 gets four zero bytes so the decoder can tell it from the large form, which
    // also begins with 00 00; see zero_delta in decodeChunkHeader.
    if (a == 0) {
        for (int i = 0; i < 4; ++i) *p++ = 0;
    } else if (a < 0x10) {
    } else if (a < 0x100) {
        *p++ = byteOf(a, 4);
    } else if (a < 0x1000) {
        *p++ = 0;
        *p++ = byteOf(a, 4);
    } else if (a < 0x10000) {
        *p++ = 0;
        *p++ = byteOf(a, 12);
        *p++ = byteOf(a, 4);
    } else {
        *p++ = 0;
        *p++ = 0;
        *p++ = byteOf(a, 28);
        *p++ = byteOf(a, 20);
        *p++ = byteOf(a, 12);
        *p++ = byteOf(a, 4);
    }
    *p = static_cast<uint8_t>((a & 0x0F) << 4);
    // p is left on the shared byte, not past it, so that encodeDataLength can fill in the low
    // half.
    return p;
}

// Completes the shared byte at p with the data length and writes the bytes after it.
uint8_t *encodeDataLength(uint32_t n, uint8_t *p) {
    // Only lengths 1-15 fit in the low half. A low half of 0 means the length follows, so a length
    // of 0 needs three explicit zero bytes.
    if (n >= 1 && n <= 0x0F) {
        *p++ |= static_cast<uint8_t>(n);
        return p;
    }
    // Steps past the shared byte; its low half stays 0 to say that the length follows.
    ++p;
    if (n == 0) {
        for (int i = 0; i < 3; ++i) *p++ = 0;
    } else if (n < 0x100) {
        *p++ = static_cast<uint8_t>(n);
    } else if (n < 0x1000) {
        *p++ = byteOf(n, 8);
        *p++ = byteOf(n, 0);
    } else if (n < 0x10000) {
        *p++ = 0;
        *p++ = byteOf(n, 8);
        *p++ = byteOf(n, 0);
    } else {
        *p++ = 0;
        // For n above 65535 the first two of these four bytes are never both 0. The first stays
        // below 0x10 while n is at most kMaxChunkDataLength, which is how decodeChunkHeader tells
        // this form apart.
        be::store32(p, n);
        p += 4;
    }
    return p;
}

}  // namespace

// Tries the forms from shortest to longest, so each value gets the shortest one; out must hold
// kMaxVarintBytes. Example: 300 (0x12C) is under 0x4000 and gives 0x81 0x2C.
std::size_t encodeVarint(uint32_t v, uint8_t *out) {
    if (v < kOneByteLimit) {
        out[0] = static_cast<uint8_t>(0xC0 | v);
        return 1;
    }
    if (v < kTwoByteLimit) {
        out[0] = static_cast<uint8_t>(0x80 | v >> 8);
        out[1] = byteOf(v, 0);
        return 2;
    }
    if (v < kThreeByteLimit) {
        out[0] = static_cast<uint8_t>(0x40 | v >> 16);
        out[1] = byteOf(v, 8);
        out[2] = byteOf(v, 0);
        return 3;
    }
    if (v < kFourByteLimit) {
        // Values below 2^28 have a top byte of 0x00-0x0F, which is itself the four-byte mark, so
        // the plain big-endian word is written.
        be::store32(out, v);
        return 4;
    }
    out[0] = kFiveByteMark;
    be::store32(out + 1, v);
    return 5;
}

// Encodes into a stack buffer and appends only the bytes used.
void appendVarint(std::vector<uint8_t> &out, uint32_t value) {
    uint8_t bytes[kMaxVarintBytes];
    const std::size_t n = encodeVarint(value, bytes);
    out.insert(out.end(), bytes, bytes + n);
}

// Picks the length from the range of the first byte and checks that the whole integer is present
// before reading. It then places the first byte's value bits above the tail bytes. Longer forms
// than needed decode too.
std::size_t decodeVarint(std::span<const uint8_t> in, uint32_t *value) {
    if (in.empty()) return 0;
    const uint8_t b = in[0];
    std::size_t length;
    uint32_t high;
    if (b >= 0xC0) {
        length = 1, high = b & 0x3Fu;
    } else if (b >= 0x80) {
        length = 2, high = b & 0x3Fu;
    } else if (b >= 0x40) {
        length = 3, high = b & 0x3Fu;
    } else if (b >= kFiveByteMark) {
        // The mark's own bits are not part of the value.
        length = 5, high = 0;
    } else {
        length = 4, high = b;
    }
    if (in.size() < length) return 0;
    // tail counts the value bytes after the first: 0-3, or 4 in the five-byte form. For a tail of
    // 4, high is 0 and its shift is skipped, since a 32-bit shift is undefined. Example: 41 02 03
    // gives length 3, tail 2, high 1, so 0x10000 | 0x0203 = 0x10203.
    const std::size_t tail = length == 5 ? 4 : length - 1;
    *value = (tail < 4 ? high << (8 * tail) : 0) | bytesAt(in, length - tail, tail);
    return length;
}

// The result is the distance from out to the end of the length bytes, at most kMaxChunkHeaderBytes
// (6 + 1 + 5).
std::size_t encodeChunkHeader(const ChunkHeader &header, uint8_t *out) {
    uint8_t *shared = encodeDocDelta(header.doc_delta, out);
    return static_cast<std::size_t>(encodeDataLength(header.data_length, shared) - out);
}

// Follows the header's tables: first it locates the shared byte from the leading bytes, then it
// reads the length from the low half or from the bytes after it. Each branch checks the bytes it
// is about to read, so a header cut anywhere returns 0.
std::size_t decodeChunkHeader(std::span<const uint8_t> in, ChunkHeader *header) {
    // Document difference: find the shared byte.
    std::size_t i;
    uint32_t high;  // a without its lowest four bits, already shifted
    if (in.empty()) return 0;
    // A nonzero high half means a is 1-15 and the shared byte comes first.
    if (in[0] >= 0x10) {
        i = 0, high = 0;
    } else if (in[0] != 0) {
        // A first byte of 1-15 is a>>4 for a of 16-255.
        i = 1, high = static_cast<uint32_t>(in[0]) << 4;
    } else if (in.size() < 2) {
        return 0;
    } else if (in[1] >= 0x10) {
        // 00 followed by 16-255 means a is 256-4095.
        i = 2, high = static_cast<uint32_t>(in[1]) << 4;
    } else if (in[1] != 0) {
        if (in.size() < 4) return 0;
        // 00, then a>>12 of 1-15, then (a>>4)&0xFF: a is 4096-65535, and the shared byte at index
        // 3 must be present.
        i = 3, high = static_cast<uint32_t>(in[1]) << 12 | static_cast<uint32_t>(in[2]) << 4;
    } else {
        if (in.size() < 5) return 0;
        // Both remaining forms begin 00 00. In the large form, in[2..4] being 0, 0 and below 0x10
        // would put a under 65536, which that form never holds. So this pattern only means a
        // difference of 0, with in[4] as the shared byte.
        const bool zero_delta = in[2] == 0 && in[3] == 0 && in[4] < 0x10;
        if (zero_delta) {
            i = 4, high = 0;
        } else {
            if (in.size() < 7) return 0;
            // in[2] is a>>28, at most 15, so shifting the four bytes left by 4 cannot overflow.
            // Example: 00 00 01 23 45 67 gives 0x12345670, and shared byte 0x80 adds 8.
            i = 6, high = bytesAt(in, 2, 4) << 4;
        }
    }
    // Covers i of 1 or 2, whose shared byte has not yet been bounds-checked.
    if (in.size() <= i) return 0;
    const uint8_t shared = in[i++];
    header->doc_delta = high | static_cast<uint32_t>(shared >> 4);

    // Data length: the shared byte's low half or the bytes after it.
    const uint32_t low = shared & 0x0Fu;
    // A nonzero low half is the length itself, and the header ends right after the shared byte.
    if (low != 0) {
        header->data_length = low;
        return i;
    }
    if (in.size() < i + 1) return 0;
    const uint8_t c0 = in[i];
    // Lengths 1-15 never use this one-byte form, so a byte of 0x10 or more is 16-255 and cannot be
    // the 1-15 lead of the 256-4095 form.
    if (c0 >= 0x10) {
        header->data_length = c0;
        return i + 1;
    }
    // A lead of 1-15 is n>>8 of a length from 256 to 4095.
    if (c0 != 0) {
        if (in.size() < i + 2) return 0;
        header->data_length = bytesAt(in, i, 2);
        return i + 2;
    }
    if (in.size() < i + 3) return 0;
    // 00 followed by 16-255 is a length from 4096 to 65535.
    if (in[i + 1] >= 0x10) {
        header->data_length = bytesAt(in, i + 1, 2);
        return i + 3;
    }
    // 00 00 00 is a length of 0.
    if (in[i + 1] == 0 && in[i + 2] == 0) {
        header->data_length = 0;
        return i + 3;
    }
    // What is left is 00 and a four-byte length above 65535.
    if (in.size() < i + 5) return 0;
    header->data_length = bytesAt(in, i + 1, 4);
    return i + 5;
}

// The previous chunk is closed first, so its header is written against chunk_base_ before docno_
// moves. Documents must strictly ascend: a repeat, or -1 on a fresh encoder, raises 17. Each
// document gets its own chunk, even one with no positions.
void PostingEncoder::startDocument(int32_t docno) {
    if (chunk_open_) closeChunk();
    if (docno <= docno_) fail(kUnexpectedError, errcode::kChunkDocnoOrder);
    docno_ = docno;
    // Differences restart from 0 in each chunk, which matches PositionReader's default start.
    last_position_ = 0;
    positions_.clear();
    ++documents_;
    chunk_open_ = true;
}

void PostingEncoder::addPosition(uint32_t position) {
    // Equal positions are allowed and encode as a difference of 0. A position before any
    // startDocument raises 17.
    if (!chunk_open_ || position < last_position_) fail(kUnexpectedError, errcode::kPositionOrder);
    appendVarint(positions_, position - last_position_);
    last_position_ = position;
}

void PostingEncoder::closeChunk() {
    if (positions_.size() > kMaxChunkDataLength) fail(kUnexpectedError, errcode::kChunkTooLong);
    uint8_t header[kMaxChunkHeaderBytes];
    // The first chunk counts from chunk_base_'s initial -1, so document 0 is written as a
    // difference of 1.
    const ChunkHeader h{static_cast<uint32_t>(docno_ - chunk_base_), static_cast<uint32_t>(positions_.size())};
    const std::size_t n = encodeChunkHeader(h, header);
    out_.insert(out_.end(), header, header + n);
    out_.insert(out_.end(), positions_.begin(), positions_.end());
    // The next chunk's difference is taken from this document.
    chunk_base_ = docno_;
    chunk_open_ = false;
}

// Closing here writes the last document's chunk. A second call finds no open chunk and returns the
// same bytes.
const std::vector<uint8_t> &PostingEncoder::finish() {
    if (chunk_open_) closeChunk();
    return out_;
}

// Assigning a fresh encoder restores every field's default, including docno_ of -1, so the next
// key may begin again at document 0.
void PostingEncoder::clear() { *this = PostingEncoder(); }

namespace {

// A chunk located in a range: its document number and its position data.
struct ChunkAt {
    int32_t docno;
    // Offset in the range where the position data begins, just past the header.
    std::size_t data_offset;
    uint32_t data_length;
};

// The chunk whose header starts at offset, after a chunk of document
// previous. Most chunks have a length of 1 to 15 (in the low half of the
// shared byte) and a difference below 256: their one- and two-byte
// headers are read in place.
[[gnu::always_inline]] inline ChunkAt chunkAt(std::span<const uint8_t> range, std::size_t offset, int32_t previous) {
    ChunkHeader h;
    std::size_t used = 0;
    const uint8_t first = range[offset];
    // One-byte header, with a and n both 1-15. Example: 0x42 is a difference of 4 with 2 data
    // bytes.
    if (first >= 0x10 && (first & 0x0F) != 0) {
        h = {static_cast<uint32_t>(first >> 4), static_cast<uint32_t>(first & 0x0F)};
        used = 1;
    } else if (first != 0 && first < 0x10 && offset + 1 < range.size() && (range[offset + 1] & 0x0F) != 0) {
        const uint8_t shared = range[offset + 1];
        h = {static_cast<uint32_t>(first) << 4 | static_cast<uint32_t>(shared >> 4),
             static_cast<uint32_t>(shared & 0x0F)};
        used = 2;
    } else {
        // Every other form goes through the full decoder, including these short forms when they
        // are cut off by the end of the range.
        used = decodeChunkHeader(range.subspan(offset), &h);
    }
    if (used == 0) fail(kIntegrityLost, errcode::kChunkHeaderTruncated);
    offset += used;
    // Compared by subtraction, which cannot overflow because offset is at most range.size() after
    // a successful decode.
    if (h.data_length > range.size() - offset) fail(kIntegrityLost, errcode::kChunkBeyondRange);
    // Summed in 64 bits so a 32-bit difference cannot wrap. A first chunk with difference 0 gives
    // -1 + 0 = -1 and fails the lower bound.
    const int64_t docno = static_cast<int64_t>(previous) + h.doc_delta;
    if (docno < 0 || docno > std::numeric_limits<int32_t>::max()) fail(kIntegrityLost, errcode::kChunkDocnoOverflow);
    return {static_cast<int32_t>(docno), offset, h.data_length};
}

// Decodes as PositionReader does, with the one- and two-byte integers
// (differences below 0x4000, nearly all) read in place.
[[gnu::always_inline]] inline PositionSummary summaryOf(const uint8_t *data, std::size_t size) {
    PositionSummary s;
    // 64 bits, so the running sum can be checked against the 32-bit limit before it is stored.
    uint64_t position = 0;
    for (std::size_t at = 0; at < size;) {
        const uint8_t b = data[at];
        uint32_t delta = b & 0x3Fu;
        if (b >= 0xC0) {
            at += 1;
        } else if (b >= 0x80 && at + 1 < size) {
            delta = delta << 8 | data[at + 1];
            at += 2;
        } else {
            const std::size_t used = decodeVarint({data + at, size - at}, &delta);
            if (used == 0) fail(kIntegrityLost, errcode::kPositionTruncated);
            at += used;
        }
        position += delta;
        if (position > std::numeric_limits<uint32_t>::max()) fail(kIntegrityLost, errcode::kPositionOverflow);
        // first is taken as the first position is counted. With no positions, count, first and
        // last all stay 0.
        if (s.count++ == 0) s.first = static_cast<uint32_t>(position);
    }
    s.last = static_cast<uint32_t>(position);
    return s;
}

}  // namespace

bool ChunkReader::next() {
    // Once offset_ reaches the end of the range the walk is over.
    if (offset_ >= range_.size()) return false;
    chunk_offset_ = offset_;
    // Differences count from the previous chunk's docno_, or from start_docno for the first chunk.
    const ChunkAt c = chunkAt(range_, offset_, docno_);
    docno_ = c.docno;
    data_ = range_.subspan(c.data_offset, c.data_length);
    offset_ = c.data_offset + c.data_length;
    return true;
}

bool PositionReader::next() {
    if (offset_ >= data_.size()) return false;
    uint32_t delta;
    const std::size_t used = decodeVarint(data_.subspan(offset_), &delta);
    if (used == 0) fail(kIntegrityLost, errcode::kPositionTruncated);
    offset_ += used;
    // Compared against the remaining headroom rather than added first, so a sum past 2^32-1 is
    // caught before it wraps.
    if (delta > std::numeric_limits<uint32_t>::max() - position_) fail(kIntegrityLost, errcode::kPositionOverflow);
    position_ += delta;
    return true;
}

PositionSummary summarizePositions(std::span<const uint8_t> data) { return summaryOf(data.data(), data.size()); }

// Starts from -1, as ChunkReader does by default, and pushes each chunk as soon as it is decoded.
void summarizeChunks(std::span<const uint8_t> range, std::vector<ChunkSummary> &out) {
    out.clear();
    int32_t docno = -1;
    for (std::size_t offset = 0; offset < range.size();) {
        const ChunkAt c = chunkAt(range, offset, docno);
        docno = c.docno;
        out.push_back({docno, summaryOf(range.data() + c.data_offset, c.data_length)});
        offset = c.data_offset + c.data_length;
    }
}

}  // namespace ndx::posting
