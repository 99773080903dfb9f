/*
 * Tests the part merge by comparing a merged index with a fresh build of the same live documents,
 * both through the C calls NDX_mergeIndex and NDX_mergeIndexFinish and through PartMerge directly.
 * Each case in kCases builds a main half with operation 'N', adds a supplementary half with 'A'
 * when it has documents, and then deletes documents, so one table drives both the equality test
 * and the X-index state test. The fixture helpers build into or read from another directory by
 * swapping out_ and then restoring it. The crash test forks a child that merges, kills it after a
 * random delay, and then runs a cancelled merge, whose open step does the clean-up.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "indexing/index_merge.h"
#include "ndx_search.h"
#include "ndx_storage.h"
#include "search/search_test_util.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::Doc;
using ndx::testing::DocPositions;
using ndx::testing::StoredKey;

// Picks six of eight words by (docno * 3 + w * 5) % 8 and appends the extra word after a blank.
// For example, docno 1 gives "delta alpha foxtrot charlie hotel echo ". The extra word is the only
// way a case can put a word into one half alone.
std::string textOf(int32_t docno, const std::string &extra) {
    static const char *const words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};
    std::string text;
    for (int w = 0; w < 6; ++w) text += std::string(words[(docno * 3 + w * 5) % 8]) + " ";
    return text + extra;
}

// One merge case: the documents of the main half, of the supplementary
// half, and the documents deleted after each build.
struct MergeCase {
    const char *what;
    std::vector<Doc> main;
    std::vector<Doc> supp;
    std::vector<int32_t> deleted;
    char xindex_state;  // expected, or 0 when nothing is merged
};

class IndexMergeTest : public BuildApiTest {
protected:
    // build() writes to out_, so out_ points at the target directory for the one build and is then
    // restored. The fresh comparison index is built this way.
    void create(const std::string &out, const std::vector<Doc> &docs, char operation) {
        const std::string saved = out_;
        out_ = out;
        const NDXCreateParm p = ndx::testing::createParm(1, 2, 1);
        build(operation, docs, &p);
        out_ = saved;
    }

    // With an empty list nothing is called, so cases without deletions never open a delete handle.
    // The 'G' finish commits the deletions before the merge reads them. A failed ASSERT returns
    // only from this helper.
    void deleteDocs(std::vector<int32_t> docnos) {
        if (docnos.empty()) return;
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), docnos.data(), static_cast<int32_t>(docnos.size()), nullptr,
                     &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXdeleteDocFinish(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    // Deletions come after both builds, so a deleted number can belong to either half, as case 5
    // needs.
    void setUp(const MergeCase &c) {
        std::filesystem::remove_all(out_);
        std::filesystem::create_directories(out_);
        create(out_, c.main, 'N');
        if (!c.supp.empty()) create(out_, c.supp, 'A');
        deleteDocs(c.deleted);
    }

    // The keys of the main half that hold postings, with their postings.
    std::map<StoredKey, DocPositions> liveKeys(const std::string &out) {
        // Keys without postings are dropped before the comparison, so a key whose documents were
        // all deleted does not count against the fresh build, which never had that key.
        const std::string saved = out_;
        out_ = out;
        std::map<StoredKey, DocPositions> keys = half(true);
        out_ = saved;
        std::erase_if(keys, [](const auto &k) { return k.second.empty(); });
        return keys;
    }

    // The documents and records a fuzzy and an exact search find.
    std::vector<std::tuple<int32_t, int32_t, int, int>> searchOf(const std::string &out, const char *query) {
        // Each hit becomes a tuple (docno, position, length, quality), so the comparison also
        // covers the quality of fuzzy hits. EXPECT is used instead of ASSERT because this function
        // returns a value.
        NDXSearchCond cond{};
        cond.codepage = 1;
        cond.cond_type = NDX_COND_QUERY;
        cond.query = query;
        std::vector<std::tuple<int32_t, int32_t, int, int>> found;
        for (const NDXOcc &o : ndx::testing::searchRecords(out, cond, st_)) {
            found.emplace_back(o.docno, o.position, o.length, o.quality);
        }
        EXPECT_EQ(st_.retcode, 0) << query << ": " << st_.errcode;
        return found;
    }

    // The finish status is left in st_ for the caller to check, because a cancel can legitimately
    // fail with 2/2023.
    void merge(char go_or_cancel, const NDXSysParm *sys = nullptr) {
        void *h = nullptr;
        NDX_mergeIndex(&h, "ix", out_.c_str(), work_.c_str(), sys, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(st_.processed_index, NDX_PROCESSED_FULL) << "the index has no item part";
        NDX_mergeIndexFinish(h, go_or_cancel, &st_);
    }

    std::vector<std::string> indexEntries() { return entries(out_); }
};

// Both ends are inclusive: docs(1, 6) yields documents 1 to 6.
std::vector<Doc> docs(int32_t first, int32_t last, const std::string &extra = "") {
    std::vector<Doc> out;
    for (int32_t d = first; d <= last; ++d) out.push_back({d, textOf(d, extra)});
    return out;
}

// The documents of both halves that are not in the deleted list, main half first. In every case
// the main docnos are below the supplementary ones, so a fresh 'N' build receives them in
// ascending order.
std::vector<Doc> live(const MergeCase &c) {
    std::vector<Doc> out;
    for (const std::vector<Doc> *half : {&c.main, &c.supp}) {
        for (const Doc &d : *half) {
            if (std::find(c.deleted.begin(), c.deleted.end(), d.docno) == c.deleted.end()) out.push_back(d);
        }
    }
    return out;
}

// Case 1 has no supplementary half and no deletions, so nothing is merged. "kilo" only in main and
// "lima" only in supplementary make the merged words differ from both halves ('R'). With no extra
// word on one side, the merged words equal the other half's ('N' or 'T'). Digit-only text has no
// word keys ('D').
const MergeCase kCases[] = {
    {"main half only", docs(1, 6), {}, {}, 0},
    {"main and supplementary, new words in both", docs(1, 6, "kilo"), docs(7, 9, "lima"), {}, 'R'},
    {"supplementary words all in the main half", docs(1, 6, "kilo"), docs(7, 9), {}, 'N'},
    {"main half words all in the supplementary half", docs(1, 6), docs(7, 9, "kilo"), {}, 'T'},
    {"deletions in the main half only", docs(1, 6), {}, {2, 5}, 'N'},
    {"deletions in both halves", docs(1, 6, "kilo"), docs(7, 10, "lima"), {1, 6, 8}, 'R'},
    {"every document of the supplementary half deleted", docs(1, 4), docs(5, 6, "mike"), {5, 6}, 'R'},
    {"no word keys at all", {{1, "12 34 56"}, {2, "78 90"}}, {{3, "12 90"}}, {2}, 'D'},
};

// After a committed merge the index holds one half whose keys and postings
// are those of a fresh build of the live documents, and searches find the
// same records, fuzzy ones included (they read the X-index).
TEST_F(IndexMergeTest, AMergedIndexEqualsAFreshBuildOfItsLiveDocuments) {
    // For every case the test commits the merge, requires that no .new, .old, supplementary or
    // deletion-list entry is left, rebuilds the live documents into "fresh", and compares keys,
    // search results and the verified document count.
    const std::string fresh = dir_.file("fresh");
    for (const MergeCase &c : kCases) {
        SCOPED_TRACE(c.what);
        setUp(c);
        merge('G');
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        for (const std::string &e : indexEntries()) {
            EXPECT_EQ(e.find(".new"), std::string::npos) << e;
            EXPECT_EQ(e.find(".old"), std::string::npos) << e;
            EXPECT_EQ(e.find("supp"), std::string::npos) << e;
            EXPECT_EQ(e.find("del"), std::string::npos) << e;
        }
        std::filesystem::remove_all(fresh);
        std::filesystem::create_directories(fresh);
        create(fresh, live(c), 'N');
        EXPECT_EQ(liveKeys(out_), liveKeys(fresh));
        for (const char *q : {"charlie", "kilo", "lmia%60", "brvao%70", "90"}) {
            EXPECT_EQ(searchOf(out_, q), searchOf(fresh, q)) << q;
        }
        NDXVerifyInfo info{};
        NDXverifyIndex("ix", out_.c_str(), nullptr, NDX_VERIFY_FULL | NDX_VERIFY_QUIET, &info, &st_);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        EXPECT_EQ(info.main_count, static_cast<int32_t>(live(c).size()));
    }
}

// The constructor runs the whole merge, so merged() and xindexState() can be read at once. The
// cancel then removes the new files before the next case.
TEST_F(IndexMergeTest, TheXIndexStateFollowsTheMergedWordKeys) {
    for (const MergeCase &c : kCases) {
        SCOPED_TRACE(c.what);
        setUp(c);
        ndx::PartMerge merge(ndx::MergeSpec{"ix", out_, work_, ndx::kTextPart, nullptr});
        EXPECT_EQ(merge.merged(), c.xindex_state != 0);
        if (c.xindex_state != 0) {
            EXPECT_EQ(merge.xindexState(), c.xindex_state);
        }
        merge.finish('C', nullptr);
    }
}

TEST_F(IndexMergeTest, ACancelLeavesTheIndexAsItWas) {
    // Case 5 (deletions in both halves) has both a supplementary half and deletion lists, so a
    // wrongly applied cancel would show in the entries or the keys. Both no-cancel settings must
    // leave the index unchanged. Only the status differs.
    const MergeCase &c = kCases[5];
    for (const char nocancel : {'N', 'Y'}) {
        setUp(c);
        const std::vector<std::string> before = indexEntries();
        const auto keys = liveKeys(out_);
        NDXSysParm sys{};
        sys.displaylog = 'N';
        sys.nocancel = nocancel;
        merge('C', &sys);
        if (nocancel == 'Y') {
            EXPECT_EQ(st_.retcode, 2);
            EXPECT_EQ(st_.errcode, 2023);
        } else {
            EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        }
        EXPECT_EQ(indexEntries(), before) << "the new files are gone either way";
        EXPECT_EQ(liveKeys(out_), keys);
    }
}

TEST_F(IndexMergeTest, CallChecks) {
    // h starts non-null so that the test at 315 shows a failed open resets the handle to nullptr.
    void *h = reinterpret_cast<void *>(1);
    NDX_mergeIndex(&h, nullptr, out_.c_str(), work_.c_str(), nullptr, &st_);
    EXPECT_EQ(st_.retcode, 2);
    EXPECT_EQ(st_.errcode, 2321);
    // 64 bytes is the first rejected name length and 128 bytes the first rejected directory
    // length, matching the boundaries of checkMergeNames.
    const std::string long_name(64, 'n');
    NDX_mergeIndex(&h, long_name.c_str(), out_.c_str(), work_.c_str(), nullptr, &st_);
    EXPECT_EQ(st_.retcode, 29);
    EXPECT_EQ(st_.errcode, 25);
    EXPECT_EQ(h, nullptr);
    const std::string long_dir(128, 'd');
    NDX_mergeIndex(&h, "ix", long_dir.c_str(), work_.c_str(), nullptr, &st_);
    EXPECT_EQ(st_.retcode, 35);
    EXPECT_EQ(st_.errcode, 26);
    NDX_mergeIndex(&h, "ix", out_.c_str(), long_dir.c_str(), nullptr, &st_);
    EXPECT_EQ(st_.retcode, 35);
    EXPECT_EQ(st_.errcode, 27);
    // An index "none" has no main half, which gives 20.
    NDX_mergeIndex(&h, "none", out_.c_str(), work_.c_str(), nullptr, &st_);
    EXPECT_EQ(st_.retcode, 20);
    EXPECT_EQ(h, nullptr);
    NDX_mergeIndexFinish(nullptr, 'G', &st_);
    EXPECT_EQ(st_.retcode, 1);
    EXPECT_EQ(st_.errcode, 1627);
}

// A merge killed with SIGKILL at a seeded random moment leaves the old
// index or the merged one, never a mix: after the next merge's clean-up
// (here a merge that is cancelled) the index verifies, holds exactly the
// live documents, and either still has both halves with their deletion
// lists or has one half and none. NDX_CRASH_SEED and NDX_CRASH_RUNS change
// the seed and the number of runs.
TEST_F(IndexMergeTest, AKilledMergeLeavesTheOldOrTheNewIndex) {
    // With neither variable set, the run uses seed 5 and 12 runs, so failures repeat from run to
    // run.
    const char *seed_text = std::getenv("NDX_CRASH_SEED");
    const char *runs_text = std::getenv("NDX_CRASH_RUNS");
    std::mt19937 rng(seed_text != nullptr ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10)) : 5u);
    const int runs = runs_text != nullptr ? std::atoi(runs_text) : 12;
    const MergeCase c{"killed", docs(1, 60, "kilo"), docs(61, 90, "lima"), {3, 62, 70}, 'R'};
    const std::set<int32_t> expected = [&] {
        std::set<int32_t> out;
        for (const Doc &d : live(c)) out.insert(d.docno);
        return out;
    }();
    int old_seen = 0;
    int new_seen = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        setUp(c);
        // The buffer is flushed before fork, so output still buffered in the parent is not written
        // a second time by the child.
        std::fflush(stdout);
        const pid_t pid = fork();
        // The child keeps its own status and leaves with _exit, so no destructors or exit handlers
        // of the test process run in it. A failed open or finish exits with 1.
        if (pid == 0) {
            NDXStatus st{};
            void *h = nullptr;
            NDXSysParm sys{};
            sys.displaylog = 'N';
            NDX_mergeIndex(&h, "ix", out_.c_str(), work_.c_str(), &sys, &st);
            if (st.retcode == 0) NDX_mergeIndexFinish(h, 'G', &st);
            _exit(st.retcode == 0 ? 0 : 1);
        }
        // The delay, from 0 to 99 999 µs, decides whether the child dies during the open, during
        // the switch, or after it has finished.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 100000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child that finished before the kill must have succeeded. A killed child is not
        // WIFEXITED and is not checked here.
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
        }

        NDXSysParm quiet{};
        quiet.displaylog = 'N';
        // Opening this merge removes what the killed one left, and finishes an interrupted switch
        // first. Cancelling it then removes its own new files, so the index is left in the old or
        // the merged form.
        merge('C', &quiet);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        const std::string numbers = dir_.file("live.bin");
        // The verify call writes the live document numbers to live.bin as raw int32 values, which
        // the loop below reads back until the stream fails.
        NDXverifyIndex("ix", out_.c_str(), numbers.c_str(), NDX_VERIFY_FULL | NDX_VERIFY_QUIET, nullptr, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        std::set<int32_t> found;
        std::ifstream in(numbers, std::ios::binary);
        for (int32_t n = 0; in.read(reinterpret_cast<char *>(&n), sizeof n);) found.insert(n);
        EXPECT_EQ(found, expected);
        const std::vector<std::string> e = indexEntries();
        // The old index still has both ix/Fullsupp and ix/Fulldel. The merged one has neither, so
        // seeing exactly one of them means a half-done switch.
        const bool has_supp = std::find(e.begin(), e.end(), "ix/Fullsupp") != e.end();
        const bool has_deletions = std::find(e.begin(), e.end(), "ix/Fulldel") != e.end();
        EXPECT_EQ(has_supp, has_deletions) << "both halves with their lists, or neither";
        for (const std::string &name : e) {
            EXPECT_EQ(name.find(".new"), std::string::npos) << name;
            EXPECT_EQ(name.find(".old"), std::string::npos) << name;
        }
        (has_supp ? old_seen : new_seen) += 1;
    }
    std::printf("killed merges: %d left the old index, %d the merged one\n", old_seen, new_seen);
}

}  // namespace
