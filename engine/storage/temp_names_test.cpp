/*
 * Tests the scratch-name helpers: the order and truncation of base-36 digits, and how both
 * creators handle a free name, a taken name, a failing mkdir and a run of 100 taken names. Each
 * test works in its own ScratchDir, so names left by one test cannot collide with another's.
 * Failures are checked through the CNdxException status fields: retcode, errcode, system errno and
 * the reported name.
 */
#include "storage/temp_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "frame/status.h"
#include "frame/test_support.h"

namespace {

using ndx::testing::ScratchDir;
namespace fs = std::filesystem;

TEST(TempNames, Base36LeastSignificantDigitFirst) {
    EXPECT_EQ(ndx::base36Digits(0, 4), "0000");
    EXPECT_EQ(ndx::base36Digits(35, 4), "z000");
    EXPECT_EQ(ndx::base36Digits(36, 4), "0100");
    // 36^4 + 1 has the digits 1, 0, 0, 0, 1, least significant first; with 4 digits the last one
    // is cut off.
    EXPECT_EQ(ndx::base36Digits(36 * 36 * 36 * 36 + 1, 4), "1000");  // the fifth digit is dropped
    // 1234567 = 19 + 36 * (21 + 36 * (16 + 36 * 26)), which gives the digits j, l, g, q, then zero
    // padding.
    EXPECT_EQ(ndx::base36Digits(1234567, 7), "jlgq000");
}

TEST(TempNames, TemporaryIndexDirectorySkipsTakenNames) {
    ScratchDir dir;
    const std::string first = ndx::createTemporaryIndexDirectory(dir.path(), 1000);
    EXPECT_EQ(first, dir.path() + "/ndx!" + ndx::base36Digits(1000, 4));
    EXPECT_TRUE(fs::is_directory(first));
    // Same seed again: the name exists, the next seed is used.
    const std::string second = ndx::createTemporaryIndexDirectory(dir.path(), 1000);
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::is_directory(second));
}

TEST(TempNames, CreationFailureReportsThePathAndErrno) {
    ScratchDir dir;
    try {
        // The parent directory does not exist, so the first mkdir fails with ENOENT rather than
        // EEXIST and no further seed is tried; seed 5 gives the name ndx!5000.
        ndx::createTemporaryIndexDirectory(dir.file("missing"), 5);
        FAIL();
    } catch (const ndx::CNdxException &e) {
        EXPECT_EQ(e.status().retcode, 140);
        EXPECT_EQ(e.status().errcode, ENOENT);
        EXPECT_EQ(e.status().system_errno, ENOENT);
        EXPECT_EQ(std::string(e.status().errfname1), dir.file("missing") + "/ndx!5000");
    }
}

TEST(TempNames, AllNamesTakenIsReported) {
    ScratchDir dir;
    // Occupy all 100 names the seed leads to.
    uint64_t seed = 77;
    // The step must equal kSeedStep so that these are exactly the 100 names the creator tries.
    for (int i = 0; i < 100; ++i, seed += 7919) fs::create_directory(dir.file("ndx!" + ndx::base36Digits(seed, 4)));
    try {
        ndx::createTemporaryIndexDirectory(dir.path(), 77);
        FAIL();
    } catch (const ndx::CNdxException &e) {
        EXPECT_EQ(e.status().retcode, 140);
        EXPECT_EQ(e.status().errcode, 2115);
        EXPECT_STREQ(e.status().errfname1, "Temporary Directory");
    }
}

TEST(TempNames, TemporaryFileIsAnOpenEmptyStream) {
    ScratchDir dir;
    ndx::TemporaryFile f = ndx::createTemporaryFile(dir.path(), 42);
    EXPECT_EQ(f.path, dir.path() + "/!" + ndx::base36Digits(42, 7) + ".ndx");
    ASSERT_NE(f.stream, nullptr);
    EXPECT_EQ(f.stream->size(), 0);
    ASSERT_EQ(f.stream->write("spill", 1, 5), 5u);
    ASSERT_EQ(f.stream->seek(0, ndx::SegStream::Origin::kStart), 0);
    char buf[5];
    ASSERT_EQ(f.stream->read(buf, 1, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "spill");
    EXPECT_EQ(f.stream->close(), 0);
    // A second file from the same seed gets another name.
    ndx::TemporaryFile g = ndx::createTemporaryFile(dir.path(), 42);
    EXPECT_NE(g.path, f.path);
    EXPECT_EQ(g.stream->close(), 0);
}

}  // namespace
