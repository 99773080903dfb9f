/*
 * Tests the build parameter layer: decoding NDXCreateParm into CreateAttributes with the status of
 * each failed check, the operation and batchonline letter check, system settings from defaults, an
 * NDXSYS file in a scratch directory and the caller's NDXSysParm, the thread count from
 * NDX_BUILD_THREADS, and the pool share arithmetic. Decoding reports failures by throwing
 * CNdxException, and decodeStatus turns that into an NDXStatus so table cases can compare retcode
 * and errcode. Each create-parm case starts from baseParm and changes only the fields it tests.
 */
#include "indexing/build_params.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frame/status.h"
#include "frame/test_support.h"

namespace {

using ndx::CreateAttributes;
using ndx::testing::ScratchDir;

// A create parm that passes every check. Block threshold -1 and block size 0xFFFF are accepted,
// while threshold -2 is rejected with 2103 in the table below.
NDXCreateParm baseParm() {
    NDXCreateParm p{};
    p.index_type = 2;
    p.codepage = 1;
    p.index_purpose = 1;
    p.xgram_length = 3;
    p.block_threshold = -1;
    p.block_size = 0xFFFF;
    return p;
}

// The status a decode raises, or retcode 0.
NDXStatus decodeStatus(const NDXCreateParm &p, CreateAttributes *out = nullptr) {
    // checkGramLengths runs after the decode, so gram-length failures such as errcode 6 show up
    // here too. The out parameter is written only when both steps succeed.
    try {
        CreateAttributes a = ndx::decodeCreateParm(&p);
        ndx::checkGramLengths(a);
        if (out != nullptr) *out = a;
        return NDXStatus{};
    } catch (const ndx::CNdxException &e) {
        return e.status();
    }
}

// With a null parm every field takes its declared default, including char width 2 for code page 1.
TEST(CreateParm, NullGivesTheDefaults) {
    const CreateAttributes a = ndx::decodeCreateParm(nullptr);
    EXPECT_EQ(a.purpose, 1);
    EXPECT_EQ(a.codepage, 1);
    EXPECT_EQ(a.gram_length, 2);
    EXPECT_EQ(a.xgram_length, 3);
    EXPECT_EQ(a.word_rule, 0);
    EXPECT_EQ(a.disable, 0);
    EXPECT_EQ(a.block_threshold, 1500);
    EXPECT_EQ(a.block_size, 4);
    EXPECT_EQ(a.char_width, 2);
    EXPECT_EQ(a.stop_word_flag, 0);
}

struct ParmCase {
    const char *what;
    std::function<void(NDXCreateParm &)> change;
    int32_t retcode;
    int32_t errcode;
};

// Cases sit at range edges: purpose 1..3, code page 1..36, and only disable bits 0 and 1 allowed.
// With threshold 0, block files are off, so block size 5 goes unchecked; with threshold 100 it
// raises 2104. Index type 3 on code page 34 fails because that page's char width is 3 and 3 × 3 =
// 9 exceeds 6, while type 2 gives 2 × 3 = 6 and passes.
TEST(CreateParm, ChecksAndTheirCodes) {
    // Static so the list outlives the lambda that stores its address in paStopWordList.
    static const NDXStopWordList kList{"stop.txt"};
    const std::vector<ParmCase> cases = {
        {"defaults", [](NDXCreateParm &) {}, 0, 0},
        {"purpose 0", [](NDXCreateParm &p) { p.index_purpose = 0; }, 2, 1004},
        {"purpose 4", [](NDXCreateParm &p) { p.index_purpose = 4; }, 2, 1004},
        {"codepage 0", [](NDXCreateParm &p) { p.codepage = 0; }, 108, 1002},
        {"codepage 37", [](NDXCreateParm &p) { p.codepage = 37; }, 108, 1002},
        {"codepage 36", [](NDXCreateParm &p) { p.codepage = 36; }, 0, 0},
        {"disable bit 2", [](NDXCreateParm &p) { p.disable = 4; }, 2, 1003},
        {"disable bits 0 and 1", [](NDXCreateParm &p) { p.disable = 3; }, 0, 0},
        {"word rule 2", [](NDXCreateParm &p) { p.word_rule = 2; }, 2, 1507},
        {"threshold -2", [](NDXCreateParm &p) { p.block_threshold = -2; }, 2, 2103},
        {"threshold 0, size 5 untested", [](NDXCreateParm &p) {
             p.block_threshold = 0;
             p.block_size = 5;
         }, 0, 0},
        {"threshold 100, size 5", [](NDXCreateParm &p) {
             p.block_threshold = 100;
             p.block_size = 5;
         }, 2, 2104},
        {"gram 3 on code page 34", [](NDXCreateParm &p) {
             p.index_type = 3;
             p.codepage = 34;
         }, 2, 6},
        {"gram 2 on code page 34", [](NDXCreateParm &p) { p.codepage = 34; }, 0, 0},
        {"stop words without list", [](NDXCreateParm &p) { p.stop_word_list_num = 1; }, 2, 1225},
        {"254 stop word lists without list", [](NDXCreateParm &p) { p.stop_word_list_num = 254; }, 2, 1225},
        {"0xFF needs no list", [](NDXCreateParm &p) { p.stop_word_list_num = 0xFF; }, 0, 0},
        {"stop words with list", [](NDXCreateParm &p) {
             p.stop_word_list_num = 1;
             p.paStopWordList = &kList;
         }, 0, 0},
        // The first failed check in decoding order wins.
        {"purpose before codepage", [](NDXCreateParm &p) {
             p.index_purpose = 9;
             p.codepage = 99;
         }, 2, 1004},
        {"codepage before disable", [](NDXCreateParm &p) {
             p.codepage = 99;
             p.disable = 0x80;
         }, 108, 1002},
    };
    for (const ParmCase &c : cases) {
        NDXCreateParm p = baseParm();
        c.change(p);
        const NDXStatus st = decodeStatus(p);
        EXPECT_EQ(st.retcode, c.retcode) << c.what;
        EXPECT_EQ(st.errcode, c.errcode) << c.what;
    }
}

// Index type 7 and X-gram length 0 fall back to 2 and 3, and block size 16 is kept. Code page 34
// gives char width 3 but a stored width of 2. A list count of 0xFF sets stop_word_flag to 0xFF
// without needing a list.
TEST(CreateParm, OutOfRangeGramLengthsMeanTheirDefaults) {
    NDXCreateParm p = baseParm();
    p.index_type = 7;
    p.xgram_length = 0;
    p.block_size = 16;
    p.codepage = 34;
    p.stop_word_list_num = 0xFF;
    CreateAttributes a;
    ASSERT_EQ(decodeStatus(p, &a).retcode, 0);
    EXPECT_EQ(a.gram_length, 2);
    EXPECT_EQ(a.xgram_length, 3);
    EXPECT_EQ(a.block_size, 16);
    EXPECT_EQ(a.char_width, 3);
    EXPECT_EQ(a.stored_width, 2);
    EXPECT_EQ(a.stop_word_flag, 0xFF);
}

// Only the upper-case letters pass: a bad operation gives errcode 4, and lower-case 'b' for
// batchonline gives errcode 5.
TEST(Operation, LettersAreChecked) {
    EXPECT_NO_THROW(ndx::checkOperation('N', 'B'));
    EXPECT_NO_THROW(ndx::checkOperation('A', 'O'));
    try {
        ndx::checkOperation('X', 'B');
        FAIL();
    } catch (const ndx::CNdxException &e) {
        EXPECT_EQ(e.status().errcode, 4);
    }
    try {
        ndx::checkOperation('N', 'b');
        FAIL();
    } catch (const ndx::CNdxException &e) {
        EXPECT_EQ(e.status().errcode, 5);
    }
}

// The scratch path names a file that does not exist, so only the defaults apply. Batch gets pool
// 8388608 and growth 1048576, and online gets pool 1048576.
TEST(SystemSettings, DefaultsDependOnBatchOrOnline) {
    ScratchDir dir;
    const std::string missing = dir.file("NDXSYS");
    const ndx::SystemSettings batch = ndx::loadSystemSettings('B', nullptr, missing);
    EXPECT_EQ(batch.pool_size, 8388608);
    EXPECT_EQ(batch.pool_growth, 1048576);
    EXPECT_EQ(batch.display, 'D');
    EXPECT_EQ(batch.nocancel, 'N');
    EXPECT_EQ(ndx::loadSystemSettings('O', nullptr, missing).pool_size, 1048576);
}

TEST(SystemSettings, FileColumnsThenCallerValues) {
    ScratchDir dir;
    const std::string path = dir.file("NDXSYS");
    std::ofstream(path) << "65536 32768\r\n"
                           "16384 4096\n"
                           "9 9\n"
                           "N D\n"
                           "<<<<<vvglength>>>>> 4\n"
                           "Y X\n"
                           "whatever\n";
    const ndx::SystemSettings batch = ndx::loadSystemSettings('B', nullptr, path);
    EXPECT_EQ(batch.pool_size, 65536);
    EXPECT_EQ(batch.pool_growth, 16384);
    EXPECT_EQ(batch.display, 'N');
    EXPECT_EQ(batch.nocancel, 'Y');

    // The online column: growth 4096 is out of range and 'X' is no setting.
    const ndx::SystemSettings online = ndx::loadSystemSettings('O', nullptr, path);
    EXPECT_EQ(online.pool_size, 32768);
    EXPECT_EQ(online.pool_growth, 1048576);
    EXPECT_EQ(online.display, 'D');
    EXPECT_EQ(online.nocancel, 'N');

    // Caller values pass the same range checks as the file. Poolsize 4096 is below 8192, so the
    // file's 65536 stands. Delta 2097152 is the 0x200000 upper bound and is taken. A nocancel of
    // '?' is neither 'Y' nor 'N', so the file's 'Y' stays.
    NDXSysParm sysp{};
    sysp.poolsize = 4096;  // below the range: the file's value stands
    sysp.poolsizedelta = 2097152;
    sysp.displaylog = 'D';
    sysp.nocancel = '?';
    const ndx::SystemSettings caller = ndx::loadSystemSettings('B', &sysp, path);
    EXPECT_EQ(caller.pool_size, 65536);
    EXPECT_EQ(caller.pool_growth, 2097152);
    EXPECT_EQ(caller.display, 'D');
    EXPECT_EQ(caller.nocancel, 'Y');
}

TEST(SystemSettings, ReadingStopsAtTheFirstMissingLine) {
    ScratchDir dir;
    const std::string path = dir.file("NDXSYS");
    std::ofstream(path) << "20000\n";
    const ndx::SystemSettings s = ndx::loadSystemSettings('B', nullptr, path);
    EXPECT_EQ(s.pool_size, 20000);
    EXPECT_EQ(s.pool_growth, 1048576);
    EXPECT_EQ(s.display, 'D');
}

// Only "1" keeps a build to one thread; a missing or other value leaves
// the second thread on.
TEST(SystemSettings, BuildThreadsFromTheEnvironmentValue) {
    // Only the exact string "1" counts: the empty string, "0" and "1 " with a trailing blank all
    // give 2.
    const struct {
        const char *value;
        int threads;
    } cases[] = {{nullptr, 2}, {"1", 1}, {"2", 2}, {"", 2}, {"0", 2}, {"1 ", 2}, {"one", 2}};
    for (const auto &c : cases) {
        EXPECT_EQ(ndx::buildThreadsOf(c.value), c.threads) << (c.value != nullptr ? c.value : "(unset)");
    }
    ScratchDir dir;
    ::setenv(ndx::kBuildThreadsVariable, "1", 1);
    EXPECT_EQ(ndx::loadSystemSettings('B', nullptr, dir.file("NDXSYS")).build_threads, 1);
    ::unsetenv(ndx::kBuildThreadsVariable);
    EXPECT_EQ(ndx::loadSystemSettings('B', nullptr, dir.file("NDXSYS")).build_threads, 2);
}

// The whole share of 8388608 is 257544 records of 24 bytes, the text share 247929 and the item
// share 13048. Growth 1048576 rounds down to 43690 × 24 = 1048560.
TEST(PoolShare, SharesAreWholeRecords) {
    EXPECT_EQ(ndx::poolShareBytes(8388608, ndx::kPoolWhole), 6181056);
    EXPECT_EQ(ndx::poolShareBytes(8388608, ndx::kPoolTextOfBoth), 5950296);
    EXPECT_EQ(ndx::poolShareBytes(8388608, ndx::kPoolItemOfBoth), 313152);
    // The minimum pool (8192), an uneven size and the maximum (0x8000000) must all yield whole
    // 24-byte records for every share code.
    for (int32_t size : {8192, 100000, 134217728}) {
        for (ndx::PoolShare share : {ndx::kPoolWhole, ndx::kPoolTextOfBoth, ndx::kPoolItemOfBoth}) {
            EXPECT_EQ(ndx::poolShareBytes(size, share) % 24, 0) << size;
        }
    }
    EXPECT_EQ(ndx::poolGrowthBytes(1048576), 1048560);
}

}  // namespace
