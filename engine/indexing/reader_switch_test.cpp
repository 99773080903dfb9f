// Searches running while a writer adds and deletes documents see the index
// before or after each commit, never a mixture: every count is one of the
// two the commit can leave, and no search fails.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "indexing/commit_test_support.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::countQuery;
using ndx::testing::SearchCount;

class ReaderSwitchTest : public BuildApiTest {
protected:
    ReaderSwitchTest() { quiet_.displaylog = 'N'; }

    NDXStatus addOne(int32_t docno) {
        NDXStatus st{};
        void *h = nullptr;
        int32_t maxdoc = 0;
        NDXcreateIndexInit(&h, "ix", out_.c_str(), work_.c_str(), 'A', 'B', nullptr, &quiet_, &maxdoc, &st);
        if (st.retcode != 0) return st;
        const std::string text = "common " + ndx::testing::letterWord(docno);
        int32_t start = 0;
        NDXcreateIndexOneDoc(h, text.data(), static_cast<int32_t>(text.size()), docno, &start, nullptr, &st);
        if (st.retcode == 0) NDXcreateIndexLast(h, &st);
        if (st.retcode == 0) NDXcreateIndexTerm(h, 'G', &st);
        return st;
    }

    NDXStatus deleteOne(int32_t docno) {
        NDXStatus st{};
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), &docno, 1, nullptr, &st);
        if (st.retcode == 0) NDXdeleteDocFinish(h, 'G', &st);
        return st;
    }

    NDXSysParm quiet_{};
};

TEST_F(ReaderSwitchTest, SearchesBesideAddsAndDeletionsSeeWholeVersions) {
    constexpr int32_t kBase = 20;
    constexpr int32_t kCycles = 30;
    std::vector<ndx::testing::Doc> docs;
    for (int32_t d = 0; d < kBase; ++d) docs.push_back({d, "common"});
    build('N', docs, nullptr, &quiet_);

    std::atomic<bool> writing{true};
    std::atomic<int> searches{0};
    std::vector<SearchCount> wrong;
    std::thread reader([&] {
        while (writing.load()) {
            const SearchCount c = countQuery(out_, "common");
            if (c != SearchCount{0, 0, kBase} && c != SearchCount{0, 0, kBase + 1}) wrong.push_back(c);
            ++searches;
        }
    });
    // Each cycle adds a document (kBase + 1 found) and deletes it again
    // (kBase found); the first deletion rewrites nothing but the lists.
    for (int32_t i = 0; i < kCycles; ++i) {
        const int32_t docno = kBase + i;
        const NDXStatus added = addOne(docno);
        EXPECT_EQ(added.retcode, 0) << added.errcode;
        const NDXStatus deleted = deleteOne(docno);
        EXPECT_EQ(deleted.retcode, 0) << deleted.errcode;
    }
    writing = false;
    reader.join();
    EXPECT_GT(searches.load(), kCycles);
    for (const SearchCount &c : wrong) {
        ADD_FAILURE() << "retcode " << c.retcode << " errcode " << c.errcode << " documents " << c.docs;
    }
}

}  // namespace
