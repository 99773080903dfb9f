// The online build strategy: over a supplementary half with word keys it
// writes the work pair and merges it with that half in Last; the index it
// commits reads back exactly as a batch build's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "indexing/build_api_fixture.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::Doc;

// Documents first..last of distinct words and a sentence end each, so that
// a small pool flushes several times during a build.
std::vector<Doc> documents(int32_t first, int32_t last) {
    std::vector<Doc> docs;
    for (int32_t d = first; d <= last; ++d) {
        std::string text;
        for (int w = 0; w < 20; ++w) text += ndx::testing::letterWord(d * 100 + w) + " common. ";
        docs.push_back({d, text});
    }
    return docs;
}

class OnlineBuildTest : public BuildApiTest {
protected:
    OnlineBuildTest() {
        sys_.poolsize = 8192;
        sys_.displaylog = 'D';
    }

    // The third build: documents 70 to 79 through a small pool, document 15
    // deleted on the way. Returns the work directory's entries after Last
    // and the progress output.
    std::vector<std::string> extend(char batchonline, std::string *progress = nullptr) {
        batchonline_ = batchonline;
        ::testing::internal::CaptureStdout();
        void *h = init('A', nullptr, &sys_);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        const int32_t gone = 15;
        NDXdeleteDocs(h, 1, &gone, 0, &st_);
        for (const Doc &d : documents(70, 79)) addDoc(h, d);
        NDXcreateIndexLast(h, &st_);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        const std::vector<std::string> after_last = entries(work_);
        NDXcreateIndexTerm(h, 'G', &st_);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (progress != nullptr) *progress = out;
        EXPECT_EQ(entries(work_), std::vector<std::string>{}) << "work files left after the commit";
        return after_last;
    }

    // Everything a reader sees of one pair: header (without its write time)
    // and every key with its postings.
    struct PairImage {
        ndx::KeyFileHeader header;
        std::vector<std::pair<ndx::testing::StoredKey, ndx::testing::StoredPostings>> keys;
    };
    static PairImage image(ndx::OpenPair &pair) {
        PairImage i{pair.header, ndx::testing::readPair(pair)};
        i.header.write_time = 0;
        return i;
    }
    std::vector<PairImage> indexImage() {
        ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
        std::vector<PairImage> images;
        for (ndx::OpenHalf *h : {&reader.mainHalf(), reader.supplementaryHalf()}) {
            if (h == nullptr) continue;
            images.push_back(image(h->primary));
            if (h->xindex) images.push_back(image(*h->xindex));
        }
        return images;
    }

    NDXSysParm sys_{};
};

bool hasWorkPair(const std::vector<std::string> &work_entries) {
    auto has = [&](const char *name) {
        return std::find(work_entries.begin(), work_entries.end(), name) != work_entries.end();
    };
    return has("ix.KKK") && has("ix.PPP");
}

// Section counts of the merges before the X-index build, in order.
std::vector<int> primaryMerges(const std::string &progress) {
    const std::string primary = progress.substr(0, progress.find(" X_start..."));
    const std::regex merge(" Level 1 Merge start +([0-9]+) sections");
    std::vector<int> counts;
    for (auto it = std::sregex_iterator(primary.begin(), primary.end(), merge); it != std::sregex_iterator(); ++it) {
        counts.push_back(std::stoi((*it)[1]));
    }
    return counts;
}

int flushes(const std::string &progress) {
    int n = 0;
    for (std::size_t at = progress.find("Flush <DOC"); at != std::string::npos; at = progress.find("Flush <DOC", at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(OnlineBuildTest, WorkPairIsWrittenOnlyOverASupplementaryHalfWithWordKeys) {
    struct Case {
        const char *name;
        char batchonline;
        bool supplementary_half;
        bool work_pair;
    };
    for (const Case &c : {Case{"batch over both halves", 'B', true, false},
                          Case{"online over both halves", 'O', true, true},
                          Case{"online over a main half alone", 'O', false, false}}) {
        SCOPED_TRACE(c.name);
        batchonline_ = 'B';
        build('N', documents(1, 9));
        if (c.supplementary_half) build('A', documents(10, 19));
        EXPECT_EQ(hasWorkPair(extend(c.batchonline)), c.work_pair);
        const auto supp = half(false);
        const ndx::testing::StoredKey first_word = ndx::testing::word(ndx::testing::letterWord(7000));
        ASSERT_TRUE(supp.count(first_word));
        EXPECT_EQ(supp.at(first_word), (ndx::testing::DocPositions{{70, {1}}}));
    }
}

TEST_F(OnlineBuildTest, OnlineMergesTheBuildIntoOneSectionBeforeTheHalfAndReadsBackAsBatch) {
    build('N', documents(1, 9));
    build('A', documents(10, 19));
    const std::string batch_out = out_;
    const std::string online_out = out_ + "-online";
    std::filesystem::copy(batch_out, online_out, std::filesystem::copy_options::recursive);

    std::string batch_progress;
    extend('B', &batch_progress);
    const std::vector<PairImage> batch = indexImage();
    out_ = online_out;
    std::string online_progress;
    extend('O', &online_progress);
    const std::vector<PairImage> online = indexImage();

    const int f = flushes(batch_progress);
    ASSERT_GE(f, 2) << batch_progress;
    EXPECT_EQ(flushes(online_progress), f);
    // Batch: the supplementary half joins the build's sections in one merge.
    EXPECT_EQ(primaryMerges(batch_progress), (std::vector<int>{f + 1})) << batch_progress;
    // Online: the build's sections become one, then two inputs are merged.
    EXPECT_EQ(primaryMerges(online_progress), (std::vector<int>{f, 2})) << online_progress;

    ASSERT_EQ(online.size(), batch.size());
    ASSERT_EQ(batch.size(), 4u) << "main and supplementary half, each with its X-index";
    for (std::size_t i = 0; i < batch.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(&online[i].header, &batch[i].header, sizeof(ndx::KeyFileHeader)), 0);
        EXPECT_EQ(online[i].keys, batch[i].keys);
    }
    // Document 15 is gone from the supplementary half, the new ones are in.
    out_ = online_out;
    std::vector<int32_t> documents_left;
    const auto supp = half(false);
    for (const auto &[docno, positions] : supp.at(ndx::testing::slot('&'))) documents_left.push_back(docno);
    std::vector<int32_t> expected;
    for (int32_t d : {10, 11, 12, 13, 14, 16, 17, 18, 19}) expected.push_back(d);
    for (int32_t d = 70; d <= 79; ++d) expected.push_back(d);
    EXPECT_EQ(documents_left, expected);
}

}  // namespace
