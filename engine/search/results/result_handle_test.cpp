// In-memory results: the growth and spill rules while a search builds
// them, and every way of reading them through the exported calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "frame/test_support.h"
#include "ndx_search.h"
#include "search/results/result_handle.h"

namespace {

using ndx::ResultHandle;
using ndx::ResultHandleBuilder;
using ndx::testing::ScratchDir;

// Document d (from 1) has counts[d - 1] records at positions 1, 2, ...
std::unique_ptr<ResultHandle> buildResult(const char *outdir, int32_t memory, const std::vector<int32_t> &counts,
                                          bool ranked = false) {
    // Documents are added in order, docno d + 1 for counts[d]; with ranked, document d + 1 gets
    // the score d / 2 right after its records, so document 3 scores 1.0.
    ResultHandleBuilder b(outdir, memory);
    for (std::size_t d = 0; d < counts.size(); ++d) {
        std::vector<NDXOcc> recs(static_cast<std::size_t>(counts[d]));
        for (std::size_t i = 0; i < recs.size(); ++i) {
            recs[i].docno = static_cast<int32_t>(d + 1);
            recs[i].position = static_cast<int32_t>(i + 1);
            recs[i].length = 3;
            recs[i].quality = 100;
        }
        b.add(recs);
        if (ranked) b.addScore(static_cast<float>(d) / 2);
    }
    return b.finish();
}

// Lists every entry, not only work files, so the counts checked below hold only in a directory
// that holds nothing else.
std::vector<std::string> workFilesIn(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

class ResultHandleTest : public ::testing::Test {
protected:
    ResultHandleTest() : dir_(false) {}

    void open(ResultHandle *h) {
        // A failed ASSERT here returns from this helper only; the test goes on.
        NDXsearchIndex_OpenResult(h, nullptr, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    // One document by index (-1: the one at the record cursor).
    std::vector<NDXOcc> look(ResultHandle *h, int32_t doc, int32_t *cursor = nullptr, float *score = nullptr) {
        NDXOcc *occ = nullptr;
        int32_t n = 0;
        // The value is the document cursor; the records are copied out so a test can keep them
        // over later reads, and a null occ at the end becomes an empty vector.
        const int32_t c = NDXsearchIndex_LookResult_Doc(h, doc, &occ, &n, score, nullptr, &st_);
        if (cursor != nullptr) *cursor = c;
        return occ == nullptr ? std::vector<NDXOcc>{} : std::vector<NDXOcc>(occ, occ + n);
    }

    ScratchDir dir_;
    NDXStatus st_{};
};

TEST_F(ResultHandleTest, The257thRecordOf4096BytesGoesToAWorkFile) {
    // L = 4096 / 16 = 256 records, and below 65552 bytes the array starts with room for all 256,
    // so 256 single-record documents fill it exactly.
    const std::vector<int32_t> exactly(256, 1);
    std::unique_ptr<ResultHandle> fits = buildResult(dir_.path().c_str(), 4096, exactly);
    EXPECT_EQ(fits->inMemory(), 256);
    EXPECT_TRUE(fits->work_path.empty());
    EXPECT_TRUE(workFilesIn(dir_.path()).empty());

    const std::vector<int32_t> one_each(300, 1);
    ResultHandle *h = buildResult(dir_.path().c_str(), 0, one_each).release();  // 0 counts as 4096
    // The 257th document finds the room full and no doubling within L, so records 256..299 go to
    // the work file at offsets 0, 16, ..., 688.
    EXPECT_EQ(h->inMemory(), 256);
    EXPECT_EQ(h->total, 300);
    const std::vector<std::string> files = workFilesIn(dir_.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0], std::regex("![0-9a-z]{7}\\.ndx"))) << files[0];

    open(h);
    std::vector<NDXOcc> all(300);
    // Records 250..255 come from memory and 256..299 from the file; the value is the record
    // cursor, 250 + 50 = 300, and reaching the total gives 123 though all 50 were copied.
    EXPECT_EQ(NDXsearchIndex_GetResult(h, 250, 50, all.data(), nullptr, nullptr, &st_), 300);
    EXPECT_EQ(st_.retcode, 123);
    for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(all[static_cast<std::size_t>(i)].docno, 251 + i) << i;
    // One record per document: the document cursor is the index read.
    int32_t cursor = 0;
    EXPECT_EQ(look(h, 280, &cursor).at(0).docno, 281);
    EXPECT_EQ(cursor, 280);
    // -1 goes on from the document just read: index 281, docno 282.
    EXPECT_EQ(look(h, -1, &cursor).at(0).docno, 282);
    EXPECT_EQ(cursor, 281);
    NDXsearchIndex_CloseResult(h, nullptr, &st_);
    NDXsearchIndex_ReleaseResult(h, &st_);
    // retcode 0 shows the work file was deleted without error.
    EXPECT_EQ(st_.retcode, 0);
    EXPECT_TRUE(workFilesIn(dir_.path()).empty()) << "the work file goes with the handle";
}

TEST_F(ResultHandleTest, GrowthDoublesUpToTheLimitBeforeSpilling) {
    // 131072 bytes: L = 8192 records, the array starts at 4096 and may double once.
    const std::vector<int32_t> counts(8192 / 4, 4);
    // 2048 documents of 4 records end exactly at L, so nothing spills.
    EXPECT_TRUE(buildResult(dir_.path().c_str(), 131072, counts)->work_path.empty());
    std::vector<int32_t> more = counts;
    more.push_back(1);
    // Record 8193 cannot fit without passing L, so its document goes to the work file.
    EXPECT_EQ(buildResult(dir_.path().c_str(), 131072, more)->inMemory(), 8192);
    // Without an output directory nothing spills.
    EXPECT_EQ(buildResult(nullptr, 4096, more)->inMemory(), 8193);
}

TEST_F(ResultHandleTest, DocumentsReadByIndexAcrossBlocksMemoryAndFile) {
    std::vector<int32_t> counts;
    // Counts cycle 1..7: 11 cycles of 28 plus 1 + 2 + 3 make 314 records, more than the 256 that L
    // allows.
    for (int32_t d = 0; d < 80; ++d) counts.push_back(d % 7 + 1);
    ResultHandle *h = buildResult(dir_.path().c_str(), 4096, counts, true).release();
    ASSERT_FALSE(h->work_path.empty());
    ASSERT_LT(h->inMemory(), h->total);
    open(h);
    // Backwards, so that every read changes block or direction.
    for (int32_t d = 79; d >= 0; --d) {
        int32_t cursor = 0;
        float score = 0;
        // 80 documents make five blocks of 16; 255 records fit in memory, so in the block 64..79
        // index 64 is in memory and 65 onwards in the work file.
        const std::vector<NDXOcc> recs = look(h, d, &cursor, &score);
        ASSERT_EQ(st_.retcode, 0) << d;
        ASSERT_EQ(static_cast<int32_t>(recs.size()), d % 7 + 1) << d;
        for (std::size_t i = 0; i < recs.size(); ++i) {
            EXPECT_EQ(recs[i].docno, d + 1);
            EXPECT_EQ(recs[i].position, static_cast<int32_t>(i + 1));
        }
        // The value is the index after the one read, unlike the single-record case above.
        EXPECT_EQ(cursor, d + 1);
        EXPECT_EQ(score, static_cast<float>(d) / 2);
    }
    // Forwards with -1 from the start visits every document once.
    NDXOcc first;
    // Reading zero records at offset 0 copies nothing but puts the record cursor at the start, so
    // -1 begins with document 1.
    NDXsearchIndex_GetResult(h, 0, 0, &first, nullptr, nullptr, &st_);
    for (int32_t d = 0; d < 80; ++d) ASSERT_EQ(look(h, -1).at(0).docno, d + 1) << d;
    // After the 80th document, -1 returns no records and 123.
    EXPECT_TRUE(look(h, -1).empty());
    EXPECT_EQ(st_.retcode, 123);
    NDXsearchIndex_ReleaseResult(h, &st_);
}

TEST_F(ResultHandleTest, ReadingByPositionThenByDocumentContinues) {
    // Six records, all in memory: document 1 is records 0-1, document 2 records 2-4, document 3
    // record 5.
    ResultHandle *h = buildResult(nullptr, 0, {2, 3, 1}).release();
    open(h);
    NDXOcc occ[6];
    // Records 0..2: document 1 and the first record of document 2.
    EXPECT_EQ(NDXsearchIndex_GetResult(h, 0, 3, occ, nullptr, nullptr, &st_), 3);
    EXPECT_EQ(st_.retcode, 0);
    // A read by position leaves the document cursor at -1, so the next read by document with -1
    // follows the record cursor.
    EXPECT_EQ(h->doc_cursor, -1);
    int32_t cursor = 0;
    // The record cursor, 3, is inside document 2, and the whole document comes back from its first
    // record, 2.
    const std::vector<NDXOcc> doc2 = look(h, -1, &cursor);
    ASSERT_EQ(doc2.size(), 3u);
    EXPECT_EQ(doc2[0].docno, 2);
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(look(h, -1).at(0).docno, 3);
    // At the total: the total comes back, nothing is copied, 123.
    occ[0].docno = -5;
    EXPECT_EQ(NDXsearchIndex_GetResult(h, 6, 4, occ, nullptr, nullptr, &st_), 6);
    EXPECT_EQ(st_.retcode, 123);
    EXPECT_EQ(occ[0].docno, -5);
    // Past the total: 123 and the cursor stays.
    EXPECT_EQ(NDXsearchIndex_GetResult(h, 7, 1, occ, nullptr, nullptr, &st_), 6);
    EXPECT_EQ(st_.retcode, 123);
    NDXsearchIndex_ReleaseResult(h, &st_);
}

TEST_F(ResultHandleTest, CallsAreCheckedInOrder) {
    ResultHandle *h = buildResult(nullptr, 0, {2, 1}).release();
    ResultHandle *none = nullptr;
    NDXOcc occ[2];
    NDXOcc *p = nullptr;
    int32_t n = 0;
    int dummy = 0;
    struct Case {
        const char *what;
        std::function<int32_t()> call;  // returns the call's value, 0 for void calls
        int32_t value;
        int32_t retcode;
        int32_t errcode;
    };
    // The cases share one handle and run in order: both reads fail as not opened, open twice fails
    // once it is open, and after close it opens again.
    const Case cases[] = {
        {"get before open", [&] { return NDXsearchIndex_GetResult(h, 0, 1, occ, nullptr, nullptr, &st_); }, -1, 126,
         148},
        {"look before open", [&] { return NDXsearchIndex_LookResult_Doc(h, 0, &p, &n, nullptr, nullptr, &st_); }, -1,
         126, 151},
        {"open reserved", [&] { NDXsearchIndex_OpenResult(h, &dummy, &st_); return 0; }, 0, 115, 1639},
        {"open null", [&] { NDXsearchIndex_OpenResult(none, nullptr, &st_); return 0; }, 0, 1, 141},
        {"open", [&] { NDXsearchIndex_OpenResult(h, nullptr, &st_); return 0; }, 0, 0, 0},
        {"open twice", [&] { NDXsearchIndex_OpenResult(h, nullptr, &st_); return 0; }, 0, 125, 142},
        {"get reserved", [&] { return NDXsearchIndex_GetResult(h, 0, 1, occ, nullptr, &dummy, &st_); }, -1, 115, 1640},
        {"get null", [&] { return NDXsearchIndex_GetResult(none, 0, 1, occ, nullptr, nullptr, &st_); }, -1, 1, 147},
        {"get offset", [&] { return NDXsearchIndex_GetResult(h, -2, 1, occ, nullptr, nullptr, &st_); }, -1, 2, 155},
        {"look reserved", [&] { return NDXsearchIndex_LookResult_Doc(h, 0, &p, &n, nullptr, &dummy, &st_); }, -1, 115,
         1642},
        {"look null", [&] { return NDXsearchIndex_LookResult_Doc(none, 0, &p, &n, nullptr, nullptr, &st_); }, -1, 1,
         150},
        {"look no out", [&] { return NDXsearchIndex_LookResult_Doc(h, 0, &p, nullptr, nullptr, nullptr, &st_); }, -1,
         2, 156},
        {"look offset", [&] { return NDXsearchIndex_LookResult_Doc(h, -2, &p, &n, nullptr, nullptr, &st_); }, -1, 2,
         157},
        {"look past", [&] { return NDXsearchIndex_LookResult_Doc(h, 2, &p, &n, nullptr, nullptr, &st_); }, 0, 123, 0},
        {"close reserved", [&] { NDXsearchIndex_CloseResult(h, &dummy, &st_); return 0; }, 0, 115, 1643},
        {"close null", [&] { NDXsearchIndex_CloseResult(none, nullptr, &st_); return 0; }, 0, 1, 145},
        {"close", [&] { NDXsearchIndex_CloseResult(h, nullptr, &st_); return 0; }, 0, 0, 0},
        {"open again", [&] { NDXsearchIndex_OpenResult(h, nullptr, &st_); return 0; }, 0, 0, 0},
        {"release null", [&] { NDXsearchIndex_ReleaseResult(none, &st_); return 0; }, 0, 0, 0},
    };
    // st_ is not reset between cases, so the expected 0, 0 after a failure shows that a successful
    // call clears both codes.
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(), c.value) << c.what;
        EXPECT_EQ(st_.retcode, c.retcode) << c.what;
        EXPECT_EQ(st_.errcode, c.errcode) << c.what;
    }
    NDXsearchIndex_ReleaseResult(h, &st_);
}

TEST_F(ResultHandleTest, AnEmptyResultOpensAndEveryReadEnds) {
    // No records at all, so nothing spills and release below has no work file to delete.
    ResultHandle *h = buildResult(dir_.path().c_str(), 4096, {}).release();
    NDXOcc occ[1];
    NDXOcc *p = nullptr;
    // n starts at 7 so the checks show that each read writes 0.
    int32_t n = 7;
    // Reading before opening is allowed when there is nothing to read.
    EXPECT_EQ(NDXsearchIndex_GetResult(h, 0, 1, occ, nullptr, nullptr, &st_), 0);
    EXPECT_EQ(st_.retcode, 123);
    open(h);
    // An offset of -1 is accepted here, unlike -2 in the checks above.
    EXPECT_EQ(NDXsearchIndex_GetResult(h, -1, 1, occ, nullptr, nullptr, &st_), 0);
    EXPECT_EQ(st_.retcode, 123);
    // The value is the document cursor: -1 after a read by position, the
    // document count once a read by document met the end.
    const struct {
        int32_t doc;
        int32_t cursor;
    } reads[] = {{0, -1}, {-1, 0}, {0, 0}};
    for (const auto [doc, cursor] : reads) {
        EXPECT_EQ(NDXsearchIndex_LookResult_Doc(h, doc, &p, &n, nullptr, nullptr, &st_), cursor) << doc;
        EXPECT_EQ(st_.retcode, 123) << doc;
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(n, 0);
    }
    NDXsearchIndex_ReleaseResult(h, &st_);
    EXPECT_EQ(st_.retcode, 0);
}

TEST_F(ResultHandleTest, AWorkFileThatCannotBeDeletedIsReported) {
    // 257 single-record documents put one record into a work file.
    ResultHandle *h = buildResult(dir_.path().c_str(), 4096, std::vector<int32_t>(257, 1)).release();
    const std::string path = h->work_path;
    // Removing the file from outside makes the deletion at release fail, reported as 8 with
    // errcode 146 and the path.
    std::filesystem::remove_all(path);
    NDXsearchIndex_ReleaseResult(h, &st_);
    EXPECT_EQ(st_.retcode, 8);
    EXPECT_EQ(st_.errcode, 146);
    EXPECT_STREQ(st_.errfname1, path.c_str());
}

class SpillSearchTest : public ndx::testing::BuildApiTest {};

TEST_F(SpillSearchTest, ASearchSpillsItsResultIntoTheOutputDirectory) {
    std::vector<ndx::testing::Doc> docs;
    for (int32_t d = 1; d <= 300; ++d) docs.push_back({d, "owl"});
    const NDXCreateParm p = ndx::testing::createParm();
    build('N', docs, &p);
    NDXSearchCond c{};
    c.codepage = 1;
    c.cond_type = NDX_COND_QUERY;
    c.query = "owl";
    NDXResult r{};
    r.res_type = NDX_RESULT_HANDLE;
    r.res_dataform = 1;
    // L = 256 and each of the 300 documents holds the word once, so 44 records spill into the
    // directory given as outdir.
    r.res_handle_memory = 4096;
    const std::string spill = dir_.file("spill");
    std::filesystem::create_directories(spill);
    // The fourth argument is the output directory that receives the work file.
    NDXsearchIndex(nullptr, "ix", out_.c_str(), spill.c_str(), c, nullptr, nullptr, nullptr, &r, &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    const auto *h = static_cast<const ResultHandle *>(r.res_handle);
    EXPECT_EQ(h->inMemory(), 256);
    EXPECT_EQ(h->total, 300);
    EXPECT_EQ(workFilesIn(spill).size(), 1u);
    // The spilled result still serves as a scope, documents in the file too.
    c.scope = &r;
    NDXResult narrowed{};
    narrowed.res_type = NDX_RESULT_COUNT;
    // The narrowing search has no output directory; the scope's documents 257..300 come from its
    // work file, and all 300 remain.
    NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, c, nullptr, nullptr, nullptr, &narrowed, &st_);
    EXPECT_EQ(narrowed.result_docnum, 300);
    // Releasing the scope's handle deletes its work file.
    NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
    EXPECT_TRUE(workFilesIn(spill).empty());
}

}  // namespace
