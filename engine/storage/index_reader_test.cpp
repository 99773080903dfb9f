#include "storage/index_reader.h"

#include <gtest/gtest.h>

#include <optional>

#include "frame/test_support.h"
#include "storage/index_fixture.h"
#include "storage/posting_codec.h"
#include "storage/storage_test_support.h"
#include "storage/switch_record.h"

namespace {

using namespace ndx;
using ndx::testing::Outcome;
using ndx::testing::outcomeOf;
using ndx::testing::ScratchDir;

std::vector<int32_t> documentsOf(OpenPair &pair, const Key &probe) {
    const FindResult found = pair.keys.findKey(pair.header, *pair.directory, probe);
    EXPECT_TRUE(found.found);
    const std::vector<uint8_t> data = pair.postings->read(found.key.head);
    std::vector<int32_t> docs;
    posting::ChunkReader chunks(data);
    while (chunks.next()) docs.push_back(chunks.docno());
    return docs;
}

TEST(IndexReader, OpensBothHalvesWithTheirListsAndXIndex) {
    ScratchDir dir;
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kMainHalf, {2});
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kSuppHalf);
    IndexReader reader = IndexReader::open("ix", dir.path(), kTextPart);
    OpenHalf &main_half = reader.mainHalf();
    EXPECT_TRUE(main_half.deleted.contains(2));
    EXPECT_EQ(documentsOf(main_half.primary, ndx::testing::gramKey('a', 'b')), (std::vector<int32_t>{1, 2}));
    ASSERT_TRUE(main_half.xindex.has_value());
    EXPECT_EQ(main_half.xindex->header.fd_key_count, 1);
    ASSERT_NE(reader.supplementaryHalf(), nullptr);
    EXPECT_TRUE(reader.supplementaryHalf()->deleted.empty());
    EXPECT_EQ(documentsOf(reader.supplementaryHalf()->primary, ndx::testing::wordKey("a word longer than six bytes")),
              (std::vector<int32_t>{102}));
}

TEST(IndexReader, ProbeTellsWhetherAHalfExists) {
    ScratchDir dir;
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kSuppHalf);
    FileSet main_half = makeFileSet("ix", dir.path(), kMainHalf, kPrimaryPair, kTextPart);
    FileSet supp_half = makeFileSet("ix", dir.path(), kSuppHalf, kPrimaryPair, kTextPart);
    KeyFileHeader h{};
    EXPECT_EQ(probeIndex(main_half, &h), 'N');
    EXPECT_EQ(probeIndex(supp_half, &h), 'E');
    EXPECT_EQ(h.highest_docno, 102);
    EXPECT_EQ(probeIndex(supp_half), 'E');
}

TEST(IndexReader, MissingHalvesAndBadNames) {
    ScratchDir dir;
    EXPECT_EQ(outcomeOf([&] { IndexReader::open("ix", dir.path(), kTextPart); }).retcode, 20);
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kMainHalf);
    IndexReader reader = IndexReader::open("ix", dir.path(), kTextPart);
    EXPECT_EQ(reader.supplementaryHalf(), nullptr);
    EXPECT_EQ(outcomeOf([&] { IndexReader::open("ix", dir.path(), kItemPart); }).retcode, 20);
    for (const char *name : {"", "..", "a/b"}) {
        EXPECT_EQ(outcomeOf([&] { IndexReader::open(name, dir.path(), kTextPart); }), (Outcome{29, 101})) << name;
    }
    EXPECT_EQ(outcomeOf([&] { IndexReader::open(std::string(64, 'n'), dir.path(), kTextPart); }), (Outcome{29, 101}));
    EXPECT_EQ(outcomeOf([&] { IndexReader::open("ix", dir.path() + "\t" + std::string(128, 'a'), kTextPart); }),
              (Outcome{35, 104}));
}

TEST(IndexReader, EachFileIsTakenFromTheAlternateDirectoryWhenItIsThere) {
    ScratchDir main_dir;
    ScratchDir alt_dir;
    ndx::testing::writeHalf(main_dir.path(), "ix", kTextPart, kMainHalf);
    // The primary key file moves to the alternate directory; its posting
    // file and the X-index pair stay behind.
    std::filesystem::create_directories(alt_dir.file("ix/Fullmain"));
    std::filesystem::rename(main_dir.file("ix/Fullmain/ndx.KEY"), alt_dir.file("ix/Fullmain/ndx.KEY"));
    IndexReader reader = IndexReader::open("ix", main_dir.path() + "\t" + alt_dir.path(), kTextPart);
    OpenPair &primary = reader.mainHalf().primary;
    EXPECT_EQ(primary.keys.path(), alt_dir.file("ix/Fullmain/ndx.KEY"));
    EXPECT_EQ(documentsOf(primary, ndx::testing::gramKey('a', 'b')), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(reader.mainHalf().xindex->keys.path(), main_dir.file("ix/Fullmain/ndx.LEY"));
}

TEST(IndexReader, KeyFileWithoutVersionTagIsRefused) {
    ScratchDir dir;
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kMainHalf);
    FileSet fs = makeFileSet("ix", dir.path(), kMainHalf, kPrimaryPair, kTextPart);
    // The header writer always stamps the tag, so spoil it through the stream.
    {
        int err = 0;
        auto s = SegStream::open(buildPath(fs, selector::kKeyFile), "rb+", &err);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->write("V3_9", 1, 4), 4u);
        ASSERT_EQ(s->close(), 0);
    }
    EXPECT_EQ(outcomeOf([&] { IndexReader::open("ix", dir.path(), kTextPart); }), (Outcome{23, 232}));
}

TEST(IndexReader, DirectoryIsReusedWhileTheHeaderIsUnchanged) {
    ScratchDir dir;
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kMainHalf);
    DirectoryCache cache;
    auto first = IndexReader::open("ix", dir.path(), kTextPart, &cache).mainHalf().primary.directory;
    auto again = IndexReader::open("ix", dir.path(), kTextPart, &cache).mainHalf().primary.directory;
    EXPECT_EQ(first.get(), again.get());
    ASSERT_EQ(first->size(), 1u);
    {
        FileSet fs = makeFileSet("ix", dir.path(), kMainHalf, kPrimaryPair, kTextPart);
        KeyFile file = KeyFile::open(fs, "rb+");
        KeyFileHeader h = file.readHeader();
        h.posting_mb = 7;
        file.writeHeader(h);
    }
    auto changed = IndexReader::open("ix", dir.path(), kTextPart, &cache).mainHalf().primary.directory;
    EXPECT_NE(changed.get(), first.get());
    EXPECT_EQ(changed->size(), 1u);
}

KeyFileHeader headerWith(void (*change)(KeyFileHeader &)) {
    KeyFileHeader h = newKeyFileHeader('D');
    h.gram_length = 2;
    h.char_width = 2;
    change(h);
    return h;
}

TEST(BasicInformation, EachMismatchHasItsCode) {
    const struct {
        const char *what;
        void (*change)(KeyFileHeader &);
        Outcome expected;
    } cases[] = {
        {"same", [](KeyFileHeader &) {}, {0, 0}},
        {"version", [](KeyFileHeader &h) { h.version[3] = '1'; }, {23, 233}},
        {"gram length", [](KeyFileHeader &h) { h.gram_length = 3; }, {18, 234}},
        {"X-gram length", [](KeyFileHeader &h) { h.xgram_length = 2; }, {18, 234}},
        {"X-gram 3 written as 3", [](KeyFileHeader &h) { h.xgram_length = 3; }, {0, 0}},
        {"character width", [](KeyFileHeader &h) { h.char_width = 3; }, {18, 234}},
        {"vvglength", [](KeyFileHeader &h) { h.vvglength = 1; }, {18, 235}},
        {"block threshold", [](KeyFileHeader &h) { h.block_threshold = 100; }, {18, 297}},
        {"LF block size", [](KeyFileHeader &h) { h.lf_block_kb = 8; }, {18, 298}},
        {"code page", [](KeyFileHeader &h) { h.codepage = 3; }, {18, 236}},
        {"create attribute", [](KeyFileHeader &h) { h.create_attribute = 1; }, {18, 236}},
        {"X test mark", [](KeyFileHeader &h) { h.marks[3] = 1; }, {18, 237}},
        {"separator type byte", [](KeyFileHeader &h) { h.slots[40].kind = 'E'; }, {18, 238}},
        {"counts do not matter", [](KeyFileHeader &h) { h.v_key_count = 9; }, {0, 0}},
    };
    const KeyFileHeader base = headerWith([](KeyFileHeader &) {});
    for (const auto &c : cases) {
        const KeyFileHeader other = headerWith(c.change);
        EXPECT_EQ(outcomeOf([&] { matchBasicInformation(base, other); }), c.expected) << c.what;
    }
}

}  // namespace

// A reader registers the version it reads for as long as it lives: a
// writer's switch-over makes it a reader of an older version, whose blocks
// in-place updates leave alone; a committed switch that was left
// unfinished counts once the next writer takes the index.
TEST(IndexReader, RegistersTheVersionItReadsForItsLifetime) {
    ScratchDir dir;
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kMainHalf);
    std::optional<IndexReader> first(IndexReader::open("ix", dir.path(), kTextPart));
    EXPECT_TRUE(first->current());
    EXPECT_FALSE(olderVersionRead("ix", dir.path())) << "a reader of the current version";
    {
        WriterLock writer("ix", dir.path());
        const SwitchScope renaming(writer);
    }
    EXPECT_FALSE(first->current());
    EXPECT_TRUE(olderVersionRead("ix", dir.path()));

    IndexReader second = IndexReader::open("ix", dir.path(), kTextPart);
    EXPECT_EQ(second.version(), first->version() + 1);
    EXPECT_TRUE(second.current());
    first.reset();
    EXPECT_FALSE(olderVersionRead("ix", dir.path())) << "its reader is gone";

    writeSwitchRecord("ix", dir.path(), {{"Full", 'L', 0}});
    EXPECT_FALSE(second.current()) << "a fresh reader would read the committed version";
    EXPECT_FALSE(olderVersionRead("ix", dir.path()));
    const WriterLock next("ix", dir.path());
    EXPECT_TRUE(olderVersionRead("ix", dir.path())) << "the unfinished switch is counted";
    removeSwitchRecord("ix", dir.path());
}
