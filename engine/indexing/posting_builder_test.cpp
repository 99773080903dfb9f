#include "indexing/posting_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "frame/status.h"
#include "indexing/build_errcodes.h"
#include "storage/posting_codec.h"

namespace {

using ndx::PostingBuilder;

struct Document {
    int32_t docno;
    std::vector<uint32_t> positions;
};

// Positions 1, 1 + step, ... of a document: count of them.
std::vector<uint32_t> positions(uint32_t count, uint32_t step = 1) {
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < count; ++i) p.push_back(1 + i * step);
    return p;
}

// Every form of a chunk header: document differences 1 to above 65535 and
// data lengths 0, 1-15, 16-255, 256-4095 and 4096-65535.
std::vector<Document> everyHeaderForm() {
    return {{0, positions(1)},         {15, positions(0)},       {30, positions(15)},  {31, positions(16)},
            {286, positions(255)},     {287, positions(300, 64)}, {4382, positions(3)}, {4383, positions(5000)},
            {69918, positions(2)},     {70000, positions(1, 70000)}, {2000000000, positions(4, 0x400000)}};
}

std::vector<uint8_t> encoded(const std::vector<Document> &docs) {
    ndx::posting::PostingEncoder encoder;
    for (const Document &d : docs) {
        encoder.startDocument(d.docno);
        for (uint32_t p : d.positions) encoder.addPosition(p);
    }
    return encoder.finish();
}

std::vector<uint8_t> built(const std::vector<Document> &docs, PostingBuilder &builder) {
    for (const Document &d : docs) {
        builder.startDocument(d.docno);
        for (uint32_t p : d.positions) builder.addPosition(p);
    }
    const std::span<const uint8_t> data = builder.finish();
    return {data.begin(), data.end()};
}

struct Chunk {
    int32_t docno;
    std::span<const uint8_t> data;
    std::span<const uint8_t> whole;  // header and data as stored
};

std::vector<Chunk> chunksOf(std::span<const uint8_t> data) {
    std::vector<Chunk> out;
    ndx::posting::ChunkReader reader(data);
    while (reader.next()) {
        const std::size_t end = static_cast<std::size_t>(reader.positionData().data() - data.data()) + reader.positionData().size();
        out.push_back({reader.docno(), reader.positionData(), data.subspan(reader.chunkOffset(), end - reader.chunkOffset())});
    }
    return out;
}

TEST(PostingBuilder, WritesWhatTheEncoderWritesForEveryHeaderForm) {
    const std::vector<Document> docs = everyHeaderForm();
    PostingBuilder builder;
    EXPECT_EQ(built(docs, builder), encoded(docs));
    EXPECT_EQ(builder.documentCount(), static_cast<int32_t>(docs.size()));
    EXPECT_EQ(builder.lastDocno(), docs.back().docno);
    // The buffer kept after clear() gives the same bytes for the next key.
    builder.clear();
    const std::vector<Document> second{{7, positions(2)}, {9, positions(20)}};
    EXPECT_EQ(built(second, builder), encoded(second));
}

// A merge feeds the first chunk of an input through the builder and the
// chunks after it as they stand; the last of them stays open, so that the
// next input's piece of the same document continues it. The result is what
// one encoder writes for all documents.
TEST(PostingBuilder, ChunksCopiedAsTheyStandBetweenOtherInputs) {
    const Document earlier{3, positions(2)};
    std::vector<Document> input_docs = everyHeaderForm();
    for (Document &d : input_docs) d.docno += 10;
    const Document continued{input_docs.back().docno, {0xC00008, 0xD00000}};
    std::vector<Document> all{earlier};
    all.insert(all.end(), input_docs.begin(), input_docs.end());
    all.back().positions.insert(all.back().positions.end(), continued.positions.begin(), continued.positions.end());

    const std::vector<uint8_t> input = encoded(input_docs);
    const std::vector<Chunk> chunks = chunksOf(input);
    ASSERT_EQ(chunks.size(), input_docs.size());
    const std::span<const uint8_t> rest = std::span<const uint8_t>(input).subspan(chunks[1].whole.data() - input.data());
    const Chunk &last = chunks.back();
    ndx::ChunkRun run{rest,
                      static_cast<int32_t>(chunks.size() - 1),
                      static_cast<std::size_t>(last.whole.data() - rest.data()),
                      static_cast<std::size_t>(last.data.data() - rest.data()),
                      chunks[chunks.size() - 2].docno,
                      last.docno};
    const std::vector<uint8_t> next_input = encoded({continued});

    PostingBuilder builder;
    builder.startDocument(earlier.docno);
    for (uint32_t p : earlier.positions) builder.addPosition(p);
    builder.addChunk(chunks.front().docno, chunks.front().data);
    builder.appendChunks(run);
    builder.addChunk(continued.docno, chunksOf(next_input).front().data);
    const std::span<const uint8_t> data = builder.finish();
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), encoded(all));
    EXPECT_EQ(builder.documentCount(), static_cast<int32_t>(all.size()));
    EXPECT_EQ(builder.lastDocno(), all.back().docno);
}

// A document flushed in pieces: the later piece's first position becomes
// its difference to the earlier piece's last, however the earlier piece
// came in (positions, or position data of unknown last position).
TEST(PostingBuilder, DocumentInPiecesContinuesItsChunk) {
    const std::vector<Document> whole{{5, positions(40, 3)}};
    const std::vector<uint8_t> reference = encoded(whole);
    const std::vector<Document> first_piece{{5, positions(25, 3)}};
    std::vector<uint32_t> rest(whole[0].positions.begin() + 25, whole[0].positions.end());
    // The later piece as a flush writes it: positions counted from 0.
    const std::vector<uint8_t> later = encoded({{5, rest}});
    const Chunk later_chunk = chunksOf(later).front();
    const std::vector<uint8_t> earlier = encoded(first_piece);
    const Chunk earlier_chunk = chunksOf(earlier).front();

    PostingBuilder by_positions;
    by_positions.startDocument(5);
    for (uint32_t p : first_piece[0].positions) by_positions.addPosition(p);
    by_positions.addChunk(5, later_chunk.data);
    const std::span<const uint8_t> a = by_positions.finish();
    EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.end()), reference);
    EXPECT_EQ(by_positions.documentCount(), 1);

    PostingBuilder by_chunks;
    by_chunks.addChunk(5, earlier_chunk.data);
    by_chunks.addChunk(5, later_chunk.data);
    const std::span<const uint8_t> b = by_chunks.finish();
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), reference);
}

int32_t failureCode(const std::function<void()> &f) {
    try {
        f();
    } catch (const ndx::CNdxException &e) {
        return e.status().errcode;
    }
    return 0;
}

TEST(PostingBuilder, RefusesDocumentsOrPositionsGoingBack) {
    PostingBuilder builder;
    builder.startDocument(10);
    builder.addPosition(5);
    EXPECT_EQ(failureCode([&] { builder.addPosition(4); }), ndx::errcode::kPostingPositionOrder);
    EXPECT_EQ(failureCode([&] { builder.startDocument(9); }), ndx::errcode::kPostingDocumentOrder);
}

}  // namespace
