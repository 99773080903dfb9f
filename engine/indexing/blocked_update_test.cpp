// Deleting documents from a main half kept in block files, and merging a
// supplementary half into it, change its postings in place. The outcome is
// checked against an index built anew from the live documents: every key
// with its postings, record counts and last documents, the verification
// and search results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "indexing/build_api_fixture.h"
#include "frame/fault_file_system.h"
#include "ndx_search.h"
#include "ndx_storage.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::Doc;
using ndx::testing::letterWord;

using KeyMap = std::map<ndx::testing::StoredKey, ndx::testing::StoredPostings>;

// 120 documents: "red" in every one, "blue" in every even one, a word
// shared by the documents of each residue modulo 7 and one word of each
// document's own, repeated so that the gram keys grow into posting trees.
std::vector<Doc> corpus() {
    std::vector<Doc> docs;
    for (int32_t d = 0; d < 120; ++d) {
        std::string text;
        for (int r = 0; r < 40; ++r) {
            text += " red " + letterWord(d % 7) + " " + letterWord(1000 + d);
            if (d % 2 == 0) text += " blue";
        }
        docs.push_back({d, text});
    }
    return docs;
}

class BlockedUpdateTest : public BuildApiTest {
protected:
    // A new index whose main half the build puts in block files (small LF
    // blocks, so that frequent keys become trees of several leaves).
    static NDXCreateParm blockedParm() {
        NDXCreateParm p = ndx::testing::createParm();
        p.block_threshold = 1;
        p.block_size = 4;
        return p;
    }

    void buildBlocked(const char *name, const std::vector<Doc> &docs) {
        const NDXCreateParm p = blockedParm();
        NDXSysParm sys{};
        sys.poolsize = 8192;
        sys.displaylog = 'N';
        void *h = nullptr;
        NDXcreateIndexInit(&h, name, out_.c_str(), work_.c_str(), 'N', 'B', &p, &sys, &currmaxdoc_, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        for (const Doc &d : docs) {
            addDoc(h, d);
            ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        }
        NDXcreateIndexLast(h, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXcreateIndexTerm(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        ASSERT_TRUE(blocked(name)) << name << " of " << docs.size() << " documents";
    }

    bool blocked(const char *name) {
        ndx::IndexReader reader = ndx::IndexReader::open(name, out_, ndx::kTextPart);
        return (reader.mainHalf().primary.header.storage_flags & ndx::kStoredInBlocks) != 0;
    }

    // The number of keys of the main half whose postings form a tree.
    int treeKeys(const char *name) {
        ndx::IndexReader reader = ndx::IndexReader::open(name, out_, ndx::kTextPart);
        ndx::OpenPair &pair = reader.mainHalf().primary;
        int trees = 0;
        const int64_t count = ndx::ownKeyCount(pair.header, ndx::kPrimaryPair);
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t kind = pair.keys.readKey(pair.header, i == 0 ? 0 : ndx::KeyFile::kNextRecord).head.posting_flags;
            trees += kind == ndx::storage_kind::kLeafRoot || kind == ndx::storage_kind::kBranchRoot ? 1 : 0;
        }
        return trees;
    }

    // The keys of a half that hold documents, with their postings (none
    // without the half).
    KeyMap keysOf(const char *name, bool main = true) {
        ndx::IndexReader reader = ndx::IndexReader::open(name, out_, ndx::kTextPart);
        ndx::OpenHalf *half = main ? &reader.mainHalf() : reader.supplementaryHalf();
        KeyMap keys;
        if (half == nullptr) return keys;
        for (auto &[k, p] : ndx::testing::readPair(half->primary)) {
            if (!p.docs.empty()) keys[k] = p;
        }
        return keys;
    }

    void *prepareDeletion(const std::vector<int32_t> &gone) {
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), gone.data(), static_cast<int32_t>(gone.size()), nullptr,
                     &st_);
        return h;
    }

    NDXVerifyInfo verify(const char *name) {
        NDXVerifyInfo info{};
        NDXverifyIndex(name, out_.c_str(), nullptr, NDX_VERIFY_FULL | NDX_VERIFY_QUIET, &info, &st_);
        return info;
    }

    std::set<int32_t> search(const std::string &word, const char *name = "ix") {
        NDXSearchCond c{};
        c.codepage = 1;
        c.cond_type = NDX_COND_QUERY;
        c.query = word.c_str();
        NDXResult r{};
        r.res_type = NDX_RESULT_HANDLE;
        r.res_dataform = 1;
        NDXsearchIndex(nullptr, name, out_.c_str(), nullptr, c, nullptr, nullptr, nullptr, &r, &st_);
        EXPECT_EQ(st_.retcode, 0) << word << ": " << st_.errcode;
        std::vector<NDXOcc> occs(static_cast<std::size_t>(r.result_occnum));
        NDXStatus st{};
        NDXsearchIndex_OpenResult(r.res_handle, nullptr, &st);
        NDXsearchIndex_GetResult(r.res_handle, 0, r.result_occnum, occs.data(), nullptr, nullptr, &st);
        NDXsearchIndex_CloseResult(r.res_handle, nullptr, &st);
        NDXsearchIndex_ReleaseResult(r.res_handle, &st);
        std::set<int32_t> found;
        for (const NDXOcc &o : occs) found.insert(o.docno);
        return found;
    }

    void addDocs(const std::vector<Doc> &docs) {
        NDXSysParm sys{};
        sys.displaylog = 'N';
        const NDXCreateParm p = blockedParm();
        build('A', docs, &p, &sys);
    }

    void merge() {
        void *h = nullptr;
        NDXSysParm quiet{};
        quiet.displaylog = 'N';
        NDX_mergeIndex(&h, "ix", out_.c_str(), work_.c_str(), &quiet, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDX_mergeIndexFinish(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    bool mainListExists() {
        return std::filesystem::exists(out_ + "/ix/Fulldel/Main.DEL");
    }
};

// Deletions committed one after another into the same index; after each,
// the index equals a new build of the documents left.
TEST_F(BlockedUpdateTest, DeletionsInPlaceEqualANewBuildOfTheLiveDocuments) {
    const std::vector<Doc> all = corpus();
    buildBlocked("ix", all);
    ASSERT_GT(treeKeys("ix"), 0) << "frequent keys keep their postings in trees";
    struct Case {
        const char *what;
        std::vector<int32_t> gone;
    };
    std::vector<int32_t> every_third;
    for (int32_t d = 1; d < 120; d += 3) every_third.push_back(d);
    std::vector<int32_t> residue_three;
    for (int32_t d = 3; d < 120; d += 7) residue_three.push_back(d);
    const Case cases[] = {
        {"one document in the middle", {57}},
        {"the first and the last document", {0, 119}},
        {"every third document", every_third},
        {"a number twice and numbers the index never held", {60, 60, 500, -3}},
        {"every document holding a word", residue_three},
    };
    std::set<int32_t> live;
    for (const Doc &d : all) live.insert(d.docno);
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const KeyMap before = keysOf("ix");
        void *h = prepareDeletion(c.gone);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        EXPECT_EQ(keysOf("ix"), before) << "the current version is untouched until the commit";
        NDXdeleteDocFinish(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;

        for (int32_t d : c.gone) live.erase(d);
        std::vector<Doc> kept;
        for (const Doc &d : all) {
            if (live.contains(d.docno)) kept.push_back(d);
        }
        const std::string ref = "ref" + std::to_string(round++);
        buildBlocked(ref.c_str(), kept);
        EXPECT_TRUE(blocked("ix"));
        EXPECT_FALSE(mainListExists()) << "the documents are gone from the postings, not listed";
        EXPECT_EQ(keysOf("ix"), keysOf(ref.c_str()));

        const NDXVerifyInfo info = verify("ix");
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        EXPECT_EQ(info.main_count, static_cast<int32_t>(live.size()));
        EXPECT_EQ(info.main_first, *live.begin());
        EXPECT_EQ(info.main_last, *live.rbegin());
        EXPECT_EQ(search("red"), live);
        std::set<int32_t> shared;
        for (int32_t d : live) {
            if (d % 7 == 3) shared.insert(d);
        }
        EXPECT_EQ(search(letterWord(3)), shared);
        EXPECT_EQ(search(letterWord(1000 + 57)), std::set<int32_t>{});
    }
    EXPECT_FALSE(std::filesystem::exists(out_ + "/ix/Fullmain.new"));
    EXPECT_FALSE(std::filesystem::exists(out_ + "/ix/Fullmain.old"));
}

// A cancelled deletion leaves the index as it was, without its ".new"
// half; the next deletion is made.
TEST_F(BlockedUpdateTest, CancelKeepsTheIndexAndTheNextDeletionSucceeds) {
    buildBlocked("ix", corpus());
    const KeyMap before = keysOf("ix");
    void *h = prepareDeletion({4, 5, 6});
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    ASSERT_TRUE(std::filesystem::exists(out_ + "/ix/Fullmain.new"));
    NDXdeleteDocFinish(h, 'C', &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    EXPECT_FALSE(std::filesystem::exists(out_ + "/ix/Fullmain.new"));
    EXPECT_EQ(keysOf("ix"), before);
    EXPECT_EQ(search(letterWord(1000 + 5)), std::set<int32_t>{5});

    h = prepareDeletion({5});
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    NDXdeleteDocFinish(h, 'G', &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    EXPECT_EQ(search(letterWord(1000 + 5)), std::set<int32_t>{});
    EXPECT_EQ(search(letterWord(1000 + 4)), std::set<int32_t>{4});
    verify("ix");
    EXPECT_EQ(st_.retcode, 0) << st_.errcode;
}

// Merges of supplementary halves (new words, a replacement, deletions in
// both halves) into a blocked main half, one after another; after each the
// index equals a new build of the live documents, masked words (found
// through the X-index) included.
TEST_F(BlockedUpdateTest, MergesInPlaceEqualANewBuildOfTheLiveDocuments) {
    std::vector<Doc> all = corpus();
    const auto first = [&](int32_t n) { return std::vector<Doc>(all.begin(), all.begin() + n); };
    buildBlocked("ix", first(50));
    std::map<int32_t, std::string> live;
    for (const Doc &d : first(50)) live[d.docno] = d.text;

    struct Step {
        const char *what;
        std::vector<Doc> added;
        std::vector<int32_t> gone;  // deleted after the addition
        bool main_listed;           // the main half has a deletion list before the merge
    };
    const Step steps[] = {
        {"documents with new words", std::vector<Doc>(all.begin() + 50, all.begin() + 90), {}, false},
        {"a replacement (listed for the main half)",
         {{2, "green green red " + letterWord(2000), NDX_DOC_REPLACEMENT}, all[90], all[91]},
         {},
         true},
        {"deletions in both halves", {all[92], all[93], all[94]}, {7, 93}, false},
    };
    int round = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        addDocs(step.added);
        for (const Doc &d : step.added) live[d.docno] = d.text;
        if (!step.gone.empty()) {
            void *h = prepareDeletion(step.gone);
            ASSERT_EQ(st_.retcode, 0) << st_.errcode;
            NDXdeleteDocFinish(h, 'G', &st_);
            ASSERT_EQ(st_.retcode, 0) << st_.errcode;
            for (int32_t d : step.gone) live.erase(d);
        }
        EXPECT_EQ(mainListExists(), step.main_listed);
        merge();
        EXPECT_TRUE(blocked("ix"));
        EXPECT_FALSE(std::filesystem::exists(out_ + "/ix/Fullsupp"));
        EXPECT_FALSE(mainListExists());

        std::vector<Doc> kept;
        for (const auto &[docno, text] : live) kept.push_back({docno, text});
        const std::string ref = "ref" + std::to_string(round++);
        buildBlocked(ref.c_str(), kept);
        EXPECT_EQ(keysOf("ix"), keysOf(ref.c_str()));
        const NDXVerifyInfo info = verify("ix");
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        EXPECT_EQ(info.main_count, static_cast<int32_t>(live.size()));
        EXPECT_EQ(info.supp_count, 0);
        for (const char *q : {"red", "green", "w?", "*b", "wb*", "blue * wf"}) {
            EXPECT_EQ(search(q), search(q, ref.c_str())) << q;
        }
    }
    EXPECT_EQ(search(letterWord(2000)), std::set<int32_t>{2});
    EXPECT_EQ(search(letterWord(1000 + 2)), std::set<int32_t>{});
}

// The bytes of the ND and LF block files in the index directory (each a
// segmented stream, a directory of pieces), whose blocks an update reuses
// from the free lists.
uint64_t treeBlockBytes(const std::string &index_directory) {
    uint64_t bytes = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(index_directory)) {
        const std::string parent = entry.path().parent_path().filename().string();
        const bool tree_piece = parent.starts_with("ndx.") && (parent.ends_with("ND") || parent.ends_with("LF"));
        if (tree_piece && std::filesystem::is_regular_file(entry.path())) {
            bytes += std::filesystem::file_size(entry.path());
        }
    }
    return bytes;
}

// A reader that opened the index before two in-place updates committed
// still reads exactly the version it opened: the second update must not
// put its blocks or slices where the first update freed this version's.
TEST_F(BlockedUpdateTest, AReaderKeepsItsVersionWhileTwoLaterUpdatesCommit) {
    const std::vector<Doc> all = corpus();
    buildBlocked("model", all);
    const KeyMap model = keysOf("model");
    std::vector<int32_t> every_third;
    for (int32_t d = 1; d < 120; d += 3) every_third.push_back(d);
    std::vector<int32_t> even;
    for (int32_t d = 0; d < 120; d += 2) even.push_back(d);
    std::vector<Doc> added;
    for (int32_t d = 120; d < 160; ++d) added.push_back({d, "red blue " + letterWord(d % 7) + " " + letterWord(3000 + d)});
    struct Case {
        const char *what;
        std::function<void()> first;
        std::function<void()> second;
    };
    const auto deletion = [this](const std::vector<int32_t> &gone) {
        return [this, gone] {
            void *h = prepareDeletion(gone);
            ASSERT_EQ(st_.retcode, 0) << st_.errcode;
            NDXdeleteDocFinish(h, 'G', &st_);
            ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        };
    };
    const Case cases[] = {
        {"two deletions", deletion(every_third), deletion(even)},
        {"a merge and a deletion", [&] { addDocs(added); merge(); }, deletion(even)},
        {"a deletion and a merge", deletion(every_third), [&] { addDocs(added); merge(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(out_ + "/ix");
        buildBlocked("ix", all);
        ASSERT_EQ(keysOf("ix"), model);
        ndx::IndexReader held = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
        ASSERT_NO_FATAL_FAILURE(c.first());
        ASSERT_NO_FATAL_FAILURE(c.second());
        ASSERT_NE(keysOf("ix"), model) << "the updates changed the current version";
        KeyMap read;
        for (auto &[k, p] : ndx::testing::readPair(held.mainHalf().primary)) {
            if (!p.docs.empty()) read[k] = p;
        }
        EXPECT_EQ(read, model);
    }
}

// Blocks that an update freed are reused by a later update once no reader
// holds an older version, whether the reader closed the index or its
// process died; while one does, updates take new blocks.
TEST_F(BlockedUpdateTest, FreedBlocksAreReusedOnceNoReaderHoldsAnOlderVersion) {
    const auto deleteAndCommit = [this](const std::vector<int32_t> &gone) {
        void *h = prepareDeletion(gone);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXdeleteDocFinish(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    };
    std::vector<int32_t> every_third;
    for (int32_t d = 1; d < 120; d += 3) every_third.push_back(d);
    std::vector<int32_t> residue_three;
    for (int32_t d = 3; d < 120; d += 7) residue_three.push_back(d);
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the reader's process is killed" : "the reader closes the index");
        std::filesystem::remove_all(out_ + "/ix");
        buildBlocked("ix", corpus());
        std::optional<ndx::IndexReader> held;
        pid_t child = -1;
        if (killed) {
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
                const char byte = 1;
                if (write(ready[1], &byte, 1) != 1) _exit(1);
                for (;;) pause();
            }
            close(ready[1]);
            char byte = 0;
            ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the reader has opened the index";
            close(ready[0]);
        } else {
            held.emplace(ndx::IndexReader::open("ix", out_, ndx::kTextPart));
        }
        ASSERT_NO_FATAL_FAILURE(deleteAndCommit(every_third));
        const uint64_t after_first = treeBlockBytes(out_ + "/ix");
        ASSERT_NO_FATAL_FAILURE(deleteAndCommit(residue_three));
        const uint64_t after_second = treeBlockBytes(out_ + "/ix");
        EXPECT_GT(after_second, after_first) << "the reader's version keeps its blocks";

        if (killed) {
            kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
        } else {
            held.reset();
        }
        ASSERT_NO_FATAL_FAILURE(deleteAndCommit({0, 2, 4, 6, 8, 10}));
        ASSERT_NO_FATAL_FAILURE(deleteAndCommit({12, 14, 16, 18, 20}));
        EXPECT_EQ(treeBlockBytes(out_ + "/ix"), after_second) << "later updates reuse the freed blocks";
        std::set<int32_t> live;
        for (int32_t d = 0; d < 120; ++d) live.insert(d);
        for (const auto &gone : {every_third, residue_three, std::vector<int32_t>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}}) {
            for (int32_t d : gone) live.erase(d);
        }
        EXPECT_EQ(search("red"), live);
        verify("ix");
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
    }
}

// In-place updates under file-system faults: every step of a deletion and
// of a merge (block writes, companion writes, key file writes, flushes,
// renames) fails once, or the process "dies" there and every later step
// fails. Afterwards the index holds exactly the old or the new version
// (every key of both halves with its postings, and the deletion lists), it
// verifies, and the next deletion succeeds. Without faults, everything an
// update publishes is on stable storage before the rename that publishes
// it.
class BlockedUpdateFaultTest : public BlockedUpdateTest {
protected:
    BlockedUpdateFaultTest() : template_(dir_.file("template")) {}

    // Every key of both halves with its postings, and both deletion lists:
    // all that decides what a search finds.
    struct State {
        KeyMap main;
        KeyMap supp;
        std::vector<int32_t> main_deleted;
        std::vector<int32_t> supp_deleted;
        bool operator==(const State &) const = default;
    };

    State state() {
        ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
        State s;
        const auto keysOfHalf = [](ndx::OpenHalf &half) {
            KeyMap keys;
            for (auto &[k, p] : ndx::testing::readPair(half.primary)) {
                if (!p.docs.empty()) keys[k] = p;
            }
            return keys;
        };
        s.main = keysOfHalf(reader.mainHalf());
        s.main_deleted = reader.mainHalf().deleted.numbers();
        if (ndx::OpenHalf *supp = reader.supplementaryHalf()) {
            s.supp = keysOfHalf(*supp);
            s.supp_deleted = supp->deleted.numbers();
        }
        return s;
    }

    NDXStatus deleteDocs(std::vector<int32_t> docs) {
        NDXStatus st{};
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), docs.data(), static_cast<int32_t>(docs.size()), nullptr,
                     &st);
        if (st.retcode == 0) NDXdeleteDocFinish(h, 'G', &st);
        return st;
    }

    NDXStatus mergeHalves() {
        NDXStatus st{};
        void *h = nullptr;
        NDXSysParm quiet{};
        quiet.displaylog = 'N';
        NDX_mergeIndex(&h, "ix", out_.c_str(), work_.c_str(), &quiet, &st);
        if (st.retcode == 0) NDX_mergeIndexFinish(h, 'G', &st);
        return st;
    }

    // A blocked main half of 16 documents ("red" often enough for a
    // posting tree) and a supplementary half of 6 with a replacement.
    void makeTemplate() {
        std::vector<Doc> docs;
        for (int32_t d = 0; d < 16; ++d) {
            std::string text;
            for (int r = 0; r < 80; ++r) text += " red red red red " + letterWord(d % 5) + " " + letterWord(100 + d);
            docs.push_back({d, text + (d % 2 == 0 ? " blue" : "")});
        }
        buildBlocked("ix", docs);
        ASSERT_GT(treeKeys("ix"), 0);
        std::vector<Doc> more{{4, "blue green " + letterWord(3), NDX_DOC_REPLACEMENT}};
        for (int32_t d = 16; d < 21; ++d) more.push_back({d, "red blue " + letterWord(200 + d)});
        addDocs(more);
        std::filesystem::copy(out_, template_, std::filesystem::copy_options::recursive);
    }

    void restoreTemplate() {
        std::filesystem::remove_all(out_);
        std::filesystem::remove_all(work_);
        std::filesystem::copy(template_, out_, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(work_);
    }

    std::string template_;
};

TEST_F(BlockedUpdateFaultTest, EveryStepMayFailOrCrashAndTheIndexIsOldOrNew) {
    ASSERT_NO_FATAL_FAILURE(makeTemplate());
    struct Operation {
        const char *what;
        std::function<NDXStatus()> run;
    };
    const Operation operations[] = {
        {"deletion", [this] { return deleteDocs({3, 10, 17}); }},
        {"merge", [this] { return mergeHalves(); }},
    };
    const std::vector<int32_t> next_deletion{0, 18};
    for (const Operation &op : operations) {
        restoreTemplate();
        const State old_state = state();
        ASSERT_EQ(deleteDocs(next_deletion).retcode, 0);
        const State old_after_next = state();
        restoreTemplate();
        {
            ndx::testing::FaultFileSystem fs;
            ndx::testing::UseFileSystem use(fs);
            ASSERT_EQ(op.run().retcode, 0) << op.what;
            EXPECT_EQ(fs.orderViolations(), std::vector<std::string>{}) << op.what;
            EXPECT_EQ(fs.unflushedRenames(), std::vector<std::string>{}) << op.what;
        }
        const State new_state = state();
        ASSERT_NE(new_state, old_state) << op.what;
        ASSERT_EQ(deleteDocs(next_deletion).retcode, 0);
        const State new_after_next = state();

        for (bool crash : {false, true}) {
            bool hit = true;
            int olds = 0;
            int news = 0;
            for (long n = 1; hit; ++n) {
                SCOPED_TRACE(std::string(op.what) + (crash ? ", crash" : ", failing once") + " at step " +
                             std::to_string(n));
                restoreTemplate();
                // Flushes are only recorded by the fault file system, so
                // the checks after the fault run under it too.
                ndx::testing::FaultFileSystem fs;
                ndx::testing::UseFileSystem use(fs);
                if (crash) {
                    fs.crashAtStep(n);
                } else {
                    fs.failStep(n, n % 2 == 0 ? ENOSPC : EIO);
                }
                op.run();
                hit = fs.faultHit();
                fs.noFaults();
                const State seen = state();
                const bool is_old = seen == old_state;
                ASSERT_TRUE(is_old || seen == new_state);
                (is_old ? olds : news) += 1;
                verify("ix");
                ASSERT_EQ(st_.retcode, 0) << st_.errcode;
                const NDXStatus next = deleteDocs(next_deletion);
                ASSERT_EQ(next.retcode, 0) << next.errcode << " " << next.errfname1;
                ASSERT_EQ(state(), is_old ? old_after_next : new_after_next);
            }
            EXPECT_GT(olds, 10) << "faults before the commit point leave the old version";
            EXPECT_GT(news, 0) << "faults after the commit point leave the new version";
        }
    }
}

}  // namespace
