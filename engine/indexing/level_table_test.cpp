#include "indexing/level_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include "indexing/build_params.h"
#include "indexing/build_test_support.h"
#include "indexing/postings_pool.h"
#include "frame/test_support.h"
#include "storage/index_files.h"
#include "storage/index_reader.h"

namespace {

using ndx::FileSet;
using ndx::LevelTable;
using ndx::PostingsPool;
using ndx::testing::DocPositions;
using ndx::testing::StoredKey;

// Registrations go to a pool flushed into a level table and, in parallel,
// to a model of the keys the index must hold afterwards.
class LevelFixture : public ::testing::Test {
protected:
    LevelFixture()
        : work_(ndx::makeFileSet("ix", dir_.path(), ndx::kFirstLevelPair, ndx::kPrimaryPair, ndx::kTextPart)),
          target_(ndx::makeFileSet("ix", dir_.path(), ndx::kMainHalf, ndx::kPrimaryPair, ndx::kTextPart)),
          header_(ndx::sectionHeaderTemplate(ndx::CreateAttributes{}, 1, 'D')) {
        table_.emplace(work_, header_, log_);
    }

    void makePool(int32_t records, int32_t growth_records = 0) {
        pool_ = std::make_unique<PostingsPool>(24 * records, 24 * growth_records, ndx::PoolLayout{},
                                               [this](std::span<const ndx::PoolRecord> r) { table_->flush(r); });
    }

    void add(uint8_t kind, std::vector<uint8_t> key, int32_t chars, int32_t doc, int32_t pos) {
        pool_->add(kind, key, chars, doc, pos);
        StoredKey k{'S', {kind}};
        if (kind == ')' && chars > 0) k = {'V', key};
        if (kind == ')' && chars == 0) k = {'F', stripped(key)};
        if (kind == '*') k = {'D', stripped(key)};
        DocPositions &docs = model_[k];
        if (docs.empty() || docs.back().first != doc) docs.push_back({doc, {}});
        std::vector<uint32_t> &p = docs.back().second;
        const bool repeated_gram = k.kind == 'F' && !p.empty() && p.back() == static_cast<uint32_t>(pos);
        if (!repeated_gram) p.push_back(static_cast<uint32_t>(pos));
    }

    static std::vector<uint8_t> stripped(std::vector<uint8_t> key) {
        while (key.size() >= 2 && key[key.size() - 1] == 0 && key[key.size() - 2] == 0) key.resize(key.size() - 2);
        return key;
    }

    ndx::Section finish(const std::optional<ndx::Section> &base = std::nullopt) {
        pool_->flushAll();
        return table_->finalMerge(target_, base);
    }

    // The primary pair of the target (these halves have no X-index).
    ndx::OpenPair openTarget() { return ndx::openPair(target_); }
    std::map<StoredKey, DocPositions> readBack() {
        ndx::OpenPair pair = openTarget();
        return ndx::testing::positionsOf(pair);
    }

    ndx::testing::ScratchDir dir_;
    FileSet work_;
    FileSet target_;
    ndx::KeyFileHeader header_;
    ndx::BuildLog log_;
    std::optional<LevelTable> table_;
    std::unique_ptr<PostingsPool> pool_;
    std::map<StoredKey, DocPositions> model_;

    void addRandomDocumentsAndReadBack();
};

// Random grams, words (long ones with continuation records), field
// boundaries and separators through a small pool: many flushes, a cascade
// into level 1, and a final merge that must give back every registration.
TEST_F(LevelFixture, EveryRegistrationReadsBackAfterFlushesAndMerges) { addRandomDocumentsAndReadBack(); }

// Merges read their inputs through buffers sized from the memory they may
// use; from the minimum (18 key records, 512 bytes of postings) to large
// shares the merged index is the same.
class MergeMemoryTest : public LevelFixture, public ::testing::WithParamInterface<int64_t> {
protected:
    MergeMemoryTest() { table_.emplace(work_, header_, log_, GetParam()); }
};

TEST_P(MergeMemoryTest, EveryRegistrationReadsBack) { addRandomDocumentsAndReadBack(); }

INSTANTIATE_TEST_SUITE_P(Shares, MergeMemoryTest, ::testing::Values(0, 61 * 1024, 61 * 1024 + 1, 1 << 20, 8 << 20));

TEST(ReadShare, MemoryIsSharedByTheInputsAndTheOutput) {
    struct Case {
        int64_t memory;
        std::size_t inputs;
        std::size_t key_records;
        std::size_t posting_bytes;
    };
    for (const Case &c : {Case{0, 2, 18, 512}, Case{3072, 2, 18, 512}, Case{3073, 2, 18, 512},
                          Case{30720, 2, 182, 5120}, Case{1 << 20, 59, 312, 8738}}) {
        SCOPED_TRACE(c.memory);
        const ndx::ReadShare share = ndx::readShare(c.memory, c.inputs);
        EXPECT_EQ(share.key_records, c.key_records);
        EXPECT_EQ(share.posting_bytes, c.posting_bytes);
    }
}

// A new section is appended where the level's key file ends; files that
// no longer end there fail the seek to the section's start.
TEST_F(LevelFixture, AppendingToAShortenedLevelFileIsASeekError) {
    makePool(1000);
    add(')', {0x41, 0x02, 0x42, 0x02}, 0, 1, 1);
    pool_->flushAll();
    const std::string key_file = ndx::buildPath(work_, ndx::selector::kKeyFile);
    std::filesystem::resize_file(std::filesystem::path(key_file) / "0000", 100);
    add(')', {0x41, 0x02, 0x42, 0x02}, 0, 2, 1);
    const NDXStatus st = ndx::testing::statusOf([&] { pool_->flushAll(); });
    EXPECT_EQ(st.retcode, 6);
    EXPECT_EQ(st.errcode, 2298);
}

void LevelFixture::addRandomDocumentsAndReadBack() {
    makePool(300);
    std::mt19937 rng(7);
    const auto pick = [&](int n) { return static_cast<uint8_t>(0x41 + rng() % n); };
    for (int32_t doc = 0; doc < 400; ++doc) {
        int32_t pos = 1;
        for (int n = 0; n < 60; ++n, ++pos) {
            switch (rng() % 5) {
                case 0: add(static_cast<uint8_t>(rng() % 33), {}, 0, doc, pos); break;
                case 1: add('*', {0, 0x0E, pick(4), 0x0E}, 0, doc, pos); break;
                case 2: add(')', {pick(5), 0x02, pick(5), 0x02}, 0, doc, pos); break;
                case 3: add(')', {pick(5), 0x02, 0, 0}, 0, doc, pos); break;
                default: {
                    const int chars = 1 + static_cast<int>(rng() % 30);
                    std::vector<uint8_t> word;
                    for (int c = 0; c < chars; ++c) word.insert(word.end(), {pick(2), 0x02});
                    add(')', word, chars, doc, pos);
                }
            }
            if (rng() % 10 == 0) add(')', {pick(5), 0x02, pick(5), 0x02}, 0, doc, pos);  // a second key here
        }
        add('&', {}, 0, doc, pos);
    }
    const ndx::Section result = finish();
    EXPECT_GT(table_->levelCount(), 0u);
    const std::map<StoredKey, DocPositions> got = readBack();
    ASSERT_EQ(got.size(), model_.size());
    for (const auto &[key, docs] : model_) {
        const auto it = got.find(key);
        ASSERT_NE(it, got.end()) << key;
        ASSERT_EQ(it->second, docs) << key;
    }
    EXPECT_EQ(result.header.doc_count, 400);
    EXPECT_EQ(result.header.highest_docno, 399);
}

TEST_F(LevelFixture, SixtyOneFlushesLeaveOneSectionInLevelOneAndOneInLevelZero) {
    makePool(1000);
    for (int32_t doc = 0; doc < 61; ++doc) {
        add(')', {0x41, 0x02, 0x42, 0x02}, 0, doc, 1);
        add('&', {}, 0, doc, 2);
        pool_->flushAll();
    }
    ASSERT_EQ(table_->levelCount(), 2u);
    EXPECT_EQ(table_->sectionCount(0), 1u);
    EXPECT_EQ(table_->sectionCount(1), 1u);
    finish();
    EXPECT_EQ(readBack(), model_);
    // The level work files are gone once everything is in the target.
    EXPECT_FALSE(ndx::pathExists(dir_.file("ix.K00")));
    EXPECT_FALSE(ndx::pathExists(dir_.file("ix.K01")));
    EXPECT_FALSE(ndx::pathExists(dir_.file("ix.P01")));
}

// One document larger than the pool is flushed in pieces; after the merge
// its positions form one chunk that continues across the pieces.
TEST_F(LevelFixture, ADocumentFlushedInPiecesKeepsContinuousPositions) {
    makePool(100);
    for (int32_t pos = 1; pos <= 1000; ++pos) add(')', {0x41, 0x02, 0x42, 0x02}, 0, 5, pos);
    add('&', {}, 0, 5, 1001);
    finish();
    const auto got = readBack();
    const DocPositions &docs = got.at(StoredKey{'F', {0x41, 0x02, 0x42, 0x02}});
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].second.size(), 1000u);
    EXPECT_EQ(docs[0].second.front(), 1u);
    EXPECT_EQ(docs[0].second.back(), 1000u);
    EXPECT_EQ(got, model_);
}

// A single section is moved, not rewritten: the document table and the
// document count come from the flush itself.
TEST_F(LevelFixture, OneSectionIsMovedToTheTargetWithItsDocumentTable) {
    makePool(1000);
    add(')', {0x41, 0x02, 0x42, 0x02}, 0, 3, 1);
    add('&', {}, 0, 3, 7);
    add(')', {0x41, 0x02, 0x42, 0x02}, 0, 9, 2);
    add('&', {}, 0, 9, 4);
    finish();
    EXPECT_FALSE(ndx::pathExists(dir_.file("ix.K00")));
    ndx::OpenPair pair = openTarget();
    pair.keys.checkSize(pair.header);
    EXPECT_EQ(pair.header.doc_count, 2);
    const std::vector<ndx::DocTableEntry> table = pair.keys.readDocumentTable(pair.header);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].docno, 3);
    EXPECT_EQ(table[0].values[1], 7);
    EXPECT_EQ(table[1].docno, 9);
    EXPECT_EQ(table[1].values[1], 4);
}

TEST_F(LevelFixture, GramRepeatedAtOnePositionKeepsOneEntryAndWordsKeepBoth) {
    makePool(1000);
    add(')', {0x41, 0x02, 0x42, 0x02}, 0, 1, 4);
    add(')', {0x41, 0x02, 0x42, 0x02}, 0, 1, 4);
    add(')', {0x43, 0x02}, 1, 1, 4);
    add(')', {0x43, 0x02}, 1, 1, 4);
    finish();
    const auto got = readBack();
    EXPECT_EQ(got.at(StoredKey{'F', {0x41, 0x02, 0x42, 0x02}}), (DocPositions{{1, {4}}}));
    EXPECT_EQ(got.at(StoredKey{'V', {0x43, 0x02}}), (DocPositions{{1, {4, 4}}}));
}

TEST_F(LevelFixture, StopWordKeysHaveNoPostingData) {
    makePool(1000);
    pool_->add('+', std::vector<uint8_t>{0x54, 0x02, 0x48, 0x02, 0x45, 0x02}, 3, 0, 1);
    add('&', {}, 0, 1, 3);
    finish();
    ndx::OpenPair pair = openTarget();
    const auto keys = ndx::testing::readPair(pair);
    ASSERT_EQ(keys.size(), 2u);  // the end-of-document slot and the stop word
    EXPECT_EQ(keys[1].first.kind, 'V');
    EXPECT_TRUE(keys[1].second.no_postings);
    EXPECT_EQ(keys[1].second.last_docno, 0);
    EXPECT_TRUE(keys[1].second.docs.empty());
}

// A base half with a deletion list goes in front of the new sections: its
// deleted documents disappear, and a key left without postings stays as a
// key without posting data.
TEST_F(LevelFixture, BaseHalfLosesItsDeletedDocumentsInTheFinalMerge) {
    makePool(1000);
    add(')', {0x41, 0x02, 0x42, 0x02}, 0, 1, 1);
    add(')', {0x43, 0x02, 0x44, 0x02}, 0, 2, 1);
    add(')', {0x41, 0x02, 0x42, 0x02}, 0, 3, 1);
    ndx::Section base = finish();

    // Move the first build aside as the base half, then build documents 4 and 5.
    FileSet base_fs = ndx::makeFileSet("ix", dir_.path(), ndx::kSuppHalf, ndx::kPrimaryPair, ndx::kTextPart);
    ndx::createIndexDirectories(base_fs);
    ndx::moveFile(ndx::buildPath(target_, ndx::selector::kKeyFile), ndx::buildPath(base_fs, ndx::selector::kKeyFile));
    ndx::moveFile(ndx::buildPath(target_, ndx::selector::kPostingFile),
                  ndx::buildPath(base_fs, ndx::selector::kPostingFile));
    base.fs = base_fs;
    auto deleted = std::make_shared<ndx::DeletionList>();
    deleted->add(std::vector<int32_t>{2, 3});
    base.deleted = deleted;

    add(')', {0x41, 0x02, 0x42, 0x02}, 0, 4, 2);
    add(')', {0x45, 0x02, 0x46, 0x02}, 0, 5, 3);
    finish(base);
    ndx::OpenPair pair = openTarget();
    std::map<StoredKey, ndx::testing::StoredPostings> got;
    for (auto &[k, p] : ndx::testing::readPair(pair)) got[k] = p;
    EXPECT_EQ(got[(StoredKey{'F', {0x41, 0x02, 0x42, 0x02}})].docs, (DocPositions{{1, {1}}, {4, {2}}}));
    const ndx::testing::StoredPostings &emptied = got[(StoredKey{'F', {0x43, 0x02, 0x44, 0x02}})];
    EXPECT_TRUE(emptied.no_postings);
    EXPECT_EQ(emptied.last_docno, -1);
    EXPECT_EQ(got[(StoredKey{'F', {0x45, 0x02, 0x46, 0x02}})].docs, (DocPositions{{5, {3}}}));
}

}  // namespace
