#include "storage/file_set.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "frame/status.h"
#include "frame/test_support.h"
#include "storage/storage_test_support.h"

namespace {

using namespace ndx;
using ndx::testing::Outcome;
using ndx::testing::outcomeOf;

struct PathCase {
    const IndexPart *part;
    uint8_t pair;
    int32_t generation;
    uint8_t sel;
    const char *expected;
};

const PathCase kPathCases[] = {
    // Key and posting files of every half generation, both pairs, both parts.
    {&kTextPart, kPrimaryPair, kMainHalf, selector::kKeyFile, "/d/ix/Fullmain/ndx.KEY"},
    {&kTextPart, kPrimaryPair, kMainHalf, selector::kPostingFile, "/d/ix/Fullmain/ndx.POS"},
    {&kTextPart, kXIndexPair, kMainHalf, selector::kKeyFile, "/d/ix/Fullmain/ndx.LEY"},
    {&kTextPart, kXIndexPair, kMainHalf, selector::kPostingFile, "/d/ix/Fullmain/ndx.QOS"},
    {&kTextPart, kPrimaryPair, kSuppHalf, selector::kKeyFile, "/d/ix/Fullsupp/ndx.KEY"},
    {&kTextPart, kPrimaryPair, kNewMainHalf, selector::kKeyFile, "/d/ix/Fullmain.new/ndx.KEY"},
    {&kTextPart, kPrimaryPair, kNewSuppHalf, selector::kPostingFile, "/d/ix/Fullsupp.new/ndx.POS"},
    {&kTextPart, kPrimaryPair, kOldMainHalf, selector::kKeyFile, "/d/ix/Fullmain.old/ndx.KEY"},
    {&kTextPart, kXIndexPair, kOldSuppHalf, selector::kPostingFile, "/d/ix/Fullsupp.old/ndx.QOS"},
    {&kItemPart, kPrimaryPair, kMainHalf, selector::kKeyFile, "/d/ix/Itemmain/ndx.MEY"},
    {&kItemPart, kPrimaryPair, kSuppHalf, selector::kPostingFile, "/d/ix/Itemsupp/ndx.ROS"},
    {&kItemPart, kXIndexPair, kMainHalf, selector::kKeyFile, "/d/ix/Itemmain/ndx.NEY"},
    {&kItemPart, kXIndexPair, kNewSuppHalf, selector::kPostingFile, "/d/ix/Itemsupp.new/ndx.SOS"},
    // Explicit variant bits: both bits mean ".new".
    {&kTextPart, kPrimaryPair, kMainHalf, selector::kKeyFile | selector::kNewVariant, "/d/ix/Fullmain.new/ndx.KEY"},
    {&kTextPart, kPrimaryPair, kSuppHalf, selector::kKeyFile | selector::kOldVariant, "/d/ix/Fullsupp.old/ndx.KEY"},
    {&kTextPart, kPrimaryPair, kOldMainHalf, selector::kKeyFile | selector::kNewVariant, "/d/ix/Fullmain.new/ndx.KEY"},
    // Directories.
    {&kTextPart, kPrimaryPair, kMainHalf, selector::kHalfDirectory, "/d/ix/Fullmain"},
    {&kTextPart, kPrimaryPair, kNewSuppHalf, selector::kHalfDirectory, "/d/ix/Fullsupp.new"},
    {&kTextPart, kPrimaryPair, kMainHalf, selector::kIndexDirectory, "/d/ix"},
    // Block files (in the index directory) and their free-block lists (in the half).
    {&kTextPart, kPrimaryPair, kMainHalf, selector::kSbFile, "/d/ix/ndx.PSB"},
    {&kTextPart, kPrimaryPair, kSuppHalf, selector::kNdFile, "/d/ix/ndx.PND"},
    {&kTextPart, kXIndexPair, kMainHalf, selector::kLfFile, "/d/ix/ndx.QLF"},
    {&kTextPart, kPrimaryPair, kMainHalf, selector::kSbFile | selector::kFreeList, "/d/ix/Fullmain/ndx.PSC"},
    {&kTextPart, kPrimaryPair, kNewSuppHalf, selector::kNdFile | selector::kFreeList, "/d/ix/Fullsupp.new/ndx.PNC"},
    {&kItemPart, kXIndexPair, kMainHalf, selector::kLfFile | selector::kFreeList, "/d/ix/Itemmain/ndx.SLC"},
    // Stop words, deletion lists and their directories.
    {&kTextPart, kPrimaryPair, kNewMainHalf, selector::kStopWords, "/d/ix/ndx.STP"},
    {&kTextPart, kPrimaryPair, kMainHalf, selector::kDeletionList, "/d/ix/Fulldel/Main.DEL"},
    {&kTextPart, kPrimaryPair, kSuppHalf, selector::kDeletionList, "/d/ix/Fulldel/Supp.DEL"},
    {&kItemPart, kPrimaryPair, kNewSuppHalf, selector::kDeletionList, "/d/ix/Itemdel.new/Supp.DEL"},
    {&kTextPart, kPrimaryPair, kOldMainHalf, selector::kDeletionDirectory, "/d/ix/Fulldel.old"},
    {&kTextPart, kPrimaryPair, kMainHalf, selector::kDeletionDirectory, "/d/ix/Fulldel"},
    // Work files: generation 6 repeats the letter, 7 and above number the level.
    {&kTextPart, kPrimaryPair, kWorkPair, selector::kKeyFile, "/d/ix.KKK"},
    {&kTextPart, kXIndexPair, kWorkPair, selector::kPostingFile, "/d/ix.QQQ"},
    {&kTextPart, kPrimaryPair, kFirstLevelPair, selector::kKeyFile, "/d/ix.K00"},
    {&kItemPart, kPrimaryPair, kFirstLevelPair + 12, selector::kPostingFile, "/d/ix.R12"},
    {&kTextPart, kPrimaryPair, 106, selector::kPostingFile, "/d/ix.P99"},
    {&kTextPart, kPrimaryPair, 120, selector::kKeyFile, "/d/ix.K99"},
};

TEST(FileSetPaths, EverySelectorAndGenerationBuildsItsPath) {
    for (const PathCase &c : kPathCases) {
        const FileSet fs = makeFileSet("ix", "/d", c.generation, c.pair, *c.part);
        EXPECT_EQ(buildPath(fs, c.sel), c.expected)
            << c.part->prefix << " pair " << int(c.pair) << " gen " << c.generation << " sel " << int(c.sel);
    }
}

TEST(FileSetPaths, RootDirectoryGivesASingleLeadingSlash) {
    const FileSet fs = makeFileSet("ix", "/", kMainHalf, kPrimaryPair, kTextPart);
    EXPECT_EQ(buildPath(fs, selector::kKeyFile), "/ix/Fullmain/ndx.KEY");
    EXPECT_EQ(buildPath(fs, selector::kIndexDirectory), "/ix");
    const FileSet work = makeFileSet("ix", "/", kWorkPair, kPrimaryPair, kTextPart);
    EXPECT_EQ(buildPath(work, selector::kKeyFile), "/ix.KKK");
}

TEST(FileSetPaths, LongPathsAndDirectoriesAreRefused) {
    const std::string dir127(127, 'd');
    const std::string dir128(128, 'd');
    EXPECT_EQ(outcomeOf([&] { makeFileSet("ix", dir128, 0, 0, kTextPart); }), (Outcome{35, 238}));
    EXPECT_EQ(outcomeOf([&] { makeFileSet("ix", "/d\t" + dir128, 0, 0, kTextPart); }), (Outcome{35, 239}));
    // 127 + 1 + 63 + "/Fullsupp.new/ndx.KEY" = 212 bytes: within 223.
    const FileSet fits = makeFileSet(std::string(63, 'n'), dir127, kNewSuppHalf, 0, kTextPart);
    EXPECT_EQ(buildPath(fits, selector::kKeyFile).size(), 212u);
    // A 95-byte work name pushes the key path over 223 bytes.
    const FileSet long_name = makeFileSet(std::string(95, 'n'), dir127, kNewSuppHalf, 0, kTextPart);
    EXPECT_EQ(outcomeOf([&] { buildPath(long_name, selector::kKeyFile); }).retcode, 35);
    EXPECT_EQ(outcomeOf([&] { makeFileSet(std::string(96, 'n'), "/d", 0, 0, kTextPart); }).retcode, 29);
}

TEST(FileSetNames, NamesThatLeaveTheDirectoryAreRefused) {
    for (const char *bad : {"", ".", "..", "a/b", "/abs", "../up"}) {
        EXPECT_FALSE(isSafeIndexName(bad)) << bad;
        EXPECT_EQ(outcomeOf([&] { makeFileSet(bad, "/d", 0, 0, kTextPart); }).retcode, 29) << bad;
    }
    for (const char *good : {"a", "...", ".hidden", "ndx!abcd", "a.b"}) EXPECT_TRUE(isSafeIndexName(good)) << good;
}

TEST(FileSetExists, KeyFileProbesTheAlternateDirectoryFirst) {
    ndx::testing::ScratchDir main_dir;
    ndx::testing::ScratchDir alt_dir;
    FileSet fs = makeFileSet("ix", main_dir.path() + "\t" + alt_dir.path(), kMainHalf, 0, kTextPart);
    EXPECT_EQ(fs.key_switch, 'Y');
    EXPECT_FALSE(fileExists(fs, selector::kKeyFile));

    std::filesystem::create_directories(main_dir.path() + "/ix/Fullmain");
    std::ofstream(main_dir.path() + "/ix/Fullmain/ndx.KEY") << "k";
    EXPECT_TRUE(fileExists(fs, selector::kKeyFile));
    EXPECT_EQ(fs.key_switch, 'N');
    EXPECT_EQ(buildPath(fs, selector::kKeyFile), main_dir.path() + "/ix/Fullmain/ndx.KEY");

    std::filesystem::create_directories(alt_dir.path() + "/ix/Fullmain");
    std::ofstream(alt_dir.path() + "/ix/Fullmain/ndx.KEY") << "k";
    EXPECT_TRUE(fileExists(fs, selector::kKeyFile));
    EXPECT_EQ(fs.key_switch, 'Y');
    EXPECT_EQ(buildPath(fs, selector::kKeyFile), alt_dir.path() + "/ix/Fullmain/ndx.KEY");
    // Posting files follow their own switch, which still names the alternate directory.
    EXPECT_EQ(buildPath(fs, selector::kPostingFile), alt_dir.path() + "/ix/Fullmain/ndx.POS");
}

}  // namespace
