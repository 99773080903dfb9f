// Deletion lists, stop-word files, the file wrapper and the posting file.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "frame/fault_file_system.h"
#include "frame/test_support.h"
#include "storage/big_endian.h"
#include "storage/deletion_list.h"
#include "storage/file_wrapper.h"
#include "storage/index_files.h"
#include "storage/posting_file.h"
#include "storage/storage_errcodes.h"
#include "storage/stop_word_file.h"
#include "storage/storage_test_support.h"

namespace {

using namespace ndx;
using Bytes = std::vector<uint8_t>;
using ndx::testing::Outcome;
using ndx::testing::outcomeOf;
using ndx::testing::ScratchDir;
using ndx::testing::writeFile;

// Reads a whole file through FileWrapper so tests can compare exact bytes.
Bytes fileBytes(const std::string &path) {
    Bytes out;
    FileWrapper f(path, "rb");
    out.resize(static_cast<std::size_t>(f.size()));
    f.read(out.data(), out.size());
    return out;
}

// A zeroed header of kDeletionHeaderSize bytes whose first 4 hold count big-endian, then each
// number as 4 big-endian bytes; count need not match the numbers given.
Bytes deletionFile(uint32_t count, std::initializer_list<uint32_t> numbers) {
    Bytes bytes(kDeletionHeaderSize, 0);
    be::store32(bytes.data(), count);
    for (uint32_t n : numbers) {
        bytes.resize(bytes.size() + 4);
        be::store32(bytes.data() + bytes.size() - 4, n);
    }
    return bytes;
}

TEST(DeletionList, SavesAscendingWithDuplicatesAndLoadsBack) {
    ScratchDir dir;
    DeletionList list;
    list.add(std::vector<int32_t>{9, 3, 3});
    list.add(std::vector<int32_t>{1});
    list.save(dir.file("Main.DEL"));
    // Adds of 9, 3, 3 and of 1 are saved as a count of 4 and ascending numbers, keeping the
    // duplicate 3.
    EXPECT_EQ(fileBytes(dir.file("Main.DEL")), deletionFile(4, {1, 3, 3, 9}));
    const DeletionList back = DeletionList::load(dir.file("Main.DEL"));
    EXPECT_EQ(back.numbers(), (std::vector<int32_t>{1, 3, 3, 9}));
    EXPECT_TRUE(back.contains(3));
    EXPECT_FALSE(back.contains(4));
}

TEST(DeletionList, EmptyListIsNotWritten) {
    ScratchDir dir;
    DeletionList().save(dir.file("Supp.DEL"));
    // Saving an empty list creates no file at all.
    EXPECT_FALSE(pathExists(dir.file("Supp.DEL")));
}

TEST(DeletionList, ReaderBoundsTheCountAndSortsWhatItFinds) {
    ScratchDir dir;
    const struct {
        const char *what;
        Bytes bytes;
        Outcome expected;
    } cases[] = {
        {"count beyond the file", deletionFile(3, {1, 2}), {16, 4470}},
        {"count of 2^32-1", deletionFile(0xFFFFFFFF, {}), {16, 4470}},
        {"header cut short", Bytes(20, 0), {4, 3353}},
    };
    for (const auto &c : cases) {
        // Count 3 with two numbers, or 2^32-1 with none, exceeds the file and fails with 16 /
        // 4470; the 20-byte file fails on the header read with 4 / 3353.
        writeFile(dir.file("x.DEL"), c.bytes);
        EXPECT_EQ(outcomeOf([&] { DeletionList::load(dir.file("x.DEL")); }), c.expected) << c.what;
    }
    // Numbers stored out of order are still found.
    writeFile(dir.file("x.DEL"), deletionFile(3, {8, 2, 5}));
    const DeletionList list = DeletionList::load(dir.file("x.DEL"));
    EXPECT_TRUE(list.contains(2) && list.contains(5) && list.contains(8));
}

TEST(FileWrapper, FailuresCarryTheirCodesPathAndErrno) {
    ScratchDir dir;
    const std::string missing = dir.file("missing");
    try {
        // Opening a missing file throws 3 / 3351 carrying ENOENT and the path.
        FileWrapper f(missing, "rb");
        ADD_FAILURE() << "opened a missing file";
    } catch (const CNdxException &e) {
        EXPECT_EQ(e.status().retcode, 3);
        EXPECT_EQ(e.status().errcode, 3351);
        EXPECT_EQ(e.status().system_errno, ENOENT);
        EXPECT_STREQ(e.status().errfname1, missing.c_str());
    }
    writeFile(dir.file("f"), Bytes(10, 7));
    FileWrapper f(dir.file("f"), "rb");
    uint8_t buffer[16];
    // Reading 16 bytes from a 10-byte file is a short read, 4 / 3353.
    EXPECT_EQ(outcomeOf([&] { f.read(buffer, 16); }), (Outcome{4, 3353}));
    f.seek(0, SegStream::Origin::kStart);
    // A negative offset from the start fails the seek with 6 / 3355.
    EXPECT_EQ(outcomeOf([&] { f.seek(-1, SegStream::Origin::kStart); }), (Outcome{6, 3355}));
    EXPECT_EQ(outcomeOf([&] { f.tell(); }), (Outcome{7, 3356}));  // the stream keeps its error
}

TEST(FileWrapper, WritesAndReadsThroughSegmentedStreams) {
    ScratchDir dir;
    {
        FileWrapper w(dir.file("s"), "wb");
        w.write("abcdef", 6);
        EXPECT_EQ(w.tell(), 6);
        w.close();
    }
    // Writing through FileWrapper creates the stream as a directory rather than a plain file.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("s")));
    FileWrapper r(dir.file("s"), "rb");
    char text[3];
    // Seeking to 3 and reading 3 bytes returns the second half of "abcdef".
    r.seek(3, SegStream::Origin::kStart);
    r.read(text, 3);
    EXPECT_EQ(std::string(text, 3), "def");
}

TEST(PostingFile, RangesAreCheckedAgainstTheFile) {
    ScratchDir dir;
    PostingFile w = PostingFile::openPath(dir.file("p"), "wb");
    // append returns where the bytes start: 0, then 3 after the first three bytes.
    EXPECT_EQ(w.append(Bytes{1, 2, 3}), 0u);
    EXPECT_EQ(w.append(Bytes{4, 5}), 3u);
    w.close();
    PostingFile r = PostingFile::openPath(dir.file("p"), "rb");
    KeyRecord key{};
    key.setPostingOffset(3);
    key.posting_length = 2;
    EXPECT_EQ(r.read(key), (Bytes{4, 5}));
    // Offset 3 plus length 3 ends at 6, past the 5-byte file, so 19 / 4447.
    key.posting_length = 3;
    EXPECT_EQ(outcomeOf([&] { r.read(key); }), (Outcome{19, 4447}));
    // The largest offset and length are refused too, not wrapped to an in-range end.
    key.setPostingOffset(0xFFFFFFFFFFFFull);
    key.posting_length = 0xFFFFFFFF;
    EXPECT_EQ(outcomeOf([&] { r.read(key); }), (Outcome{19, 4447}));
    key.posting_flags = kNoPostings;
    // With kNoPostings the key yields no bytes, whatever its range says.
    EXPECT_TRUE(r.read(key).empty());
}

// Word bytes for tests; at width 2 each character is a letter followed by a byte 1.
std::vector<uint8_t> chars(std::initializer_list<uint8_t> bytes) { return bytes; }

TEST(StopWordFile, ListsRoundTripGroupedByLength) {
    ScratchDir dir;
    StopWordList narrow;
    narrow.attribute = 5;
    narrow.words = {chars({'t', 1, 'h', 1, 'e', 1}), chars({'a', 1}), chars({'o', 1, 'f', 1}), chars({'i', 1, 'n', 1}),
                    std::vector<uint8_t>(24, 'x')};  // twelve characters: stored with its length
    narrow.sources = {"the", "a", "of", "in", "xxxxxxxxxxxx"};
    StopWordList wide;
    wide.width = 3;
    wide.words = {chars({'k', 1, 0})};
    wide.sources = {"k"};
    // narrow keeps the default width 2 and wide uses width 3, both in one file.
    writeStopWordFile(dir.file("ndx.STP"), std::vector<StopWordList>{narrow, wide});

    const Bytes bytes = fileBytes(dir.file("ndx.STP"));
    EXPECT_EQ(bytes[0], 2);
    const uint8_t *d0 = bytes.data() + kStopWordHeaderSize;
    EXPECT_EQ(be::load32(d0 + 0), 1u);   // one word of 1 character
    EXPECT_EQ(be::load32(d0 + 4), 2u);   // two of 2
    EXPECT_EQ(be::load32(d0 + 8), 1u);   // one of 3
    EXPECT_EQ(be::load32(d0 + 40), 5u);  // five in all
    EXPECT_EQ(be::load32(d0 + 44), 5u);
    // Each source plus its NUL: 4 + 2 + 3 + 3 + 13 bytes for "the", "a", "of", "in" and the twelve
    // x's.
    EXPECT_EQ(be::load32(d0 + 48), 4u + 2 + 3 + 3 + 13);
    EXPECT_EQ(be::load16(d0 + 52), 2);
    // The first list's data begins after the header and both descriptors.
    const uint8_t *data = bytes.data() + kStopWordHeaderSize + 2 * kStopWordDescriptorSize;
    // The 1-character "a" comes first, then the 2-character words in byte order, "in" before "of".
    EXPECT_EQ(Bytes(data, data + 10), (Bytes{'a', 1, 'i', 1, 'n', 1, 'o', 1, 'f', 1}));

    const std::vector<StopWordList> back = readStopWordFile(dir.file("ndx.STP"));
    ASSERT_EQ(back.size(), 2u);
    // Expected back: words in stored order, sources as given.
    StopWordList sorted = narrow;
    sorted.words = {chars({'a', 1}), chars({'i', 1, 'n', 1}), chars({'o', 1, 'f', 1}), chars({'t', 1, 'h', 1, 'e', 1}),
                    std::vector<uint8_t>(24, 'x')};
    EXPECT_EQ(back[0], sorted);
    EXPECT_EQ(back[1], wide);
}

TEST(StopWordFile, CorruptCountsAreIntegrityErrors) {
    ScratchDir dir;
    StopWordList list;
    list.words = {chars({'a', 1})};
    list.sources = {"a"};
    writeStopWordFile(dir.file("ndx.STP"), std::vector<StopWordList>{list});
    const Bytes pristine = fileBytes(dir.file("ndx.STP"));
    const struct {
        const char *what;
        std::size_t offset;
        uint32_t value;
    } cases[] = {
        {"more lists than descriptors", 0, 0x09000000},
        {"a total beyond the file", kStopWordHeaderSize + 40, 0x7FFFFFFF},
        {"grouped words above the total", kStopWordHeaderSize + 40, 0},
        {"source bytes beyond the file", kStopWordHeaderSize + 48, 1000},
        {"width 0", kStopWordHeaderSize + 52, 0},
    };
    for (const auto &c : cases) {
        Bytes bytes = pristine;
        be::store32(bytes.data() + c.offset, c.value);
        writeFile(dir.file("bad.STP"), bytes);
        EXPECT_EQ(outcomeOf([&] { readStopWordFile(dir.file("bad.STP")); }).retcode, 16) << c.what;
    }
    // Dropping the last byte, the final source's NUL, leaves the source bytes one short.
    writeFile(dir.file("cut.STP"), Bytes(pristine.begin(), pristine.end() - 1));
    EXPECT_EQ(outcomeOf([&] { readStopWordFile(dir.file("cut.STP")); }).retcode, 16);
}

// A longer word stored with a length of ten characters or fewer (none at
// all in the damaged file the fuzzer found) is a contradiction the writer
// could not have made, even when the rest of the file agrees with it.
TEST(StopWordFile, LongerWordsHaveMoreThanTenCharacters) {
    ScratchDir dir;
    StopWordList list;
    list.words = {std::vector<uint8_t>(24, 'x')};
    list.sources = {"xxxxxxxxxxxx"};
    writeStopWordFile(dir.file("ndx.STP"), std::vector<StopWordList>{list});
    const Bytes pristine = fileBytes(dir.file("ndx.STP"));
    // Header plus one descriptor; with no grouped words the data starts with the longer word's
    // 2-byte length.
    const std::size_t length_at = kStopWordHeaderSize + kStopWordDescriptorSize;
    ASSERT_EQ(be::load16(pristine.data() + length_at), 12);
    for (const uint16_t chars : {uint16_t{0}, uint16_t{1}, uint16_t{10}}) {
        Bytes bytes = pristine;
        be::store16(bytes.data() + length_at, chars);
        const auto word = bytes.begin() + static_cast<std::ptrdiff_t>(length_at + 2);
        // Cuts the word to 2 * chars bytes at width 2 so the file stays consistent with the forged
        // length, and only the more-than-ten rule is broken.
        bytes.erase(word + 2 * chars, word + 24);  // the word as long as its length says
        writeFile(dir.file("bad.STP"), bytes);
        EXPECT_EQ(outcomeOf([&] { readStopWordFile(dir.file("bad.STP")); }), (Outcome{16, errcode::kStopWordFormat}))
            << chars << " characters";
    }
}

// The file is written in place before a build commits: it and its name
// must be on stable storage by then, as the index files are.
TEST(StopWordFile, IsFlushedWithItsDirectory) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("ix"));
    StopWordList list;
    list.words = {chars({'a', 1})};
    list.sources = {"a"};
    // The writer runs with fs installed, and the check below expects fs to report nothing left
    // unflushed.
    ndx::testing::FaultFileSystem fs;
    {
        ndx::testing::UseFileSystem use(fs);
        writeStopWordFile(dir.file("ix/ndx.STP"), std::vector<StopWordList>{list});
    }
    EXPECT_EQ(fs.unflushed(), std::vector<std::string>{});
    // Read back afterwards, the file yields the list unchanged.
    EXPECT_EQ(readStopWordFile(dir.file("ix/ndx.STP")), std::vector<StopWordList>{list});
}

TEST(StopWordFile, WordsMustBeWholeCharacters) {
    ScratchDir dir;
    StopWordList list;
    list.words = {chars({'a', 1, 'b'})};
    // Three bytes at width 2 is one and a half characters, so the writer refuses it with 17.
    EXPECT_EQ(outcomeOf([&] { writeStopWordFile(dir.file("s"), std::vector<StopWordList>{list}); }).retcode, 17);
}

TEST(CopyFile, CopiesInChunksAndReportsItsSites) {
    ScratchDir dir;
    Bytes content(3 * kCopyChunkSize + 17);
    // The i * 31 pattern makes misplaced chunks change the content; 3 chunks plus 17 bytes ends in
    // a partial chunk.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 31);
    {
        FileWrapper w(dir.file("src"), "wb");
        w.write(content.data(), content.size());
        w.close();
    }
    copyFile(dir.file("src"), dir.file("dst"));
    EXPECT_EQ(fileBytes(dir.file("dst")), content);
    // A missing source fails with 3 / 228; a destination in a missing directory fails with 3 /
    // 229.
    EXPECT_EQ(outcomeOf([&] { copyFile(dir.file("none"), dir.file("x")); }), (Outcome{3, 228}));
    EXPECT_EQ(outcomeOf([&] { copyFile(dir.file("src"), dir.file("no/such/dir/x")); }), (Outcome{3, 229}));
}

TEST(Directories, CreationReportsTheSiteAndErrno) {
    ScratchDir dir;
    const FileSet fs = makeFileSet("ix", dir.path(), kSuppHalf, kPrimaryPair, kTextPart);
    createIndexDirectories(fs);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("ix/Fullsupp")));
    createIndexDirectories(fs);  // existing directories are fine
    const FileSet nowhere = makeFileSet("ix", dir.file("missing"), kMainHalf, kPrimaryPair, kTextPart);
    try {
        // A missing parent is not created; the failure is 140 / 3405 with ENOENT.
        createIndexDirectories(nowhere);
        ADD_FAILURE() << "created a directory under a missing parent";
    } catch (const CNdxException &e) {
        EXPECT_EQ(e.status().retcode, 140);
        EXPECT_EQ(e.status().errcode, 3405);
        EXPECT_EQ(e.status().system_errno, ENOENT);
    }
}

}  // namespace
