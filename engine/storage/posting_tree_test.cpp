// Posting trees and the posting store: storage kinds and their thresholds,
// node layouts and their checks, splits, continued documents, merges of
// emptied leaves, pinpoints, and a model test of random updates.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "frame/test_support.h"
#include "storage/big_endian.h"
#include "storage/index_files.h"
#include "storage/posting_codec.h"
#include "storage/posting_store.h"
#include "storage/storage_test_support.h"

namespace ndx {
namespace {

using testing::Outcome;
using testing::outcomeOf;
using testing::ScratchDir;

using Model = std::map<int32_t, std::vector<uint32_t>>;

// Documents come out of the std::map in ascending order, so the stream is in document order as
// insert() expects; a document with no positions still gets startDocument, producing a chunk
// without positions. Tests compare whole reads byte for byte against this stream.
std::vector<uint8_t> streamOf(const Model &m) {
    posting::PostingEncoder enc;
    for (const auto &[doc, positions] : m) {
        enc.startDocument(doc);
        for (uint32_t p : positions) enc.addPosition(p);
    }
    return enc.finish();
}

// Inverts streamOf: m[chunks.docno()] creates the entry before any position is read, so a document
// whose chunk has no positions still appears with an empty vector, and the model round-trips.
Model modelOf(std::span<const uint8_t> stream) {
    Model m;
    posting::ChunkReader chunks(stream);
    while (chunks.next()) {
        std::vector<uint32_t> &positions = m[chunks.docno()];
        posting::PositionReader reader(chunks.positionData());
        while (reader.next()) positions.push_back(reader.position());
    }
    return m;
}

// A document with n positions 1, 2, ..., n (one byte each).
Model oneDocument(int32_t doc, uint32_t n) {
    // Positions step by 1, so oneDocument(7, 5) gives {7: 1, 2, 3, 4, 5}.
    Model m;
    for (uint32_t p = 1; p <= n; ++p) m[doc].push_back(p);
    return m;
}

class StoreTest : public ::testing::Test {
protected:
    // Each test starts from freshly created files in its own scratch directory; the third block
    // size is set from lf_kb and is 4 KB unless a test passes another.
    explicit StoreTest(uint16_t lf_kb = 4) {
        fs_ = makeFileSet("idx", dir_.path(), kMainHalf, kPrimaryPair, kTextPart);
        fs_.block_kb = {32, 4, lf_kb};
        createIndexDirectories(fs_);
        PostingStore::createFiles(fs_, fs_, true);
        open();
    }
    void open() { store_ = PostingStore::openForUpdate(fs_, fs_); }
    // Closing before opening again makes later reads go through newly opened files rather than the
    // state of the previous store object.
    void reopen() {
        store_->close();
        open();
    }
    // Writes one key's postings in a transaction of its own.
    KeyRecord update(KeyRecord record, const Model &add, const std::vector<int32_t> &remove = {}) {
        store_->begin();
        store_->takeKey(record);
        store_->deleteDocuments(remove);
        const std::vector<uint8_t> stream = streamOf(add);
        store_->insert(stream);
        store_->finishKey(record);
        store_->commit();
        return record;
    }
    // An empty small list: no block, no documents, last document -1.
    KeyRecord fresh(const Model &add) {
        KeyRecord r{};
        r.posting_flags = storage_kind::kSmall;
        r.offset_low = kNoBlock;
        r.last_docno = -1;
        return update(r, add);
    }
    // Reads one raw block so tests can decode node images directly.
    std::vector<uint8_t> block(BlockFile &file, uint32_t n) {
        std::vector<uint8_t> bytes(file.blockSize());
        file.copyOut(n, bytes);
        return bytes;
    }

    ScratchDir dir_;
    FileSet fs_;
    std::unique_ptr<PostingStore> store_;
};

// For a 4096-byte LF block a total of 1 to 2047 is kind 1, 2048 to 3963 kind 2, and 3964, the
// value of mediumListLimit(4096), kind 4; for 8192 the step from kind 2 to 4 moves to 7929.
TEST(StorageKind, Thresholds) {
    struct Case {
        uint32_t total;
        uint32_t lf_block;
        uint8_t kind;
    };
    for (const Case &c : {Case{1, 4096, 1}, Case{2047, 4096, 1}, Case{2048, 4096, 2}, Case{3963, 4096, 2},
                          Case{3964, 4096, 4}, Case{7928, 8192, 2}, Case{7929, 8192, 4}, Case{15859, 16384, 4}}) {
        EXPECT_EQ(storageKindFor(c.total, c.lf_block), c.kind) << c.total << " of " << c.lf_block;
    }
    EXPECT_EQ(mediumListLimit(4096), 3964u);
    EXPECT_EQ(mediumListLimit(8192), 7929u);
}

// Traced: 2044 positions give a 2047-byte chunk, still kind 1; 2045 give 2048, kind 2; 3961 give
// 3964, past the medium limit, and since a leaf holds at most 4096 - 280 - 80 = 3736 bytes the
// tree needs a branch root, kind 8.
TEST_F(StoreTest, KindFollowsTheTotalAndReadsBack) {
    // One document of n one-byte positions: a chunk of 3 + n bytes. A tree
    // of that one document needs more than one 4 KB leaf.
    struct Case {
        uint32_t positions;
        uint8_t kind;
    };
    for (const Case &c : {Case{2044, 1}, Case{2045, 2}, Case{3960, 2}, Case{3961, 8}, Case{20000, 8}}) {
        const Model m = oneDocument(7, c.positions);
        const KeyRecord r = fresh(m);
        EXPECT_EQ(r.posting_flags, c.kind) << c.positions;
        EXPECT_EQ(r.last_docno, 7);
        EXPECT_EQ(r.doc_count, 1);
        // A medium list's length counts 280 bytes beyond its chunk; small lists count the chunk
        // alone.
        if (c.kind <= 2) {
            EXPECT_EQ(r.posting_length, c.kind == 1 ? 3 + c.positions : 280 + 3 + c.positions);
        }
        EXPECT_EQ(store_->read(r), streamOf(m)) << c.positions;
    }
}

// Traced: 2003 bytes is small; adding a 103-byte chunk makes 2106, medium; deleting it keeps kind
// 2; a 3003-byte document pushes the total past one leaf, kind 8; deleting it leaves one child, so
// the root becomes a leaf, kind 4; deleting the last document empties the tree but keeps kind 4.
TEST_F(StoreTest, SmallListsGrowIntoMediumAndTreeAndNeverBack) {
    Model m = oneDocument(1, 2000);
    KeyRecord r = fresh(m);
    ASSERT_EQ(r.posting_flags, 1);
    Model more = oneDocument(2, 100);
    r = update(r, more);
    m.insert(more.begin(), more.end());
    ASSERT_EQ(r.posting_flags, 2);
    r = update(r, {}, {2});
    m.erase(2);
    EXPECT_EQ(r.posting_flags, 2) << "a medium list that shrinks stays medium";
    more = oneDocument(3, 3000);
    r = update(r, more);
    m.insert(more.begin(), more.end());
    EXPECT_EQ(r.posting_flags, 8);
    r = update(r, {}, {3});
    m.erase(3);
    EXPECT_EQ(r.posting_flags, 4) << "a tree stays a tree, written with its root's kind";
    EXPECT_EQ(modelOf(store_->read(r)), m);
    r = update(r, {}, {1});
    EXPECT_EQ(r.posting_flags, 4);
    EXPECT_EQ(r.offset_low, kNoBlock);
    EXPECT_EQ(r.posting_length, 0u);
    EXPECT_EQ(r.last_docno, -1);
    EXPECT_EQ(r.doc_count, 0);
    EXPECT_TRUE(store_->read(r).empty());
}

// Both a small list and a tree refuse the duplicate document with 17/6340; the rollback ends the
// transaction the failed update left open, so the next begin succeeds.
TEST_F(StoreTest, ADocumentAlreadyThereIsRefused) {
    const KeyRecord small = fresh(oneDocument(5, 3));
    EXPECT_EQ(outcomeOf([&] { update(small, oneDocument(5, 1)); }), (Outcome{17, 6340}));
    store_->rollback();
    const KeyRecord tree = fresh(oneDocument(5, 5000));
    ASSERT_EQ(tree.posting_flags, 8);
    EXPECT_EQ(outcomeOf([&] { update(tree, oneDocument(5, 1)); }), (Outcome{17, 6340}));
    store_->rollback();
}

// A transaction already open makes begin fail with 17/3058.
TEST_F(StoreTest, ASecondBeginFails) {
    store_->begin();
    EXPECT_EQ(outcomeOf([&] { store_->begin(); }), (Outcome{17, 3058}));
    store_->rollback();
}

// A document too long for one leaf continues in the next ones: flg_continue
// and flg_continued, a first chunk of difference 0, and its first position
// in the parent entry.
TEST_F(StoreTest, LongDocumentsContinueInTheNextLeaf) {
    // Document 9 needs over 9000 bytes, so with at most 3736 bytes per leaf it spans three leaves
    // under one branch root.
    Model m = oneDocument(0, 3);
    const Model big = oneDocument(9, 9000);
    m.insert(big.begin(), big.end());
    const KeyRecord r = fresh(m);
    ASSERT_EQ(r.posting_flags, 8);
    const BranchNode root = readBranch(block(*store_->files().nd, r.offset_low));
    ASSERT_EQ(root.entries.size(), 3u);
    const LeafNode first = readLeaf(block(*store_->files().lf, root.entries[0].block), 4096 - 280, {});
    const LeafNode second = readLeaf(block(*store_->files().lf, root.entries[1].block), 4096 - 280, {});
    EXPECT_FALSE(first.continued);
    EXPECT_TRUE(first.continues);
    EXPECT_TRUE(second.continued);
    EXPECT_TRUE(second.continues);
    EXPECT_EQ(second.first_docno, 9);
    // The continued leaf's first chunk starts with four zero bytes, the difference 0 of a document
    // carried over.
    EXPECT_EQ((std::vector<uint8_t>(second.chunks.begin(), second.chunks.begin() + 4)), (std::vector<uint8_t>{0, 0, 0, 0}))
        << "difference 0";
    // The positions are 1, 2, ...: the second leaf starts after those the first holds.
    const std::size_t in_first = first.chunks.size() - 4 - 3;  // document 0 (1 + 3 bytes), header of 9 (3)
    EXPECT_EQ(root.entries[1].first_docno, 9);
    EXPECT_EQ(root.entries[1].continue_position, in_first + 1);
    EXPECT_EQ(root.entries[0].continue_position, 0u);
    // Packing stops while at least 80 bytes of the 3816-byte leaf capacity remain free.
    EXPECT_LE(first.chunks.size(), 4096u - 280 - 80);
    EXPECT_EQ(store_->read(r), streamOf(m)) << "the continued document joined into one chunk";
    TreeCursor cursor = store_->cursor(r);
    Posting p;
    // Seeks into the middle of the second leaf, its fifth position, to check that the cursor adds
    // the parent entry's continue position.
    ASSERT_EQ(cursor.seek(9, static_cast<uint32_t>(in_first + 5), p), 0);
    EXPECT_EQ(p.docno, 9);
    EXPECT_EQ(p.position, in_first + 5);
}

// Leaves emptied below half their capacity are merged: the first child
// into its right neighbour, any other into its left neighbour, as long as
// the two fit the capacity minus 80 bytes.
TEST_F(StoreTest, HalfEmptyLeavesAreMerged) {
    // Chunks of 11 bytes: 339 to a 4 KB leaf, five leaves starting at
    // documents 0, 339, 678, 1017 and 1356.
    Model m;
    // 339 chunks of 11 bytes make 3729, under 3736, while 340 would make 3740, hence 339 per leaf
    // and 144 in the last.
    for (int32_t d = 0; d < 1500; ++d) m[d] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    KeyRecord r = fresh(m);
    ASSERT_EQ(r.posting_flags, 8);
    const BranchNode before = readBranch(block(*store_->files().nd, r.offset_low));
    ASSERT_EQ(before.entries.size(), 5u);
    ASSERT_EQ(before.entries[3].first_docno, 1017);
    // Leaves 0 to 3 fall below half; 0 and 1 fit together, and so does 2
    // with the result, which then leaves no room for 3.
    std::vector<int32_t> gone;
    // Leaves 0 to 3 keep 40, 139, 39 and 138 of their 339 chunks. Leaf 0, the first child, joins
    // leaf 1 (179 chunks); leaf 2 joins that (218); leaf 3 would raise it to 356 chunks, past the
    // capacity, so it stays and three children remain.
    for (auto [from, to] : {std::pair{1, 300}, {400, 600}, {700, 1000}, {1100, 1301}}) {
        for (int32_t d = from; d < to; ++d) gone.push_back(d);
    }
    r = update(r, {}, gone);
    for (int32_t d : gone) m.erase(d);
    const BranchNode after = readBranch(block(*store_->files().nd, r.offset_low));
    ASSERT_EQ(after.entries.size(), 3u);
    EXPECT_EQ(after.entries[1].first_docno, 1017);
    EXPECT_EQ(after.entries[2].first_docno, 1356);
    const LeafNode first = readLeaf(block(*store_->files().lf, after.entries[0].block), 4096 - 280, {});
    EXPECT_EQ(first.last_docno, 1016);
    EXPECT_EQ(modelOf(store_->read(r)), m);
    EXPECT_EQ(r.doc_count, static_cast<int32_t>(m.size()));
    EXPECT_EQ(r.last_docno, 1499);
}

// Documents 0, 2, 4, ... with no positions. The cases are consistent with an interval of the chunk
// count divided by 32, rounded down: 100 chunks give 3, so pinpoint 2 samples chunk 7, with
// document 12 before it at offset 28; below 64 chunks there are none.
TEST(Pinpoints, IntervalsFollowTheChunkCount) {
    struct Case {
        int chunks;
        std::size_t pinpoints;
        std::size_t interval;
    };
    for (const Case &c : {Case{10, 0, 1}, Case{63, 0, 1}, Case{64, 32, 2}, Case{100, 32, 3}, Case{1000, 32, 31}}) {
        Model m;
        for (int32_t d = 0; d < c.chunks; ++d) m[d * 2] = {};
        const std::vector<uint8_t> stream = streamOf(m);
        const std::vector<Pinpoint> pins = buildPinpoints(stream, -1);
        ASSERT_EQ(pins.size(), c.pinpoints) << c.chunks;
        if (pins.empty()) continue;
        // Pinpoint i samples chunk k = 1 + i * interval: it holds the
        // document before it and the chunk's offset (every chunk is 1 byte
        // after the first, which is 1 byte too).
        for (std::size_t i = 0; i < pins.size(); ++i) {
            const std::size_t k = 1 + i * c.interval;
            EXPECT_EQ(pins[i].docno_before, static_cast<int32_t>(2 * (k - 1))) << c.chunks << " " << i;
            EXPECT_EQ(pins[i].offset, 4 * k) << c.chunks << " " << i;
        }
    }
}

// Byte 0 is the node kind (1 for branch), byte 1 the child layer, bytes 2 to 5 the big-endian
// child count; counts 0 and 257 are refused on a 64 KB image with 17/6329 and the diagnostic
// printed exactly as expected.
TEST(NodeChecks, BranchNodesWithImpossibleChildCountsAreRefused) {
    for (uint32_t nchilds : {0u, 257u}) {
        std::vector<uint8_t> image(65536, 0);
        image[0] = 1;
        image[1] = 2;
        be::store32(&image[2], nchilds);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(outcomeOf([&] { readBranch(image); }), (Outcome{17, 6329}));
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, "\n BTREE error!! CNdxBranch::InternalizeNode:: \n    nodekind=1\n    nodekind_childlayer=2"
                           "\n    nchilds=" + std::to_string(nchilds));
    }
    std::vector<uint8_t> small(4096, 0);
    small[0] = 1;
    small[1] = 2;
    be::store32(&small[2], 256);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(outcomeOf([&] { readBranch(small); }), (Outcome{17, 6329})) << "256 entries do not fit a 4 KB node";
    ::testing::internal::GetCapturedStdout();
    BranchNode full{2, std::vector<BranchEntry>(256)};
    ::testing::internal::CaptureStdout();
    // Writing the same 256 entries into a 4 KB node is refused too, with 17/6327.
    EXPECT_EQ(outcomeOf([&] { writeBranch(full, small); }), (Outcome{17, 6327}));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("CNdxBranch::ExternalizeNode"), std::string::npos);
}

TEST(NodeChecks, LeavesWithTooManyPinpointsAreRefused) {
    // Kind 2 is a leaf; 33 pinpoints is one more than the 32 that buildPinpoints produced above,
    // and reading is refused with 17/6366.
    std::vector<uint8_t> image(4096, 0);
    image[0] = 2;
    image[1] = 33;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(outcomeOf([&] { readLeaf(image, 4096 - 280, {LeafSource::kBlock, 12, 0, 0}); }), (Outcome{17, 6366}));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n ==================================BTREE error!! Leaf::InternalizeNode::"
              "\n L::Read leaf     blockID=    12\n nodekind=2\n pos_block.numPinpoints=33\n flg_continued=0"
              "\n flg_continue=0\n pos_block.poslen=0");
    LeafNode leaf;
    // 3817 bytes of chunks are one more than the 4096 - 280 capacity passed to writeLeaf, so
    // writing fails with 17/6361 and reports that length.
    leaf.chunks.assign(4096 - 279, 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(outcomeOf([&] { writeLeaf(leaf, 4096 - 280); }), (Outcome{17, 6361}));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("pos_block.poslen=3817"), std::string::npos);
}

// Random insertions and deletions over many keys against an in-memory
// model, checked after every commit (and after a rollback, which must
// leave the committed version), by whole reads and by seek and next. A
// whole read is the model's sequential stream byte for byte, through the
// store being updated (its cache) and, once the files were closed and
// reopened, through a store opened for reading (runs of leaf blocks read
// from the file at once).
class ModelTest : public StoreTest {
protected:
    // The read-only store is opened only after a reopen, when committed data is in the files. The
    // shared rng is advanced here, so the checks also shape the following rounds,
    // deterministically from the seed.
    void check(const std::vector<KeyRecord> &records, const std::vector<Model> &models, std::minstd_rand &rng,
               bool reopened) {
        const std::unique_ptr<PostingStore> reader = reopened ? PostingStore::openForReading(fs_) : nullptr;
        for (std::size_t k = 0; k < records.size(); ++k) {
            const KeyRecord &r = records[k];
            const Model &m = models[k];
            ASSERT_EQ(store_->read(r), streamOf(m)) << "key " << k;
            if (reader) {
                ASSERT_EQ(reader->read(r), streamOf(m)) << "key " << k << ", read-only store";
            }
            ASSERT_EQ(r.doc_count, static_cast<int32_t>(m.size())) << "key " << k;
            ASSERT_EQ(r.last_docno, m.empty() ? -1 : m.rbegin()->first) << "key " << k;
            // Cursor checks run only for the two tree kinds; small and medium lists are checked by
            // whole reads alone.
            if (r.posting_flags != storage_kind::kLeafRoot && r.posting_flags != storage_kind::kBranchRoot) continue;
            std::vector<Posting> flat;
            for (const auto &[doc, positions] : m) {
                // A document without positions yields one posting with position 0, matching what
                // the cursor reports for a chunk without positions.
                if (positions.empty()) flat.push_back({doc, 0});
                for (uint32_t p : positions) flat.push_back({doc, p});
            }
            TreeCursor cursor = store_->cursor(r);
            Posting p;
            for (const Posting &want : flat) {
                ASSERT_EQ(cursor.next(p), 0) << "key " << k;
                ASSERT_EQ(p.docno, want.docno);
                ASSERT_EQ(p.position, want.position);
            }
            EXPECT_EQ(cursor.next(p), kEndOfPostings);
            for (int i = 0; i < 20; ++i) {
                const int32_t doc = static_cast<int32_t>(rng() % 3000);
                const auto pos = static_cast<uint32_t>(rng() % 50);
                // flat is sorted by document and then position, so the first entry at or after
                // (doc, pos) is the expected seek result; each seek uses a fresh cursor so earlier
                // moves cannot affect it.
                const auto want = std::find_if(flat.begin(), flat.end(), [&](const Posting &x) {
                    return x.docno > doc || (x.docno == doc && x.position >= pos);
                });
                TreeCursor c = store_->cursor(r);
                if (want == flat.end()) {
                    ASSERT_EQ(c.seek(doc, pos, p), kEndOfPostings);
                } else {
                    ASSERT_EQ(c.seek(doc, pos, p), 0) << doc << " " << pos;
                    ASSERT_EQ(p.docno, want->docno);
                    ASSERT_EQ(p.position, want->position);
                }
            }
        }
    }
};

TEST_F(ModelTest, RandomUpdatesMatchTheModel) {
    std::minstd_rand rng(1234);
    constexpr std::size_t kKeys = 24;
    std::vector<KeyRecord> records(kKeys);
    std::vector<Model> models(kKeys);
    // All keys are created empty in one transaction before the random rounds.
    store_->begin();
    for (KeyRecord &r : records) {
        store_->newKey();
        store_->finishKey(r);
    }
    store_->commit();
    for (int round = 0; round < 40; ++round) {
        // Working copies: a rolled-back round drops them and keeps the committed records and
        // models.
        std::vector<KeyRecord> next = records;
        std::vector<Model> next_models = models;
        store_->begin();
        for (std::size_t k = 0; k < kKeys; ++k) {
            // About a third of the keys are left untouched in each round.
            if (rng() % 3 == 0) continue;
            Model &m = next_models[k];
            std::vector<int32_t> gone;
            for (const auto &[doc, positions] : m) {
                if (rng() % 5 == 0) gone.push_back(doc);
            }
            Model add;
            // Key k grows to about k * 40 documents; some documents are long.
            const int adds = static_cast<int>(rng() % (k * 4 + 2));
            for (int i = 0; i < adds; ++i) {
                const auto doc = static_cast<int32_t>(rng() % 3000);
                // m still holds documents deleted this round, so a document is never deleted and
                // re-added in the same round, and never inserted twice.
                if (m.contains(doc) || add.contains(doc)) continue;
                std::vector<uint32_t> positions;
                uint32_t pos = 1;
                // About one document in eleven gets up to 2999 positions, enough to span several
                // leaves and exercise continued documents.
                const auto n = static_cast<uint32_t>(rng() % 11 == 0 ? rng() % 3000 : rng() % 12);
                for (uint32_t j = 0; j < n; ++j) positions.push_back(pos += static_cast<uint32_t>(rng() % 300));
                add[doc] = positions;
            }
            for (int32_t doc : gone) m.erase(doc);
            m.insert(add.begin(), add.end());
            store_->takeKey(next[k]);
            store_->deleteDocuments(gone);
            store_->insert(streamOf(add));
            store_->finishKey(next[k]);
        }
        // Rounds 3, 10, 17, 24, 31 and 38 roll back; each fifth round (4, 9, ...) also reopens the
        // files and checks through a read-only store.
        if (round % 7 == 3) {
            store_->rollback();
        } else {
            store_->commit();
            records = next;
            models = next_models;
        }
        if (round % 5 == 4) reopen();
        check(records, models, rng, round % 5 == 4);
        if (::testing::Test::HasFatalFailure()) return;
    }
    std::set<uint8_t> kinds;
    for (const KeyRecord &r : records) kinds.insert(r.posting_flags);
    // Over the 40 rounds the keys must have reached both the small form and the tree form with a
    // branch root.
    EXPECT_TRUE(kinds.contains(1) && kinds.contains(8)) << "the keys took small and tree forms";
    reopen();
    check(records, models, rng, true);
}

}  // namespace
}  // namespace ndx
