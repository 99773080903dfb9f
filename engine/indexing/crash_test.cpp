// Builds killed at random moments never damage the index they extend or
// replace: a child process builds over an existing index and is killed
// with SIGKILL at a seeded random moment; the index must still open and
// hold its documents, and the next build must clear the leftovers and
// succeed. NDX_CRASH_SEED and NDX_CRASH_RUNS change the seed and the
// number of runs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "indexing/build_test_support.h"
#include "indexing/half_switch.h"
#include "frame/test_support.h"
#include "ndx_build.h"
#include "storage/index_reader.h"
#include "storage/switch_record.h"

namespace {

using ndx::testing::ScratchDir;

constexpr int32_t kOriginalDocs = 40;

long envOr(const char *name, long fallback) {
    const char *v = std::getenv(name);
    return v != nullptr ? std::strtol(v, nullptr, 10) : fallback;
}

std::string documentText(int32_t docno) {
    std::string text;
    for (int w = 0; w < 120; ++w) {
        text += "word" + std::to_string((docno * 7 + w * 13) % 97) + "x ";
        if (w % 17 == 0) text += "12.5 ";
    }
    return text;
}

// The child's build: operation 'A' adds `extra` documents after the last
// one; 'N' rebuilds the original documents and adds `extra` more.
[[noreturn]] void buildAndExit(const std::string &out, const std::string &work, char operation, int extra) {
    NDXSysParm sys{};
    sys.poolsize = 16384;
    sys.displaylog = 'N';
    NDXStatus st{};
    void *h = nullptr;
    int32_t maxdoc = 0;
    NDXcreateIndexInit(&h, "ix", out.c_str(), work.c_str(), operation, 'B', nullptr, &sys, &maxdoc, &st);
    if (st.retcode != 0) _exit(10);
    const int32_t first = operation == 'N' ? 1 : maxdoc + 1;
    const int32_t last = (operation == 'N' ? kOriginalDocs : maxdoc) + extra;
    for (int32_t d = first; d <= last; ++d) {
        const std::string text = documentText(d);
        int32_t start = 0;
        NDXcreateIndexOneDoc(h, text.data(), static_cast<int32_t>(text.size()), d, &start, nullptr, &st);
        if (st.retcode != 0) _exit(11);
    }
    NDXcreateIndexLast(h, &st);
    if (st.retcode != 0) _exit(12);
    NDXcreateIndexTerm(h, 'G', &st);
    _exit(st.retcode == 0 ? 0 : 13);
}

pid_t startBuild(const std::string &out, const std::string &work, char operation, int extra) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) buildAndExit(out, work, operation, extra);
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

class CrashTest : public ::testing::Test {
protected:
    CrashTest() : dir_(true), out_(dir_.file("out")), work_(dir_.file("work")) {
        std::filesystem::create_directories(out_);
        std::filesystem::create_directories(work_);
    }

    // Runs a build to its end in a child; true when it succeeded.
    bool completeBuild(char operation, int extra) {
        const int status = waitFor(startBuild(out_, work_, operation, extra));
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The documents both halves hold (end records), without deleted ones;
    // every key of every pair is read on the way.
    std::set<int32_t> liveDocuments() {
        std::set<int32_t> docs;
        ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
        for (ndx::OpenHalf *half : {&reader.mainHalf(), reader.supplementaryHalf()}) {
            if (half == nullptr) continue;
            half->primary.keys.checkSize(half->primary.header);
            for (const auto &[key, postings] : ndx::testing::readPair(half->primary)) {
                if (key.kind != 'S' || key.bytes[0] != '&') continue;
                for (const auto &[doc, positions] : postings.docs) {
                    if (!half->deleted.contains(doc)) docs.insert(doc);
                }
            }
            if (half->xindex) ndx::testing::readPair(*half->xindex);
        }
        return docs;
    }

    void expectOriginalDocuments(const char *when) {
        const std::set<int32_t> docs = liveDocuments();
        for (int32_t d = 1; d <= kOriginalDocs; ++d) ASSERT_TRUE(docs.count(d)) << when << ": document " << d;
    }

    // Nothing but the index and its lock file in the output directory,
    // nothing in the work directory, no ".new", ".old" or switch record
    // inside the index.
    void expectNoLeftovers() {
        for (const auto &e : std::filesystem::directory_iterator(out_)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "ix" || name == "ix.ndxlock") << name;
        }
        EXPECT_TRUE(std::filesystem::is_empty(work_));
        for (const auto &e : std::filesystem::directory_iterator(out_ + "/ix")) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.find(".new"), std::string::npos) << name;
            EXPECT_EQ(name.find(".old"), std::string::npos) << name;
            EXPECT_EQ(name.find("switch"), std::string::npos) << name;
        }
    }

    ScratchDir dir_;
    std::string out_;
    std::string work_;
};

TEST_F(CrashTest, KilledBuildsLeaveTheIndexReadableAndTheNextBuildCleansUp) {
    ASSERT_TRUE(completeBuild('N', 0));
    expectOriginalDocuments("initial build");

    // How long one build over the index takes, to spread the kills over it.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(completeBuild('A', 20));
    const auto duration =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();

    std::mt19937 rng(static_cast<unsigned>(envOr("NDX_CRASH_SEED", 20240611)));
    const long runs = envOr("NDX_CRASH_RUNS", 24);
    for (long run = 0; run < runs; ++run) {
        const char operation = run % 3 == 2 ? 'N' : 'A';
        const auto delay = std::uniform_int_distribution<long>(0, duration * 6 / 5)(rng);
        const pid_t child = startBuild(out_, work_, operation, 20);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        kill(child, SIGKILL);
        waitFor(child);
        SCOPED_TRACE("run " + std::to_string(run) + ", operation " + operation + ", killed after " +
                     std::to_string(delay) + " us");
        expectOriginalDocuments("after the kill");
        ASSERT_TRUE(completeBuild('A', 1));
        expectOriginalDocuments("after the next build");
        expectNoLeftovers();
    }
}

// A switch cut short after some of its renames is finished by the next
// start, from the rename its record names; the record of the older form,
// one file per part, is honoured too.
TEST_F(CrashTest, AnInterruptedSwitchIsResumedFromItsRecord) {
    const ndx::PartFiles files("ix", out_, ndx::kTextPart);
    const std::string older_record = out_ + "/ix/ndx!Fullswitch";
    for (const bool older_form : {false, true}) {
        SCOPED_TRACE(older_form ? "older record" : "record");
        ASSERT_TRUE(completeBuild('N', 0));
        ASSERT_TRUE(completeBuild('A', 5));
        const std::set<int32_t> before = liveDocuments();
        // A new supplementary half and new lists as a build leaves them,
        // then the first rename of the switch and its record.
        std::filesystem::copy(files.halfDirectory(ndx::kSuppHalf), files.halfDirectory(ndx::kNewSuppHalf),
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(files.deletionDirectory(2));
        std::ofstream(files.deletionDirectory(2) + "/Main.DEL", std::ios::binary)
            .write("\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\3", 36);
        std::filesystem::rename(files.halfDirectory(ndx::kSuppHalf), files.halfDirectory(ndx::kOldSuppHalf));
        if (older_form) {
            std::ofstream(older_record) << "M 1\n";
        } else {
            ndx::writeSwitchRecord("ix", out_, {{"Full", 'M', 1}});
        }
        std::set<int32_t> expected = before;
        expected.erase(3);  // hidden by the new main list
        // Readers see the new version before any writer finishes the switch.
        EXPECT_EQ(liveDocuments(), expected);

        ASSERT_TRUE(completeBuild('A', 1));
        EXPECT_FALSE(std::filesystem::exists(ndx::switchRecordPath("ix", out_)));
        EXPECT_FALSE(std::filesystem::exists(older_record));
        expected.insert(*before.rbegin() + 1);
        EXPECT_EQ(liveDocuments(), expected);
        expectNoLeftovers();
    }
}

}  // namespace
