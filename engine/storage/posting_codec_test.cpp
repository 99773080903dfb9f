/*
 * Checks the posting codec against hand-computed bytes and against itself. Varints and chunk
 * headers are tested at every band edge in both directions, and every truncation of a header must
 * read as 0. Whole ranges go through PostingEncoder, ChunkReader and PositionReader, and the
 * one-pass summaries are compared with the readers on randomly damaged ranges. Damaged input must
 * end with return code 16, and misordered encoder input with 17, as seen through outcomeOf.
 */
#include "storage/posting_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "storage/storage_test_support.h"

namespace {

using namespace ndx::posting;
using Bytes = std::vector<uint8_t>;
using ndx::testing::Outcome;
using ndx::testing::outcomeOf;

// Goes through appendVarint, so each case also covers encodeVarint.
Bytes varintBytes(uint32_t v) {
    Bytes out;
    appendVarint(out, v);
    return out;
}

// Each value sits at a band boundary or next to one. The expected length changes exactly at 64,
// 0x4000, 0x400000 and 0x10000000, and decodeVarint must consume as many bytes as were written.
TEST(PostingVarint, RoundTripsEveryBandEdgeInItsShortestForm) {
    const std::pair<uint32_t, std::size_t> cases[] = {
        {0, 1},          {1, 1},          {15, 1},         {16, 1},         {63, 1},         {64, 2},
        {255, 2},        {256, 2},        {4095, 2},       {4096, 2},       {0x3FFF, 2},     {0x4000, 3},
        {65535, 3},      {65536, 3},      {0x3FFFFF, 3},   {0x400000, 4},   {0x0FFFFFFF, 4}, {0x10000000, 5},
        {0x7FFFFFFF, 5}, {0xFFFFFFFF, 5},
    };
    for (const auto &[value, length] : cases) {
        const Bytes bytes = varintBytes(value);
        EXPECT_EQ(bytes.size(), length) << value;
        uint32_t back = 0;
        EXPECT_EQ(decodeVarint(bytes, &back), length) << value;
        EXPECT_EQ(back, value);
    }
}

// 64 is the smallest two-byte value, so its first byte is a bare 0x80. 0x10000000 is the smallest
// five-byte value: the 0x10 mark followed by 10 00 00 00.
TEST(PostingVarint, WritesTheDocumentedBytes) {
    const std::pair<uint32_t, Bytes> cases[] = {
        {5, {0xC5}},
        {64, {0x80, 0x40}},
        {0x3FFF, {0xBF, 0xFF}},
        {0x10203, {0x41, 0x02, 0x03}},
        {0x3FFFFF, {0x7F, 0xFF, 0xFF}},
        {0x01020304, {0x01, 0x02, 0x03, 0x04}},
        {0x0FFFFFFF, {0x0F, 0xFF, 0xFF, 0xFF}},
        {0x10000000, {0x10, 0x10, 0x00, 0x00, 0x00}},
    };
    for (const auto &[value, bytes] : cases) EXPECT_EQ(varintBytes(value), bytes) << value;
}

// Inputs the encoder never writes: forms longer than needed, and first bytes 0x25 and 0x3F, which
// the decoder must take as the five-byte mark and whose bits it must ignore.
TEST(PostingVarint, ReadsHandWrittenBytesIncludingEveryFiveByteMark) {
    const std::pair<Bytes, uint32_t> cases[] = {
        {{0xFF}, 63},
        {{0x80, 0x00}, 0},  // a longer form than needed still reads
        {{0x00, 0x00, 0x00, 0x07}, 7},
        {{0x10, 0x12, 0x34, 0x56, 0x78}, 0x12345678},
        {{0x25, 0x00, 0x00, 0x00, 0x2A}, 42},
        {{0x3F, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},
    };
    for (const auto &[bytes, value] : cases) {
        uint32_t back = 0;
        EXPECT_EQ(decodeVarint(bytes, &back), bytes.size());
        EXPECT_EQ(back, value);
    }
}

// Each input is one byte short of the form its first byte announces: 0x81 needs 2, 0x41 needs 3,
// 0x01 needs 4 and 0x10 needs 5.
TEST(PostingVarint, TruncatedInputReadsAsNothing) {
    for (const Bytes &bytes : {Bytes{}, Bytes{0x81}, Bytes{0x41, 0x02}, Bytes{0x01, 0x02, 0x03}, Bytes{0x10, 1, 2, 3}}) {
        uint32_t back = 99;
        EXPECT_EQ(decodeVarint(bytes, &back), 0u) << bytes.size();
    }
}

// Encodes into a full-size buffer and keeps only the length that encodeChunkHeader reports.
Bytes headerBytes(uint32_t a, uint32_t n) {
    uint8_t out[kMaxChunkHeaderBytes];
    return Bytes(out, out + encodeChunkHeader({a, n}, out));
}

// Bytes the header spends on the document difference before the shared
// byte, and on the length after it, per band.
std::size_t deltaBytes(uint32_t a) {
    // Follows the header's table for differences. Example: 300 costs 2 bytes, 00 and 0x12, before
    // the shared byte.
    if (a == 0) return 4;
    if (a < 16) return 0;
    if (a < 256) return 1;
    if (a < 4096) return 2;
    if (a < 65536) return 3;
    return 6;
}

std::size_t lengthBytes(uint32_t n) {
    // A length of 0 costs three bytes, while 1-15 cost none.
    if (n == 0) return 3;
    if (n < 16) return 0;
    if (n < 256) return 1;
    if (n < 4096) return 2;
    if (n < 65536) return 3;
    return 5;
}

// Every band of difference is crossed with every band of length, since the length is read after a
// shared byte whose place depends on the difference. Each proper prefix must read as 0, so no cut
// of a header ever looks like a shorter valid one.
TEST(PostingChunkHeader, RoundTripsEveryBandOfDifferenceAndLength) {
    const uint32_t deltas[] = {0, 1, 15, 16, 255, 256, 4095, 4096, 65535, 65536, 0x3FFFFF, 0x0FFFFFFF, 0x7FFFFFFF};
    const uint32_t lengths[] = {0, 1, 15, 16, 255, 256, 4095, 4096, 65535, 65536, 0x3FFFFF, kMaxChunkDataLength};
    for (uint32_t a : deltas) {
        for (uint32_t n : lengths) {
            const Bytes bytes = headerBytes(a, n);
            EXPECT_EQ(bytes.size(), deltaBytes(a) + 1 + lengthBytes(n)) << a << " " << n;
            // The fields start at 99 so that a field the decoder leaves unset shows up.
            ChunkHeader back{99, 99};
            ASSERT_EQ(decodeChunkHeader(bytes, &back), bytes.size()) << a << " " << n;
            EXPECT_EQ(back.doc_delta, a);
            EXPECT_EQ(back.data_length, n);
            for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
                EXPECT_EQ(decodeChunkHeader(std::span(bytes).first(cut), &back), 0u) << a << " " << n << " cut " << cut;
            }
        }
    }
}

TEST(PostingChunkHeader, WritesTheDocumentedBytes) {
    struct Case {
        uint32_t a, n;
        Bytes bytes;
    };
    // Traced cases. For 20 and 0: 20>>4 gives 0x01, shared byte 0x40 holds 20 & 15 with a low half
    // of 0, then 00 00 00 for length 0. The 0x10000 case begins 00 00 00 00 like a zero
    // difference, but its fifth byte 0x10 rules that out.
    const Case cases[] = {
        {1, 3, {0x13}},
        {16, 2, {0x01, 0x02}},
        {20, 0, {0x01, 0x40, 0x00, 0x00, 0x00}},
        {0x123, 0x45, {0x00, 0x12, 0x30, 0x45}},
        {0x1234, 0x1234, {0x00, 0x01, 0x23, 0x40, 0x00, 0x12, 0x34}},
        {0, 5, {0x00, 0x00, 0x00, 0x00, 0x05}},
        {0x10000, 300, {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x2C}},
        {0x12345678, 0x123456, {0x00, 0x00, 0x01, 0x23, 0x45, 0x67, 0x80, 0x00, 0x00, 0x12, 0x34, 0x56}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(headerBytes(c.a, c.n), c.bytes) << c.a << " " << c.n;
        ChunkHeader back{};
        EXPECT_EQ(decodeChunkHeader(c.bytes, &back), c.bytes.size());
        EXPECT_EQ(back.doc_delta, c.a);
        EXPECT_EQ(back.data_length, c.n);
    }
}

// One document as decoded: its number and its positions in order.
struct Doc {
    int32_t docno;
    std::vector<uint32_t> positions;
    bool operator==(const Doc &) const = default;
};

// Walks the range with ChunkReader from -1 and collects each chunk's positions with
// PositionReader.
std::vector<Doc> decodeAll(std::span<const uint8_t> range) {
    std::vector<Doc> docs;
    ChunkReader chunks(range);
    while (chunks.next()) {
        Doc d{chunks.docno(), {}};
        PositionReader positions(chunks.positionData());
        while (positions.next()) d.positions.push_back(positions.position());
        docs.push_back(d);
    }
    return docs;
}

// Covers a repeated position (difference 0), a document with no positions (a length 0 chunk), and
// a difference above 65535. It also covers a position step past 2^28 that takes the five-byte
// form, and a document number near 2^31.
TEST(PostingCodec, EncodedDocumentsReadBack) {
    const std::vector<Doc> docs = {
        {0, {1, 1, 5}}, {7, {100}}, {8, {}}, {300000, {1, 70000, 0x3FFFFFFF}}, {0x7FFFFFFE, {2}}};
    PostingEncoder encoder;
    for (const Doc &d : docs) {
        encoder.startDocument(d.docno);
        for (uint32_t p : d.positions) encoder.addPosition(p);
    }
    EXPECT_EQ(decodeAll(encoder.finish()), docs);
    EXPECT_EQ(encoder.documentCount(), 5);
    EXPECT_EQ(encoder.lastDocno(), 0x7FFFFFFE);
    // After clear, finish has no open chunk and nothing written.
    encoder.clear();
    EXPECT_TRUE(encoder.finish().empty());
}

TEST(PostingCodec, HandWrittenRangeDecodes) {
    // Document 3 at positions 2 and 5, then document 20 at position 1.
    const Bytes range = {0x42, 0xC2, 0xC3, 0x01, 0x11, 0xC1};
    // 0x42 is a difference of 4 from -1 with 2 data bytes, C2 and C3 (2, then 2 + 3). 01 11 is a
    // difference of 17 to document 20, with one byte, C1.
    EXPECT_EQ(decodeAll(range), (std::vector<Doc>{{3, {2, 5}}, {20, {1}}}));
    PostingEncoder encoder;
    encoder.startDocument(3);
    encoder.addPosition(2);
    encoder.addPosition(5);
    encoder.startDocument(20);
    encoder.addPosition(1);
    // The encoder chooses the same one- and two-byte headers.
    EXPECT_EQ(encoder.finish(), range);
}

TEST(PostingCodec, CorruptRangesAreIntegrityErrors) {
    // 0x15 promises 5 data bytes with 1 left, and 00 12 needs a shared byte at index 2. A zero
    // first difference gives -1. 0x7FFFFFFF from -1 reaches 0x7FFFFFFE, and the next difference of
    // 2 passes 2^31-1. 0x81 lacks its second byte, and 1 plus 0xFFFFFFFF passes 32 bits.
    const std::pair<const char *, Bytes> cases[] = {
        {"chunk longer than the range", {0x15, 0xC1}},
        {"header cut short", {0x42, 0xC2, 0xC3, 0x00, 0x12}},
        {"first difference 0", {0x00, 0x00, 0x00, 0x00, 0x01, 0xC1}},
        {"document number past 2^31-1", {0x00, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xF1, 0xC1, 0x21, 0xC1}},
        {"position integer cut short", {0x11, 0x81}},
        {"position past 32 bits", {0x16, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xC1}},
    };
    for (const auto &[what, bytes] : cases) {
        EXPECT_EQ(outcomeOf([&bytes = bytes] { decodeAll(bytes); }).retcode, 16) << what;
    }
}

TEST(PostingCodec, PositionSummaryGivesCountFirstAndLast) {
    struct Case {
        const char *what;
        Bytes data;
        PositionSummary want;
    };
    // Traced sums: 1, then +0, then +0x100 gives count 3, first 1 and last 257. 2 plus the
    // five-byte 0x7FFFFFF0 gives 0x7FFFFFF2.
    const Case cases[] = {
        {"no positions", {}, {0, 0, 0}},
        {"one position", {0xC7}, {1, 7, 7}},
        {"repeated and two-byte positions", {0xC1, 0xC0, 0x81, 0x00}, {3, 1, 257}},
        {"five-byte difference", {0xC2, 0x10, 0x7F, 0xFF, 0xFF, 0xF0}, {2, 2, 0x7FFFFFF2}},
    };
    for (const Case &c : cases) {
        const PositionSummary s = summarizePositions(c.data);
        EXPECT_EQ(s.count, c.want.count) << c.what;
        EXPECT_EQ(s.first, c.want.first) << c.what;
        EXPECT_EQ(s.last, c.want.last) << c.what;
    }
    // Mirrors PositionReader's failures: a two-byte integer cut after its first byte, and 1 +
    // 0xFFFFFFFF.
    EXPECT_EQ(outcomeOf([] { summarizePositions(Bytes{0xC1, 0x81}); }).retcode, 16) << "integer cut short";
    EXPECT_EQ(outcomeOf([] { summarizePositions(Bytes{0xC1, 0x10, 0xFF, 0xFF, 0xFF, 0xFF}); }).retcode, 16)
        << "position past 32 bits";
}

// The one-pass summary against the chunk and position readers, chunk by
// chunk, on encoded ranges with bytes changed at random: the same
// summaries up to the same failure.
TEST(PostingCodec, ChunkSummariesAgreeWithTheReadersOnDamagedRanges) {
    // Builds the expected summaries the slow way. After the inner loop the reader still holds its
    // last position, or 0 when there were none.
    const auto byReaders = [](const Bytes &range, std::vector<ChunkSummary> &out) {
        out.clear();
        ChunkReader chunks(range);
        while (chunks.next()) {
            PositionSummary s;
            PositionReader positions(chunks.positionData());
            while (positions.next()) {
                if (s.count++ == 0) s.first = positions.position();
            }
            s.last = positions.position();
            out.push_back({chunks.docno(), s});
        }
    };
    // A fixed seed makes every round, and its failure, reproducible by number.
    std::mt19937 rng(17);
    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        PostingEncoder encoder;
        int32_t docno = -1;
        // Zero to five documents. Steps below 20 give one- and two-byte headers, and steps up to
        // 69999 give the longer forms.
        for (int d = static_cast<int>(rng() % 6); d > 0; --d) {
            docno += 1 + static_cast<int32_t>(rng() % (rng() % 2 == 0 ? 20 : 70000));
            encoder.startDocument(docno);
            uint32_t position = 0;
            for (int p = static_cast<int>(rng() % 20); p > 0; --p) {
                // Position steps below 60 take one varint byte; steps up to 19999 take two or
                // three.
                position += static_cast<uint32_t>(rng() % (rng() % 2 == 0 ? 60 : 20000));
                encoder.addPosition(position);
            }
        }
        Bytes range = encoder.finish();
        // Up to two bytes are overwritten with random values, and about one round in four also
        // cuts the range short.
        for (int flips = static_cast<int>(rng() % 3); flips > 0 && !range.empty(); --flips) {
            range[rng() % range.size()] = static_cast<uint8_t>(rng());
        }
        if (rng() % 4 == 0 && !range.empty()) range.resize(rng() % range.size());
        std::vector<ChunkSummary> want, got;
        const Outcome expected = outcomeOf([&] { byReaders(range, want); });
        const Outcome outcome = outcomeOf([&] { summarizeChunks(range, got); });
        // The outcome and the chunks decoded before any failure must match, so summarizeChunks
        // must fail at the same chunk as the readers and leave the same partial output.
        ASSERT_EQ(outcome, expected) << "round " << round;
        ASSERT_EQ(got.size(), want.size()) << "round " << round;
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].docno, want[i].docno) << "round " << round << " chunk " << i;
            ASSERT_EQ(got[i].positions.count, want[i].positions.count) << "round " << round << " chunk " << i;
            ASSERT_EQ(got[i].positions.first, want[i].positions.first) << "round " << round << " chunk " << i;
            ASSERT_EQ(got[i].positions.last, want[i].positions.last) << "round " << round << " chunk " << i;
        }
        failures += expected.retcode != 0 ? 1 : 0;
    }
    // Damage was met often enough to exercise the failure paths.
    EXPECT_GT(failures, 300);
}

// Each refusal reports 17: a position below the previous one, a repeated document number, a
// position before any document, and -1, which equals a fresh encoder's starting docno_.
TEST(PostingCodec, EncoderRefusesOutOfOrderInput) {
    PostingEncoder encoder;
    encoder.startDocument(5);
    encoder.addPosition(10);
    EXPECT_EQ(outcomeOf([&] { encoder.addPosition(9); }).retcode, 17);
    EXPECT_EQ(outcomeOf([&] { encoder.startDocument(5); }).retcode, 17);
    PostingEncoder fresh;
    EXPECT_EQ(outcomeOf([&] { fresh.addPosition(1); }).retcode, 17);
    EXPECT_EQ(outcomeOf([&] { fresh.startDocument(-1); }).retcode, 17);
}

}  // namespace
