// Commits under file-system faults: for every step of an add, a deletion
// and a rebuild, the step fails once (EIO, ENOSPC) or the process "dies"
// there (every later step fails). Afterwards a search, before any writer
// runs, sees exactly the old or the new index; the next writer succeeds
// and keeps what the search saw. Without faults, every file a commit
// publishes is on stable storage before the rename that publishes it, and
// the renames' directories are flushed after them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "frame/fault_file_system.h"
#include "ndx_search.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::FaultFileSystem;
using ndx::testing::UseFileSystem;

const char *const kWords[] = {"apple", "berry", "cherry", "damson", "elder", "fig"};

// Word w is left out when (docno + w) % 3 == 0, then word docno % 6 is appended. For docno 1,
// cherry and fig drop out and berry is appended, so word counts differ per document and every add
// or deletion changes search counts.
std::string documentText(int32_t docno) {
    std::string text;
    for (int w = 0; w < 6; ++w) {
        if ((docno + w) % 3 != 0) text += std::string(kWords[w]) + " ";
    }
    return text + kWords[docno % 6];
}

// What searches see: per word, the return code, documents and occurrences.
using Fingerprint = std::vector<std::array<int32_t, 3>>;

std::string describe(const Fingerprint &f) {
    std::string out;
    for (const auto &[retcode, docs, occs] : f) {
        out += "(" + std::to_string(retcode) + " " + std::to_string(docs) + " " + std::to_string(occs) + ")";
    }
    return out;
}

// Runs whole writer operations on a copied template index while a fault file system fails chosen
// steps, then checks what searches and the next writer see.
class CommitFaultTest : public BuildApiTest {
protected:
    CommitFaultTest() : template_(dir_.file("template")) { quiet_.displaylog = 'N'; }

    // Stops at the first non-zero retcode and calls Last and Term only while the status is still
    // clean. It returns the status instead of asserting, because fault runs are expected to fail.
    NDXStatus build(char operation, int32_t first, int32_t last) {
        NDXStatus st{};
        void *h = nullptr;
        int32_t maxdoc = 0;
        NDXcreateIndexInit(&h, "ix", out_.c_str(), work_.c_str(), operation, 'B', nullptr, &quiet_, &maxdoc, &st);
        for (int32_t d = first; d <= last && st.retcode == 0; ++d) {
            const std::string text = documentText(d);
            int32_t start = 0;
            NDXcreateIndexOneDoc(h, text.data(), static_cast<int32_t>(text.size()), d, &start, nullptr, &st);
        }
        if (st.retcode == 0) NDXcreateIndexLast(h, &st);
        if (st.retcode == 0) NDXcreateIndexTerm(h, 'G', &st);
        return st;
    }

    // Finish with 'G' runs only after a successful NDXdeleteDoc.
    NDXStatus deleteDocs(std::vector<int32_t> docs) {
        NDXStatus st{};
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), docs.data(), static_cast<int32_t>(docs.size()), nullptr,
                     &st);
        if (st.retcode == 0) NDXdeleteDocFinish(h, 'G', &st);
        return st;
    }

    // Counts documents and occurrences per word with no work directory. The retcode is kept in
    // each entry so a failing search forms its own state instead of matching one.
    Fingerprint fingerprint() {
        Fingerprint f;
        for (const char *word : kWords) {
            NDXSearchCond cond{};
            cond.codepage = 1;
            cond.cond_type = NDX_COND_QUERY;
            cond.query = word;
            NDXResult res{};
            res.res_type = NDX_RESULT_COUNT;
            NDXStatus st{};
            NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, cond, nullptr, nullptr, nullptr, &res, &st);
            f.push_back({st.retcode, res.result_docnum, res.result_occnum});
        }
        return f;
    }

    // An index with a main half, a supplementary half and a main list.
    void makeTemplate() {
        // Docs 0–5 form the main half, docs 6–8 the supplementary half, and deleting doc 1 gives
        // the main list; the copy lets every run start from identical files.
        ASSERT_EQ(build('N', 0, 5).retcode, 0);
        ASSERT_EQ(build('A', 6, 8).retcode, 0);
        ASSERT_EQ(deleteDocs({1}).retcode, 0);
        std::filesystem::copy(out_, template_, std::filesystem::copy_options::recursive);
    }

    void restoreTemplate() {
        std::filesystem::remove_all(out_);
        // The work directory is recreated empty so nothing left by a faulted run reaches the next
        // one.
        std::filesystem::remove_all(work_);
        std::filesystem::copy(template_, out_, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(work_);
    }

    struct Operation {
        const char *what;
        std::function<NDXStatus(CommitFaultTest &)> run;
    };
    static std::vector<Operation> operations() {
        return {
            {"add", [](CommitFaultTest &t) { return t.build('A', 9, 10); }},
            {"deletion", [](CommitFaultTest &t) { return t.deleteDocs({2, 7}); }},
            {"rebuild", [](CommitFaultTest &t) { return t.build('N', 0, 3); }},
        };
    }

    std::string template_;
    NDXSysParm quiet_{};
};

TEST_F(CommitFaultTest, EveryStepMayFailOrCrashAndTheIndexIsOldOrNew) {
    makeTemplate();
    struct Mode {
        const char *what;
        bool crash;  // else the step fails once, with EIO or (every other step) ENOSPC
    };
    const Mode modes[] = {{"failing once", false}, {"crash", true}};
    // Deleting this document is the next writer run after each fault, to show it keeps whichever
    // state the search saw.
    constexpr int32_t kNextDeletion = 4;
    for (const Operation &op : operations()) {
        restoreTemplate();
        // Old and new states are each recorded both alone and after the follow-up deletion, so a
        // faulted run can be compared against either branch.
        const Fingerprint old_state = fingerprint();
        ASSERT_EQ(deleteDocs({kNextDeletion}).retcode, 0);
        const Fingerprint old_after_next = fingerprint();
        restoreTemplate();
        ASSERT_EQ(op.run(*this).retcode, 0) << op.what;
        const Fingerprint new_state = fingerprint();
        // If the operation left searches unchanged, old and new could not be told apart and the
        // test would prove nothing.
        ASSERT_NE(new_state, old_state) << op.what;
        ASSERT_EQ(deleteDocs({kNextDeletion}).retcode, 0);
        const Fingerprint new_after_next = fingerprint();

        for (const Mode &mode : modes) {
            bool hit = true;
            // n is the file-system step that faults. Once an operation finishes without reaching
            // step n, faultHit is false and the loop ends after checking that last run.
            for (long n = 1; hit; ++n) {
                SCOPED_TRACE(std::string(op.what) + ", " + mode.what + " at step " + std::to_string(n));
                restoreTemplate();
                FaultFileSystem fs;
                UseFileSystem use(fs);
                if (mode.crash) {
                    fs.crashAtStep(n);
                } else {
                    // Even steps fail with ENOSPC and odd ones with EIO, so both errors are hit
                    // across the steps.
                    fs.failStep(n, n % 2 == 0 ? ENOSPC : EIO);
                }
                // The status is ignored because a fault may make the operation fail; only the
                // index state afterwards is checked.
                op.run(*this);
                hit = fs.faultHit();
                // Faults are switched off first so the search and the follow-up writer run on a
                // working file system.
                fs.noFaults();
                const Fingerprint seen = fingerprint();
                const bool is_old = seen == old_state;
                ASSERT_TRUE(is_old || seen == new_state) << describe(seen) << " old " << describe(old_state) << " new "
                                                         << describe(new_state);
                const NDXStatus next = deleteDocs({kNextDeletion});
                ASSERT_EQ(next.retcode, 0) << next.errcode << " " << next.errfname1;
                // The follow-up writer must build on exactly the state the search saw, old or new.
                ASSERT_EQ(fingerprint(), is_old ? old_after_next : new_after_next);
            }
        }
    }
}

TEST_F(CommitFaultTest, ACommitFlushesWhatItPublishesBeforeAndAfterItsRenames) {
    makeTemplate();
    for (const Operation &op : operations()) {
        SCOPED_TRACE(op.what);
        restoreTemplate();
        FaultFileSystem fs;
        {
            // The inner scope ends the file-system override before the recorded flush order is
            // inspected.
            UseFileSystem use(fs);
            ASSERT_EQ(op.run(*this).retcode, 0);
        }
        // Both lists must be empty: no file published before it reached stable storage, and no
        // rename whose directory was left unflushed.
        EXPECT_EQ(fs.orderViolations(), std::vector<std::string>{});
        EXPECT_EQ(fs.unflushedRenames(), std::vector<std::string>{});
    }
}

}  // namespace
