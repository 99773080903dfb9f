// Writers of one index exclude each other: a second build or deletion,
// from the same process or another one, fails with 154 (index in use)
// while the first holds its handle, and writers that retry lose nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "indexing/commit_test_support.h"
#include "ndx4base.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::countQuery;

constexpr int32_t kInUse = 154;

class WriterLockTest : public BuildApiTest {
protected:
    WriterLockTest() { quiet_.displaylog = 'N'; }

    void *openBuild(char operation, NDXStatus &st) {
        void *h = nullptr;
        int32_t maxdoc = 0;
        NDXcreateIndexInit(&h, "ix", out_.c_str(), work_.c_str(), operation, 'B', nullptr, &quiet_, &maxdoc, &st);
        return h;
    }

    void *openDeletion(int32_t docno, NDXStatus &st) {
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), &docno, 1, nullptr, &st);
        return h;
    }

    // Adds one document "common" plus a word of its own and commits; the status of
    // the first failing call.
    NDXStatus addOne(int32_t docno) {
        NDXStatus st{};
        void *h = openBuild('A', st);
        if (st.retcode != 0) return st;
        const std::string text = "common " + ndx::testing::letterWord(docno);
        int32_t start = 0;
        NDXcreateIndexOneDoc(h, text.data(), static_cast<int32_t>(text.size()), docno, &start, nullptr, &st);
        if (st.retcode != 0) return st;
        NDXcreateIndexLast(h, &st);
        if (st.retcode != 0) return st;
        NDXcreateIndexTerm(h, 'G', &st);
        return st;
    }

    NDXStatus deleteOne(int32_t docno) {
        NDXStatus st{};
        void *h = openDeletion(docno, st);
        if (st.retcode == 0) NDXdeleteDocFinish(h, 'G', &st);
        return st;
    }

    // Runs a write until it is not refused as in use; any other failure
    // ends the test.
    template <class Write>
    static void retryWhileInUse(Write write) {
        for (;;) {
            const NDXStatus st = write();
            if (st.retcode == 0) return;
            ASSERT_EQ(st.retcode, kInUse) << st.errcode << " " << st.errfname1;
            std::this_thread::yield();
        }
    }

    void buildCommon(int32_t docs) {
        std::vector<ndx::testing::Doc> list;
        for (int32_t d = 0; d < docs; ++d) list.push_back({d, "common"});
        build('N', list, nullptr, &quiet_);
    }

    NDXSysParm quiet_{};
};

// While one writer holds its handle, every other kind of writer is
// refused with 154 and a message naming the index; after the first ends,
// the next one gets through.
TEST_F(WriterLockTest, ASecondWriterIsRefusedWhileTheFirstHoldsItsHandle) {
    buildCommon(3);
    struct Holder {
        const char *what;
        char operation;  // 'D' a deletion handle
        char finish;     // 'G' commit, 'C' cancel
    };
    const Holder holders[] = {{"add", 'A', 'G'}, {"rebuild", 'N', 'C'}, {"deletion", 'D', 'G'}, {"add", 'A', 'C'}};
    for (const Holder &holder : holders) {
        SCOPED_TRACE(std::string(holder.what) + " " + holder.finish);
        NDXStatus first{};
        void *h = holder.operation == 'D' ? openDeletion(0, first) : openBuild(holder.operation, first);
        ASSERT_EQ(first.retcode, 0) << first.errcode;
        for (const char second : {'A', 'N', 'D'}) {
            NDXStatus st{};
            void *other = second == 'D' ? openDeletion(1, st) : openBuild(second, st);
            EXPECT_EQ(st.retcode, kInUse) << second;
            EXPECT_EQ(other, nullptr);
            EXPECT_EQ(std::string(st.errfname1), out_ + "/ix");
            char text[NDX_MESSAGE_BUFFER_SIZE];
            NDXgetMessage(2, &st, text);
            EXPECT_NE(std::string(text).find("is in use"), std::string::npos) << text;
        }
        if (holder.operation == 'D') {
            NDXdeleteDocFinish(h, holder.finish, &first);
        } else {
            if (holder.finish == 'G') NDXcreateIndexLast(h, &first);
            NDXcreateIndexTerm(h, holder.finish, &first);
        }
        ASSERT_EQ(first.retcode, 0) << first.errcode;
        const NDXStatus next = deleteOne(2);
        EXPECT_EQ(next.retcode, 0) << next.errcode;
    }
}

// The lock holds between processes: a child holding a build makes the
// parent's build fail, and its death frees the index.
TEST_F(WriterLockTest, AWriterInAnotherProcessHoldsTheIndexUntilItEnds) {
    buildCommon(3);
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        NDXStatus st{};
        openBuild('A', st);
        const char c = st.retcode == 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        char go;
        if (read(release[0], &go, 1) != 1) _exit(3);
        _exit(0);  // dies holding the handle
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(deleteOne(0).retcode, kInUse);
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(deleteOne(0).retcode, 0);
    EXPECT_EQ(countQuery(out_, "common").docs, 2);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// Adds and deletions from several threads at once, each retried while the
// index is in use: every add and every deletion is in the final index.
TEST_F(WriterLockTest, ConcurrentWritersThatRetryLoseNothing) {
    constexpr int32_t kOriginal = 24;
    constexpr int32_t kAdded = 8;
    buildCommon(kOriginal);
    std::thread first_deleter([&] {
        for (int32_t d = 0; d < kOriginal; d += 2) retryWhileInUse([&] { return deleteOne(d); });
    });
    std::thread second_deleter([&] {
        for (int32_t d = 1; d < kOriginal; d += 2) retryWhileInUse([&] { return deleteOne(d); });
    });
    std::thread adder([&] {
        for (int32_t d = kOriginal; d < kOriginal + kAdded; ++d) retryWhileInUse([&] { return addOne(d); });
    });
    first_deleter.join();
    second_deleter.join();
    adder.join();
    EXPECT_EQ(countQuery(out_, "common").docs, kAdded);
    for (int32_t d = kOriginal; d < kOriginal + kAdded; ++d) {
        EXPECT_EQ(countQuery(out_, ndx::testing::letterWord(d)).docs, 1) << d;
    }
}

}  // namespace
