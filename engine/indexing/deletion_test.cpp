/*
 * Tests the deletion calls end to end on a fixture that builds small indexes. Committed numbers
 * appear in both halves' lists, and cancelled ones leave the directory listing as it was. Empty
 * deletions write nothing, and bad parameters give fixed codes. Deletions entered into a build
 * drop documents from the supplementary half that the build rewrites.
 */
#include <gtest/gtest.h>

#include "indexing/build_api_fixture.h"
#include "storage/index_reader.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::DocPositions;
using ndx::testing::slot;
using ndx::testing::word;

class DeletionTest : public BuildApiTest {
protected:
    // An empty vector gives count 0, which the deletion accepts whatever the data pointer holds.
    void *deleteDocs(std::vector<int32_t> docs) {
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), docs.data(), static_cast<int32_t>(docs.size()), nullptr,
                     &st_);
        return h;
    }
    std::vector<int32_t> mainList() {
        // A fresh reader on each call reads only what has been committed.
        ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
        return reader.mainHalf().deleted.numbers();
    }
    std::vector<int32_t> suppList() {
        ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
        // A missing supplementary half reads as an empty list.
        return reader.supplementaryHalf() ? reader.supplementaryHalf()->deleted.numbers() : std::vector<int32_t>{};
    }
};

TEST_F(DeletionTest, CommittedDeletionsEnterBothHalvesListsAndCancelledOnesNothing) {
    build('N', {{1, "a"}, {2, "b"}});
    build('A', {{3, "c"}});
    // The duplicate 2 is kept: after the commit both lists hold {2, 2, 3}, sorted.
    void *h = deleteDocs({2, 3, 2});
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    // Not visible before the commit.
    EXPECT_EQ(mainList(), std::vector<int32_t>{});
    NDXdeleteDocFinish(h, 'G', &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    EXPECT_EQ(mainList(), (std::vector<int32_t>{2, 2, 3}));
    EXPECT_EQ(suppList(), (std::vector<int32_t>{2, 2, 3}));

    // The directory listing before the cancelled deletion, which the cancel must leave unchanged.
    const std::vector<std::string> files = entries(out_);
    h = deleteDocs({1});
    ASSERT_EQ(st_.retcode, 0);
    NDXdeleteDocFinish(h, 'C', &st_);
    EXPECT_EQ(st_.retcode, 0);
    EXPECT_EQ(mainList(), (std::vector<int32_t>{2, 2, 3}));
    EXPECT_EQ(entries(out_), files);
}

TEST_F(DeletionTest, WithoutASupplementaryHalfOnlyTheMainListIsWritten) {
    build('N', {{1, "a"}, {2, "b"}});
    void *h = deleteDocs({1});
    ASSERT_EQ(st_.retcode, 0);
    NDXdeleteDocFinish(h, 'G', &st_);
    ASSERT_EQ(st_.retcode, 0);
    // A single 'N' build leaves no supplementary half, so no Supp.DEL appears.
    EXPECT_TRUE(std::filesystem::exists(out_ + "/ix/Fulldel/Main.DEL"));
    EXPECT_FALSE(std::filesystem::exists(out_ + "/ix/Fulldel/Supp.DEL"));
}

TEST_F(DeletionTest, NoNumbersWriteNothingAndKeepTheCurrentLists) {
    build('N', {{1, "a"}, {2, "b"}});
    void *h = deleteDocs({2});
    NDXdeleteDocFinish(h, 'G', &st_);
    h = deleteDocs({});
    ASSERT_EQ(st_.retcode, 0);
    // No ".new" deletion directory is made when there are no numbers.
    EXPECT_FALSE(std::filesystem::exists(out_ + "/ix/Fulldel.new"));
    NDXdeleteDocFinish(h, 'G', &st_);
    EXPECT_EQ(st_.retcode, 0);
    EXPECT_EQ(mainList(), (std::vector<int32_t>{2}));
}

TEST_F(DeletionTest, DeleteDocsChecksItsParameters) {
    build('N', {{1, "a"}});
    void *h = deleteDocs({});
    const int32_t one = 1;
    // A nonzero last argument here, and a null handle below, both give errcode 1815.
    NDXdeleteDocs(h, 1, &one, 5, &st_);
    EXPECT_EQ(st_.retcode, 2);
    EXPECT_EQ(st_.errcode, 1815);
    NDXdeleteDocs(nullptr, 1, &one, 0, &st_);
    EXPECT_EQ(st_.errcode, 1815);
    NDXdeleteDocs(h, 1, nullptr, 0, &st_);
    // Null numbers with a nonzero count give errcode 3403.
    EXPECT_EQ(st_.errcode, 3403);
    NDXdeleteDocFinish(h, 'G', &st_);
    // None of the rejected calls entered a number, so the commit leaves the list empty.
    EXPECT_EQ(mainList(), std::vector<int32_t>{});
    // Finishing a null handle gives retcode 1 and errcode 1818.
    NDXdeleteDocFinish(nullptr, 'G', &st_);
    EXPECT_EQ(st_.retcode, 1);
    EXPECT_EQ(st_.errcode, 1818);
    void *none = nullptr;
    // An empty index name is rejected and the handle stays null.
    NDXdeleteDoc(&none, "", out_.c_str(), work_.c_str(), nullptr, 0, nullptr, &st_);
    EXPECT_EQ(st_.retcode, 29);
    EXPECT_EQ(st_.errcode, 1095);
    EXPECT_EQ(none, nullptr);
}

// Deletions entered into a build that rewrites the supplementary half drop
// the documents from it; the main half's list hides them there.
TEST_F(DeletionTest, DeletionsDuringABuildLeaveTheRewrittenHalf) {
    build('N', {{1, "a"}, {2, "b"}});
    build('A', {{3, "c"}, {4, "d"}});
    void *h = init('A');
    ASSERT_EQ(st_.retcode, 0);
    const int32_t gone[] = {3, 1};
    // The deletions go into the open build handle before its documents are added.
    NDXdeleteDocs(h, 2, gone, 0, &st_);
    ASSERT_EQ(st_.retcode, 0);
    addDoc(h, {5, "e"});
    NDXcreateIndexLast(h, &st_);
    NDXcreateIndexTerm(h, 'G', &st_);
    ASSERT_EQ(st_.retcode, 0);
    const auto supp = half(false);
    // Document 3 is gone from the rewritten supplementary half, and the new document 5 follows
    // document 4; each sits at position 1.
    EXPECT_EQ(supp.at(slot('&')), (DocPositions{{4, {1}}, {5, {1}}}));
    // Document 1 lies in the main half, so the main list's entry hides it. The supplementary list
    // is empty because the build rewrote that half.
    EXPECT_EQ(mainList(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(suppList(), std::vector<int32_t>{});
}

}  // namespace
