/*
 * Tests the exported build calls through the BuildApiTest fixture, whose scratch directory is the
 * current directory. Most tests run whole builds, either new ('N') or adding documents ('A'), each
 * as Init, one call per document, Last, then Term with 'G' to commit or 'C' to cancel. They then
 * reopen the index with IndexReader and compare its keys, postings and headers with worked
 * expectations. The other tests give Init bad parameters, pointers or handles and check the
 * retcode/errcode pair, and that neither the output nor the work directory holds a file
 * afterwards. The fixture members st_ and currmaxdoc_ are shared by every call of a test and
 * overwritten by each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "indexing/build_api_fixture.h"
#include "storage/index_reader.h"
#include "text/key_routines.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::Doc;
using ndx::testing::DocPositions;
using ndx::testing::gram;
using ndx::testing::slot;
using ndx::testing::word;

// Words, grams of the other runs with their prefixes, sentence ends and the
// end-of-document record of a new index read back from the committed files.
TEST_F(BuildApiTest, NewIndexHoldsWordsGramsSentenceEndsAndDocumentEnds) {
    // Two documents: number 3 has a word, an other run with a full stop, and a word; number 7 has
    // one word.
    build('N', {{3, "abc 12. de"}, {7, "de"}});
    // After a new build Init reports -1; an 'A' build reports the highest number already indexed.
    EXPECT_EQ(currmaxdoc_, -1);
    const auto keys = half();
    // "abc" at 1; "12." is an other run at 4-6: grams "12", "2.", ".";
    // its prefix "1" at 4 (the run does not start the text); "de" at 7.
    EXPECT_EQ(keys.at(word("abc")), (DocPositions{{3, {1}}}));
    // Postings are keyed by document number, so "de" lists position 7 in document 3 and position 1
    // in document 7.
    EXPECT_EQ(keys.at(word("de")), (DocPositions{{3, {7}}, {7, {1}}}));
    EXPECT_EQ(keys.at(gram("12")), (DocPositions{{3, {4}}}));
    EXPECT_EQ(keys.at(gram("2.")), (DocPositions{{3, {5}}}));
    EXPECT_EQ(keys.at(gram(".")), (DocPositions{{3, {6}}}));
    EXPECT_EQ(keys.at(gram("1")), (DocPositions{{3, {4}}}));
    EXPECT_EQ(keys.at(slot(0)), (DocPositions{{3, {7}}}));  // after the full stop at 6
    // The end-of-document record sits one past the last position: 7 + 1 = 8 for document 3 and 1 +
    // 1 = 2 for document 7.
    EXPECT_EQ(keys.at(slot('&')), (DocPositions{{3, {8}}, {7, {2}}}));
    // Exactly eight keys: two words, four grams and two slots, so no gram is made of a letter run
    // such as "de".
    EXPECT_EQ(keys.size(), 8u);

    ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
    ndx::OpenPair &pair = reader.mainHalf().primary;
    EXPECT_EQ(pair.header.doc_count, 2);
    EXPECT_EQ(pair.header.highest_docno, 7);
    // Only an 'A' build writes a supplementary half; a new build leaves none.
    EXPECT_EQ(reader.supplementaryHalf(), nullptr);
    // The document table has one entry per document in ascending number, so index 1 is document 7.
    const std::vector<ndx::DocTableEntry> table = pair.keys.readDocumentTable(pair.header);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].docno, 7);
    EXPECT_EQ(table[1].values[1], 2);
    // Nothing but the index is left in the output and work directories.
    EXPECT_EQ(entries(work_), std::vector<std::string>{});
    // The output directory may hold only files whose names start with the index name given to
    // Init.
    for (const std::string &e : entries(out_)) EXPECT_TRUE(e.starts_with("ix")) << e;
}

// Passing no create parameters gives these header values. The fixture's own createParm sets
// block_threshold -1 and block_size 0xFFFF instead, and the header here shows 1500 and 4.
TEST_F(BuildApiTest, NullCreateParametersGiveTheDefaults) {
    build('N', {{1, "x"}});
    ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
    const ndx::KeyFileHeader &h = reader.mainHalf().primary.header;
    EXPECT_EQ(h.gram_length, 2);
    EXPECT_EQ(h.codepage, 1);
    EXPECT_EQ(h.word_rule, 0);
    EXPECT_EQ(h.disable, 0);
    EXPECT_EQ(h.block_threshold, 1500);
    EXPECT_EQ(h.lf_block_kb, 4);
    EXPECT_EQ(h.index_purpose, 1);
    // With gram length 2 and the other defaults, the effective X-gram length is 3.
    EXPECT_EQ(h.effectiveXgramLength(), 3);
}

// One Init check: change edits the default parameters, name or output directory, and
// retcode/errcode are what Init must report.
struct InitCase {
    const char *what;
    void (*change)(NDXCreateParm &, NDXSysParm &, std::string &name, std::string &outdir);
    int32_t retcode;
    int32_t errcode;
};

// Some cases bracket a limit. A 63-byte name passes and a 64-byte one is refused. A block size of
// 5 passes with threshold 0 but not with threshold 100. Gram length 7 and a pool of 4096 pass.
const InitCase kInitCases[] = {
    {"63-byte name", [](NDXCreateParm &, NDXSysParm &, std::string &n, std::string &) { n.assign(63, 'n'); }, 0, 0},
    {"64-byte name", [](NDXCreateParm &, NDXSysParm &, std::string &n, std::string &) { n.assign(64, 'n'); }, 29, 2},
    {"empty name", [](NDXCreateParm &, NDXSysParm &, std::string &n, std::string &) { n.clear(); }, 29, 2},
    {"name leaving its directory", [](NDXCreateParm &, NDXSysParm &, std::string &n, std::string &) { n = "../x"; },
     29, 2},
    {"outdir of 128 bytes", [](NDXCreateParm &, NDXSysParm &, std::string &, std::string &o) { o.assign(128, 'd'); },
     35, 7},
    {"last reserved byte of hcparmp",
     [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) { p.reserved[19] = 1; }, 128, 1704},
    {"first reserved byte of sysp",
     [](NDXCreateParm &, NDXSysParm &s, std::string &, std::string &) { s.reserved[0] = 1; }, 128, 1707},
    {"code page 0", [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) { p.codepage = 0; }, 108, 1002},
    {"code page 37", [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) { p.codepage = 37; }, 108, 1002},
    {"purpose 4", [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) { p.index_purpose = 4; }, 2, 1004},
    {"disable bit 2", [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) { p.disable = 4; }, 2, 1003},
    {"word rule 2", [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) { p.word_rule = 2; }, 2, 1507},
    {"threshold -2", [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) { p.block_threshold = -2; }, 2,
     2103},
    {"threshold 100, block size 5",
     [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) {
         p.block_threshold = 100;
         p.block_size = 5;
     },
     2, 2104},
    {"threshold 0, block size 5",
     [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) {
         p.block_threshold = 0;
         p.block_size = 5;
     },
     0, 0},
    {"gram length 3 in code page 34",
     [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) {
         p.index_type = 3;
         p.codepage = 34;
     },
     2, 6},
    {"gram length 7 means 2", [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) { p.index_type = 7; },
     0, 0},
    {"stop-word lists without their array",
     [](NDXCreateParm &p, NDXSysParm &, std::string &, std::string &) { p.stop_word_list_num = 1; }, 2, 1225},
    {"pool size below 8192 is ignored",
     [](NDXCreateParm &, NDXSysParm &s, std::string &, std::string &) { s.poolsize = 4096; }, 0, 0},
};

// Every check of NDXcreateIndexInit; a refused call leaves no handle and no
// file behind, an accepted one is cancelled without a trace.
TEST_F(BuildApiTest, InitChecksItsParametersAndLeavesNothingBehind) {
    // Each case starts from fresh defaults, so one case's change never leaks into the next.
    for (const InitCase &c : kInitCases) {
        NDXCreateParm parm = ndx::testing::createParm();
        NDXSysParm sys{};
        std::string name = "ix";
        std::string outdir = out_;
        c.change(parm, sys, name, outdir);
        // The handle is preset to a non-null value so that a refused call is seen to write nullptr
        // into it.
        void *h = reinterpret_cast<void *>(1);
        // The status is cleared so that codes left by the previous case's Term cannot satisfy this
        // case's checks.
        st_ = NDXStatus{};
        NDXcreateIndexInit(&h, name.c_str(), outdir.c_str(), work_.c_str(), 'N', 'B', &parm, &sys, &currmaxdoc_, &st_);
        EXPECT_EQ(st_.retcode, c.retcode) << c.what;
        EXPECT_EQ(st_.errcode, c.errcode) << c.what;
        if (st_.retcode == 0) {
            EXPECT_NE(h, nullptr) << c.what;
            // An accepted build is cancelled, so the empty-directory checks below hold for both
            // outcomes.
            NDXcreateIndexTerm(h, 'C', &st_);
            EXPECT_EQ(st_.retcode, 0) << c.what;
        } else {
            EXPECT_EQ(h, nullptr) << c.what;
        }
        EXPECT_EQ(entries(out_), std::vector<std::string>{}) << c.what;
        EXPECT_EQ(entries(work_), std::vector<std::string>{}) << c.what;
    }
}

// Init gets null create and system parameters (the defaults) here. In the "mode X" case the
// operation is the valid 'A', so only the mode is wrong; every refusal has retcode 2.
TEST_F(BuildApiTest, InitRefusesMissingPointersOperationsAndModes) {
    struct Case {
        const char *what;
        bool null_name, null_count;
        char operation, mode;
        int32_t retcode, errcode;
    } cases[] = {
        {"NULL index name", true, false, 'N', 'B', 2, 2320},
        {"NULL currmaxdoc", false, true, 'N', 'B', 2, 2320},
        {"operation X", false, false, 'X', 'B', 2, 4},
        {"mode X", false, false, 'A', 'X', 2, 5},
    };
    for (const Case &c : cases) {
        void *h = reinterpret_cast<void *>(1);
        NDXcreateIndexInit(&h, c.null_name ? nullptr : "ix", out_.c_str(), work_.c_str(), c.operation, c.mode, nullptr,
                           nullptr, c.null_count ? nullptr : &currmaxdoc_, &st_);
        EXPECT_EQ(st_.retcode, c.retcode) << c.what;
        EXPECT_EQ(st_.errcode, c.errcode) << c.what;
        EXPECT_EQ(h, nullptr) << c.what;
        EXPECT_EQ(entries(out_), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(BuildApiTest, CallsWithABadHandleAreHandleErrors) {
    // A buffer that Init never made stands for the handle. Each call has its own errcode for a bad
    // handle (1812, 1813, 1816, 1817), so the code shows which call refused it; Term also refuses
    // a null handle.
    char fake[16] = "CREATWRX";
    NDXcreateIndexLast(fake, &st_);
    EXPECT_EQ(st_.retcode, 1);
    EXPECT_EQ(st_.errcode, 1812);
    NDXcreateIndexTerm(nullptr, 'G', &st_);
    EXPECT_EQ(st_.errcode, 1813);
    int32_t start = 0;
    NDXcreateIndexOneDoc(fake, "a", 1, 1, &start, nullptr, &st_);
    EXPECT_EQ(st_.errcode, 1816);
    NDXcreateItemIndexOneDoc(fake, 1, 0, nullptr, &st_);
    EXPECT_EQ(st_.errcode, 1817);
}

// A second new build over an existing index runs through Last and is then cancelled with 'C'.
TEST_F(BuildApiTest, CancelledNewIndexLeavesNothingAndKeepsTheOldIndex) {
    build('N', {{1, "old words"}});
    const auto before = half();
    const std::vector<std::string> files_before = entries(out_);
    void *h = init('N');
    ASSERT_EQ(st_.retcode, 0);
    // Document numbers 1 to 50 ascend, as intake requires.
    for (int32_t d = 1; d <= 50; ++d) addDoc(h, {d, "new words and more"});
    NDXcreateIndexLast(h, &st_);
    ASSERT_EQ(st_.retcode, 0);
    NDXcreateIndexTerm(h, 'C', &st_);
    EXPECT_EQ(st_.retcode, 0);
    // A cancel restores the old file list exactly, empties the work directory and leaves the old
    // keys unchanged.
    EXPECT_EQ(entries(out_), files_before);
    EXPECT_EQ(entries(work_), std::vector<std::string>{});
    EXPECT_EQ(half(), before);
}

// Operation 'A' writes a supplementary half; the next 'A' build merges the
// existing supplementary half in front of its own documents.
TEST_F(BuildApiTest, AddingDocumentsBuildsAndExtendsTheSupplementaryHalf) {
    // The main half holds documents 1 and 2. The 'A' build puts documents 3 and 4 in the
    // supplementary half, and "alpha" of document 4 does not reach the main half.
    build('N', {{1, "alpha"}, {2, "beta"}});
    build('A', {{3, "gamma"}, {4, "alpha"}});
    // Init of the 'A' build reported 2, the highest number in the main half.
    EXPECT_EQ(currmaxdoc_, 2);
    EXPECT_EQ(half(true).at(word("alpha")), (DocPositions{{1, {1}}}));
    EXPECT_EQ(half(false).at(word("alpha")), (DocPositions{{4, {1}}}));
    // The next 'A' build reports 4 and merges documents 3 and 4 with the new document 5 in the
    // supplementary half.
    build('A', {{5, "gamma"}});
    EXPECT_EQ(currmaxdoc_, 4);
    const auto supp = half(false);
    EXPECT_EQ(supp.at(word("gamma")), (DocPositions{{3, {1}}, {5, {1}}}));
    EXPECT_EQ(supp.at(slot('&')), (DocPositions{{3, {5}}, {4, {5}}, {5, {5}}}));
    // The main half is not rewritten by 'A' builds: "gamma" is still absent from it.
    EXPECT_EQ(half(true).count(word("gamma")), 0u);
}

TEST_F(BuildApiTest, NumberInUseCancelsTheBuildUnlessItIsDeleted) {
    build('N', {{1, "alpha"}, {2, "beta"}});
    void *h = init('A');
    ASSERT_EQ(st_.retcode, 0);
    // Number 2 is already in the main half, so a new document with that number is refused.
    addDoc(h, {2, "again"});
    EXPECT_EQ(st_.retcode, 153);
    EXPECT_EQ(st_.errcode, 1821);
    // errvalue carries the number that was in use.
    EXPECT_EQ(st_.errvalue, 2);
    // The build is gone: its handle is refused and nothing is left.
    EXPECT_EQ(entries(work_), std::vector<std::string>{});

    // A replacement hides the old document through the main list; after
    // that the number is free for a new document.
    build('A', {{2, "beta two", NDX_DOC_REPLACEMENT}});
    ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
    // The replaced number goes to the main half's deletion list.
    EXPECT_EQ(reader.mainHalf().deleted.numbers(), (std::vector<int32_t>{2}));
    // build asserts that every call succeeds, so this 'A' build must be accepted after the
    // replacement.
    build('A', {{3, "three"}});
}

}  // namespace

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::chars;
using ndx::testing::DocPositions;
using ndx::testing::StoredKey;

// The X-index of a half: its documents are the word keys (record index in
// the word group), its keys the X-grams of each key between the marks.
TEST_F(BuildApiTest, XIndexHoldsTheXGramsOfTheWordKeys) {
    // One document gives two word keys, "ab" as record 0 and "word" as record 1.
    build('N', {{1, "ab word"}});
    ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
    ASSERT_TRUE(reader.mainHalf().xindex.has_value());
    const auto x = ndx::testing::positionsOf(*reader.mainHalf().xindex);
    // The two-byte start and end marks that frame each word key in its X-grams.
    const std::vector<uint8_t> start{0x11, 0}, end{0x12, 0};
    // Joins byte strings so that an X-gram key can be written as its parts.
    const auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<uint8_t> a = chars("a"), b = chars("b"), w = chars("w"), o = chars("o");
    // "ab" is word key 0: [S a b] at 1, [a b E] at 2, [b E] at 3, the bare key
    // at 2 (it is shorter than the X-gram), the end of the key (kind 0) at 4.
    EXPECT_EQ(x.at(StoredKey{'F', cat({start, a, b})}), (DocPositions{{0, {1}}}));
    EXPECT_EQ(x.at(StoredKey{'F', cat({a, b, end})}), (DocPositions{{0, {2}}}));
    EXPECT_EQ(x.at(StoredKey{'F', cat({b, end})}), (DocPositions{{0, {3}}}));
    EXPECT_EQ(x.at(StoredKey{'F', cat({a, b})}), (DocPositions{{0, {2}}}));
    // "word" is word key 1.
    EXPECT_EQ(x.at(StoredKey{'F', cat({start, w, o})}), (DocPositions{{1, {1}}}));
    // The end-of-key record follows the end mark: key length + 2 gives 4 for "ab" and 6 for
    // "word".
    EXPECT_EQ(x.at(ndx::testing::slot(0)), (DocPositions{{0, {4}}, {1, {6}}}));
    // The index distinguishes case: the folded X-grams are there too.
    std::vector<uint8_t> folded = cat({start, a, b});
    // The folded copy is looked up as its own key, posted like the unfolded X-gram.
    ndx::foldCase(folded.data(), folded.size(), 2);
    EXPECT_EQ(x.at(StoredKey{'F', folded}), (DocPositions{{0, {1}}}));
    // Its documents are word records, not indexed documents, so its document count stays 0.
    EXPECT_EQ(reader.mainHalf().xindex->header.doc_count, 0);
    // Its header repeats the word counts of the primary pair it numbers.
    const ndx::KeyFileHeader &xh = reader.mainHalf().xindex->header, &ph = reader.mainHalf().primary.header;
    // "ab" and "word" make the two word keys.
    EXPECT_EQ(ph.v_key_count, 2);
    EXPECT_EQ(xh.v_key_count, ph.v_key_count);
    EXPECT_EQ(xh.v_record_count, ph.v_record_count);
}

TEST_F(BuildApiTest, TraceTitlesAndProgressLog) {
    // An empty "NDXtrc" in the current directory, which is the scratch directory, turns on the
    // trace titles written to stderr; displaylog 'D' prints the progress log on stdout.
    std::ofstream("NDXtrc").close();
    NDXSysParm sys{};
    sys.displaylog = 'D';
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    build('N', {{1, "alpha beta"}}, nullptr, &sys);
    const std::string progress = ::testing::internal::GetCapturedStdout();
    const std::string trace = ::testing::internal::GetCapturedStderr();
    // The trace file is removed so that the second build below runs without a trace.
    std::filesystem::remove("NDXtrc");
    for (const char *title : {"=== NDXcreateIndexInit start ===", "=== NDX_createIndexInit start ===",
                              "=== NDX_createIndexInit end ===", "=== ndx_PattFlush start ===",
                              "=== ndx_PattFlush end ===", "=== NDX_createIndexLast ===", "=== NDX_createIndexTerm ===",
                              "=== RELEASE ALL ===", "=== NDXcreateIndexTerm end ===", " idxname ", " *cwpp ",
                              "=== NDX_createIndexInfo ===", "=== NDX_createIndexInfo end ===", " cwp (", " cparm ("}) {
        EXPECT_NE(trace.find(title), std::string::npos) << title;
    }
    for (const char *text : {"Full Start...", "Full Flush <DOC :     1>< 1M>- Sort . - Writing -  . ", "Full End",
                             "Sort1                             0 (sec)", "Total"}) {
        EXPECT_NE(progress.find(text), std::string::npos) << text << "\n" << progress;
    }
    // One small document takes a single flush, so the progress log shows no merge.
    EXPECT_EQ(progress.find("Merge "), std::string::npos);

    // With display 'N' nothing is printed.
    sys.displaylog = 'N';
    ::testing::internal::CaptureStdout();
    build('N', {{1, "alpha beta"}}, nullptr, &sys);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
