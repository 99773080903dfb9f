// The index attributes a part hands out, and the blocking decision that
// the build records for the block storage of its postings.
#include "indexing/index_info.h"

#include <gtest/gtest.h>

#include <cstring>

#include "indexing/build_api_fixture.h"
#include "indexing/build_handle.h"
#include "indexing/section_merge.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::createParm;
using ndx::testing::Doc;

// Opens builds in the fixture's output and work directories under the index name "ix", and reads
// the attribute record of a part.
class IndexInfoTest : public BuildApiTest {
protected:
    ndx::BuildHandle *open(char operation, const NDXCreateParm *parm, const NDXSysParm *sys = nullptr) {
        int32_t currmax = 0;
        return ndx::openBuild({"ix", out_.c_str(), work_.c_str(), operation, 'B', parm, sys}, &currmax);
    }
    // The 0xAA prefill makes any byte the copy leaves unwritten visible, including the filler
    // bytes checked below.
    static ndx::CParm info(const ndx::PartBuild *part) {
        ndx::CParm c;
        std::memset(&c, 0xAA, sizeof c);
        ndx::NDX_createIndexInfo(part, &c);
        return c;
    }
};

TEST_F(IndexInfoTest, AttributesOfBothPartsOfAUtf8Index) {
    // The expectations below take gram length 2, X-gram length 3 and code page 34 from this call.
    NDXCreateParm p = createParm(3, 2, 34);
    p.disable = 1;
    p.word_rule = 1;
    p.block_size = 8;
    ndx::BuildHandle *h = open('N', &p);
    const ndx::CParm text = info(h->text.get());
    const ndx::CParm item = info(h->item.get());
    ndx::cancelBuild(h);

    EXPECT_EQ(text.gram_length, 2);
    EXPECT_EQ(text.xgram_length, 3);
    // Code page 34 gives the wider internal character width; stored width stays 2.
    EXPECT_EQ(text.char_width, 3);
    EXPECT_EQ(text.stored_width, 2);
    EXPECT_EQ(std::memcmp(text.marks, "\x11\x12\x08\x00", 4), 0);
    EXPECT_EQ(text.codepage, 34);
    EXPECT_EQ(text.purpose, 1);
    EXPECT_EQ(text.disable, 1);
    EXPECT_EQ(text.word_rule, 1);
    // With disable 1 the record carries no fold routine.
    EXPECT_EQ(text.fold_case, nullptr) << "words are folded at intake";
    EXPECT_EQ(text.set_mark, &ndx::setKeyMark);
    EXPECT_EQ(text.test_mark, &ndx::testKeyMark);
    // Not set by the test, so this is the default threshold.
    EXPECT_EQ(text.block_threshold, 1500);
    EXPECT_EQ(text.reserved50, 0xFFFF);
    EXPECT_EQ(text.nd_block_code, 0xFFFF);
    // block_size 8 arrives unchanged as the LF block size.
    EXPECT_EQ(text.lf_block_kb, 8);
    EXPECT_EQ(text.pool_share, 2);
    // The item part of the same build differs from the text part only in purpose, word rule and
    // pool share.
    EXPECT_EQ(item.purpose, 2);
    EXPECT_EQ(item.word_rule, 0);
    EXPECT_EQ(item.pool_share, 4);
    // The fixed fields and the filler as bytes.
    uint8_t bytes[sizeof(ndx::CParm)];
    std::memcpy(bytes, &text, sizeof bytes);
    EXPECT_EQ(bytes[12], 34);
    // No stop-word lists were asked for, so the flag byte is 0.
    EXPECT_EQ(bytes[56], 0);
    EXPECT_EQ(bytes[57], 2);
    // Bytes 16 to 23 hold the create attribute and reserved20, and 58 to 67 the reserved tail. All
    // must be zero despite the 0xAA prefill.
    for (std::size_t i : {16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 58u, 63u, 67u}) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(IndexInfoTest, DefaultsAndCaseFoldingRoutineByCodePage) {
    struct Case {
        const char *name;
        bool null_parm;
        uint8_t codepage;
        uint8_t stop_lists;
        ndx::CaseFoldRoutine fold;
        uint8_t stop_flag;
    };
    // A null parameter block falls back to defaults with code page 1. Code page 34 selects the
    // compacted fold routine. Asking for stop-word lists sets the flag to 0xFF.
    for (const Case &c : {Case{"NULL create parameters", true, 1, 0, &ndx::foldCase, 0},
                          Case{"code page 34 distinguishing case", false, 34, 0, &ndx::foldCompactedCase, 0},
                          Case{"stop words of the index", false, 1, 0xFF, &ndx::foldCase, 0xFF}}) {
        SCOPED_TRACE(c.name);
        NDXCreateParm p = createParm(1, 2, c.codepage);
        p.stop_word_list_num = c.stop_lists;
        ndx::BuildHandle *h = open('N', c.null_parm ? nullptr : &p);
        const ndx::CParm text = info(h->text.get());
        ndx::cancelBuild(h);
        EXPECT_EQ(text.codepage, c.codepage);
        EXPECT_EQ(text.char_width, c.codepage == 34 ? 3 : 2);
        EXPECT_EQ(text.fold_case, c.fold);
        EXPECT_EQ(text.block_threshold, 1500);
        EXPECT_EQ(text.lf_block_kb, 4) << "block code 4";
        EXPECT_EQ(text.stop_word_flag, c.stop_flag);
        // In each case the text part is the only part, so the share code is 1.
        EXPECT_EQ(text.pool_share, 1);
    }
}

TEST_F(IndexInfoTest, MissingOrUntaggedContextIsAHandleError) {
    ndx::CParm c{};
    // Zeroed bytes are not a tagged part context, so they fail the same way a null pointer does.
    alignas(ndx::PartBuild) unsigned char junk[sizeof(ndx::PartBuild)] = {};
    for (const ndx::PartBuild *part : {static_cast<const ndx::PartBuild *>(nullptr),
                                       reinterpret_cast<const ndx::PartBuild *>(junk)}) {
        const NDXStatus st = ndx::testing::statusOf([&] { ndx::NDX_createIndexInfo(part, &c); });
        EXPECT_EQ(st.retcode, 1);
        EXPECT_EQ(st.errcode, 12);
    }
}

// The case names show the rule. With threshold 4, sizes 1+2=3 reach 4-1 and block, while 1+1=2
// does not. A first input already in blocks blocks regardless. Threshold 1 accepts a total of 0.
// No inputs never block.
TEST(MergeStoresInBlocks, FirstInputInBlocksOrPostingSizesReachingTheThreshold) {
    struct Case {
        const char *name;
        int16_t threshold;
        std::vector<int32_t> posting_mb;
        bool first_in_blocks;
        bool blocked;
    };
    for (const Case &c : {Case{"sizes reach threshold - 1", 4, {1, 2}, false, true},
                          Case{"sizes below threshold - 1", 4, {1, 1}, false, false},
                          Case{"first input in block files", 1500, {1, 1}, true, true},
                          Case{"threshold 1 takes any size", 1, {0}, false, true},
                          Case{"no inputs", 1, {}, false, false}}) {
        SCOPED_TRACE(c.name);
        ndx::KeyFileHeader t{};
        t.block_threshold = c.threshold;
        std::vector<ndx::Section> inputs;
        for (int32_t mb : c.posting_mb) {
            ndx::Section s;
            s.header.posting_mb = mb;
            inputs.push_back(s);
        }
        // Only set in a case that has inputs, so front() is never called on an empty vector.
        if (c.first_in_blocks) inputs.front().header.storage_flags = ndx::kStoredInBlocks;
        EXPECT_EQ(ndx::mergeStoresInBlocks(inputs, t), c.blocked);
    }
}

// The target is marked for blocked postings when a new index is built with
// a threshold; the merge of the build's sections decides (a single section
// that is moved instead of merged gets the same decision), and a half that
// it puts in block files says so in its header: storage flag bit 0 and the
// block sizes; its block files sit in the index directory, its companions
// in the half directory, and it has no sequential posting file.
TEST_F(IndexInfoTest, BlockingDecisionIsRecordedForTheTarget) {
    struct Case {
        const char *name;
        char operation;
        int16_t threshold;
        int documents;  // many documents flush a small pool several times
        bool marked;
        bool blocked;
    };
    // Threshold -1 stands for the default of 1500, which these small builds never reach. Threshold
    // 0 turns marking off, and an extension is never marked.
    for (const Case &c : {Case{"new index, default threshold", 'N', -1, 20, true, false},
                          Case{"threshold 0 switches blocking off", 'N', 0, 20, false, false},
                          Case{"threshold 1, sections merged", 'N', 1, 20, true, true},
                          Case{"threshold 1, one section moved", 'N', 1, 1, true, true},
                          Case{"extending an index", 'A', 1, 20, false, false}}) {
        SCOPED_TRACE(c.name);
        NDXCreateParm p = createParm();
        p.block_threshold = c.threshold;
        // An extension needs an existing index with a base document before it can be opened with
        // 'A'.
        if (c.operation == 'A') build('N', {{1, "base"}}, &p);
        NDXSysParm sys{};
        // A pool of 8192 bytes makes twenty documents of 30 words flush several sections, while
        // one document leaves a single section to be moved.
        sys.poolsize = 8192;
        ndx::BuildHandle *h = open(c.operation, &p, &sys);
        EXPECT_EQ(h->text->markedForBlocks(), c.marked);
        for (int32_t d = 2; d < 2 + c.documents; ++d) {
            std::string text;
            for (int w = 0; w < 30; ++w) text += ndx::testing::letterWord(d * 100 + w) + " ";
            addDoc(h, {d, text});
            ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        }
        ndx::lastBuild(*h);
        EXPECT_EQ(h->text->blockedTarget(), c.blocked);
        ndx::termBuild(h, 'G');
        ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
        // An extension writes the supplementary half, and a new index writes the main half.
        ndx::OpenHalf &written = c.operation == 'A' ? *reader.supplementaryHalf() : reader.mainHalf();
        const ndx::KeyFileHeader &header = written.primary.header;
        EXPECT_EQ(header.storage_flags, c.blocked ? ndx::kStoredInBlocks : 0);
        // The block sizes are recorded the same way whether or not the postings went to block
        // files.
        EXPECT_EQ(header.sb_block_kb, 32);
        EXPECT_EQ(header.nd_block_kb, 4);
        EXPECT_EQ(header.lf_block_kb, 4);
        ndx::FileSet fs = written.primary.fs;
        // The block files in the index directory are shared by both halves:
        // the base that an extension starts from (one section, threshold 1)
        // keeps its postings there; the half directory's companions are the
        // written half's own.
        const bool block_files = c.blocked || c.operation == 'A';
        for (uint8_t file : {ndx::selector::kSbFile, ndx::selector::kNdFile, ndx::selector::kLfFile}) {
            EXPECT_EQ(ndx::fileExists(fs, file), block_files) << ndx::buildPath(fs, file);
            // Free lists exist only for a half that was itself blocked.
            EXPECT_EQ(ndx::fileExists(fs, file | ndx::selector::kFreeList), c.blocked);
        }
        EXPECT_EQ(ndx::fileExists(fs, ndx::selector::kPostingFile), !c.blocked);
        EXPECT_EQ(written.primary.header.block_threshold, c.threshold == -1 ? 1500 : c.threshold);
        // letterWord(201) is the second word of document 2 (d=2, w=1).
        EXPECT_EQ(ndx::testing::positionsOf(written.primary).at(ndx::testing::word(ndx::testing::letterWord(201))),
                  (ndx::testing::DocPositions{{2, {4}}})) << "after the three characters of the first word";
    }
}

}  // namespace
