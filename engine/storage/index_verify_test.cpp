/*
 * Tests for index verification. They build small indexes through the public build, delete and
 * verify calls of BuildApiTest, then check the live-document file, the per-half live ranges and
 * the return and error codes. Damage is done by rewriting bytes of the main half's key and posting
 * files in place, reading header fields as big-endian 32-bit integers at fixed offsets. Each
 * damage case starts from a freshly built index that first verifies clean, so the expected code
 * can only come from that damage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "ndx_storage.h"
#include "storage/file_set.h"
#include "storage/key_file.h"
#include "storage/storage_errcodes.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::Doc;

// Full verification with nothing printed; most tests use it so that standard output stays empty.
constexpr uint8_t kQuietText = NDX_VERIFY_FULL | NDX_VERIFY_QUIET;

// The files of the main half of index "ix" in a directory.
struct MainFiles {
    std::string dir;
    // The first piece of a file of one of its pairs.
    std::string piece(uint8_t sel, uint8_t pair = ndx::kPrimaryPair) const {
        // A file set's path is a directory of pieces, so the first piece is the file named "0000"
        // inside it.
        return path(sel, pair) + "/0000";
    }
    std::string path(uint8_t sel, uint8_t pair = ndx::kPrimaryPair) const {
        return ndx::buildPath(ndx::makeFileSet("ix", dir, ndx::kMainHalf, pair, ndx::kTextPart), sel);
    }
};

// The numbers have gaps (3, 5 and 6 are missing), so a half's first, last and count differ: 1, 7
// and 4 here.
const std::vector<Doc> kDocs = {
    {1, "the quick brown fox"}, {2, "jumps over the lazy dog"}, {4, "a quick word about dogs"}, {7, "an ant bee and cat"}};

class IndexVerifyTest : public BuildApiTest {
protected:
    void buildMain() {
        const NDXCreateParm p = ndx::testing::createParm(1, 2, 1);
        // 'N' builds a new main half.
        build('N', kDocs, &p);
    }
    // 'A' adds a supplementary half beside the existing main half.
    void addSupplementary(const std::vector<Doc> &docs) { build('A', docs); }
    void deleteDocs(std::vector<int32_t> docnos) {
        void *h = nullptr;
        // The handle starts out null, and the delete call sets it; NDXdeleteDocFinish with 'G'
        // completes the deletion, and each step must succeed before the next.
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), docnos.data(), static_cast<int32_t>(docnos.size()), nullptr,
                     &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXdeleteDocFinish(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    // An empty outfn asks for no live-document file; the returned info is zeroed first, so fields
    // the call leaves alone read as zero.
    NDXVerifyInfo verify(const std::string &outfn = "") {
        NDXVerifyInfo info{};
        NDXverifyIndex("ix", out_.c_str(), outfn.c_str(), kQuietText, &info, &st_);
        return info;
    }

    std::string piece(uint8_t sel, uint8_t pair = ndx::kPrimaryPair) const { return MainFiles{out_}.piece(sel, pair); }

    static std::vector<int32_t> numbersIn(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<int32_t> out;
        int32_t n = 0;
        while (in.read(reinterpret_cast<char *>(&n), sizeof n)) out.push_back(n);
        return out;
    }
};

TEST_F(IndexVerifyTest, ACleanIndexVerifiesAndListsItsLiveDocuments) {
    buildMain();
    addSupplementary({{9, "more brown foxes"}, {12, "the last dog"}});
    // Deleting 4 from the main half and 12 from the supplementary half leaves main 1, 2, 7 (count
    // 3) and supplementary 9 alone, written in that order, main half first.
    deleteDocs({4, 12});
    const std::string numbers = dir_.file("live.bin");
    const NDXVerifyInfo info = verify(numbers);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    EXPECT_EQ(st_.processed_index, NDX_PROCESSED_FULL);
    EXPECT_EQ(numbersIn(numbers), (std::vector<int32_t>{1, 2, 7, 9}));
    EXPECT_EQ(info.main_first, 1);
    EXPECT_EQ(info.main_last, 7);
    EXPECT_EQ(info.main_count, 3);
    EXPECT_EQ(info.supp_first, 9);
    EXPECT_EQ(info.supp_last, 9);
    EXPECT_EQ(info.supp_count, 1);
}

TEST_F(IndexVerifyTest, WithoutASupplementaryHalfItsRangeIsEmpty) {
    buildMain();
    const NDXVerifyInfo info = verify();
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    EXPECT_EQ(info.main_count, 4);
    // With no supplementary half its range keeps the LiveRange defaults: -1, -1 and 0.
    EXPECT_EQ(info.supp_first, -1);
    EXPECT_EQ(info.supp_last, -1);
    EXPECT_EQ(info.supp_count, 0);
}

TEST_F(IndexVerifyTest, DisplayShowsTheStepsUnlessQuiet) {
    buildMain();
    // The same index is verified twice, once with the steps shown and once quiet; neither call
    // asks for an outfn or an info block.
    for (const uint8_t flags : {uint8_t{NDX_VERIFY_FULL}, kQuietText}) {
        ::testing::internal::CaptureStdout();
        NDXverifyIndex("ix", out_.c_str(), nullptr, flags, nullptr, &st_);
        const std::string shown = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        if ((flags & NDX_VERIFY_QUIET) != 0) {
            EXPECT_EQ(shown, "");
        } else {
            EXPECT_NE(shown.find("Verify primary index...\n"), std::string::npos) << shown;
            EXPECT_NE(shown.find("Verify primary X-index...\n"), std::string::npos) << shown;
            EXPECT_NE(shown.find("          100%"), std::string::npos) << shown;
            EXPECT_NE(shown.find("End\n"), std::string::npos) << shown;
        }
    }
}

// Byte surgery on the files of the main half.
void flipByte(const std::string &path, std::streamoff at, uint8_t mask) {
    // Opening for both in and out keeps the file's contents instead of truncating them; XOR with
    // the same mask twice restores the byte.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(at);
    char c = 0;
    f.get(c);
    f.seekp(at);
    f.put(static_cast<char>(c ^ static_cast<char>(mask)));
}

void writeInt32BigEndian(const std::string &path, std::streamoff at, int32_t value) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(at);
    // Most significant byte first: 0x01020304 is written as 01 02 03 04.
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                           static_cast<char>(value)};
    f.write(bytes, 4);
}

int32_t readInt32BigEndian(const std::string &path, std::streamoff at) {
    std::ifstream f(path, std::ios::binary);
    f.seekg(at);
    unsigned char b[4] = {};
    f.read(reinterpret_cast<char *>(b), 4);
    // The inverse of writeInt32BigEndian, so a read, adjust and write round trip changes only the
    // field's value.
    return static_cast<int32_t>(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]);
}

// Key records start right after the key header, so record i lies at kRecords + i * kRecordSize.
constexpr std::streamoff kRecords = ndx::kKeyHeaderSize;
constexpr std::streamoff kRecordSize = ndx::kKeyRecordSize;

// A sentence end is marked after its punctuation, and a field boundary
// where the field closes: at the end of a text both stand one past the
// document's last position, which is no damage.
TEST_F(IndexVerifyTest, MarksJustPastTheLastPositionAreNoDamage) {
    // Each text ends in punctuation, so its sentence-end mark lands one past its last word.
    build('N', {{1, "a?"}, {2, "is it so!"}, {3, "plain ending"}, {5, "asked? and answered."}});
    verify();
    EXPECT_EQ(st_.retcode, 0) << st_.errcode;

    // The output directory is emptied so the second 'N' build starts from nothing.
    std::filesystem::remove_all(out_);
    std::filesystem::create_directories(out_);
    const std::string text = "title words body text";
    // Field 1 covers "title words" (bytes 0 to 11) and field 2 covers "body text" up to the text's
    // end, so field 2 closes exactly where the document ends.
    const NDXFieldBoundary fields[] = {{1, {}, text.data(), text.data() + 11, {}},
                                       {2, {}, text.data() + 12, text.data() + text.size(), {}}};
    NDXBoundaryInfo b{};
    b.fld_count = 2;
    b.fld_boundary = fields;
    void *h = init('N');
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    int32_t start = 0;
    // start is passed by pointer to the single-document call.
    NDXcreateIndexOneDoc(h, text.data(), static_cast<int32_t>(text.size()), 1, &start, &b, &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    NDXcreateIndexLast(h, &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    NDXcreateIndexTerm(h, 'G', &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    verify();
    EXPECT_EQ(st_.retcode, 0) << st_.errcode;
}

TEST_F(IndexVerifyTest, DamageIsReportedWithTheCodeOfItsCheck) {
    const struct {
        const char *what;
        std::function<void(const MainFiles &)> damage;
        int32_t retcode;
        int32_t errcode;
    } cases[] = {
        {"the document count of the header off by one",
         [](const MainFiles &t) {
             const std::string keys = t.piece(ndx::selector::kKeyFile);
             writeInt32BigEndian(keys, 72, readInt32BigEndian(keys, 72) + 1);
         },
         16, 450},
        {"the word key count of the header off by one",
         [](const MainFiles &t) {
             const std::string keys = t.piece(ndx::selector::kKeyFile);
             writeInt32BigEndian(keys, 56, readInt32BigEndian(keys, 56) - 1);
         },
         16, 458},
        {"two word keys out of order",
         [](const MainFiles &t) {
             // Two neighbouring word keys of one record each: swap them.
             const std::string keys = t.piece(ndx::selector::kKeyFile);
             std::fstream f(keys, std::ios::binary | std::ios::in | std::ios::out);
             // The header field at 48 is a count of records, and the scan starts at the record
             // just after them.
             std::streamoff at = kRecords + readInt32BigEndian(keys, 48) * kRecordSize;
             char a[ndx::kKeyRecordSize], b[ndx::kKeyRecordSize];
             f.seekg(at);
             f.read(a, sizeof a);
             // a holds the record at offset at and b the one after it; when no match is found, at
             // moves on one record and b becomes the new a. On a match, at still points at a, so
             // writing b then a there swaps the two records.
             for (;; at += kRecordSize, std::copy(b, b + sizeof b, a)) {
                 // If no such pair exists, the key file is left untouched and the case then fails
                 // on its expected code.
                 if (!f.read(b, sizeof b)) return;
                 if (a[0] == 'V' && a[1] == 1 && b[0] == 'V' && b[1] == 1) break;
             }
             f.seekp(at);
             f.write(b, sizeof b);
             f.write(a, sizeof a);
         },
         16, ndx::errcode::kVerifyKeyOrder},
        {"a key's document count off by one",
         [](const MainFiles &t) {
             const std::string keys = t.piece(ndx::selector::kKeyFile);
             const std::streamoff first_word = kRecords + readInt32BigEndian(keys, 48) * kRecordSize;
             // Per this case, the first word key's document count sits 24 bytes into its record.
             writeInt32BigEndian(keys, first_word + 24, readInt32BigEndian(keys, first_word + 24) + 1);
         },
         16, 465},
        {"a flipped byte in the first key's postings",
         [](const MainFiles &t) {
             const std::string keys = t.piece(ndx::selector::kKeyFile);
             const std::streamoff first_key = kRecords + readInt32BigEndian(keys, 80) * kRecordSize;
             // Per these cases, the field 12 bytes into the key record holds the offset of its
             // postings in the posting file.
             const int32_t offset = readInt32BigEndian(keys, first_key + 12);
             // The chunk header's document difference grows by 8.
             flipByte(t.piece(ndx::selector::kPostingFile), offset, 0x80);
         },
         16, 443},
        {"a truncated posting file",
         [](const MainFiles &t) {
             const std::string postings = t.piece(ndx::selector::kPostingFile);
             // Cutting 3 bytes from the end of the posting file makes the last key's posting range
             // run past the file, which is the posting-range check.
             std::filesystem::resize_file(postings, std::filesystem::file_size(postings) - 3);
         },
         16, ndx::errcode::kVerifyPostingRange},
        {"a truncated key file",
         [](const MainFiles &t) {
             const std::string keys = t.piece(ndx::selector::kKeyFile);
             // Cutting 5 bytes leaves the key file's size out of step with its header's counts, so
             // the key reader's own code 517 comes back rather than a verification check's code.
             std::filesystem::resize_file(keys, std::filesystem::file_size(keys) - 5);
         },
         16, 517},
        {"the X-index removed",
         [](const MainFiles &t) {
             // The whole X-index key-file directory goes, leaving no X-index pair while word keys
             // remain.
             std::filesystem::remove_all(t.path(ndx::selector::kKeyFile, ndx::kXIndexPair));
         },
         16, 430},
        {"the X-index's word key count differs from the primary pair's",
         [](const MainFiles &t) {
             const std::string keys = t.piece(ndx::selector::kKeyFile, ndx::kXIndexPair);
             writeInt32BigEndian(keys, 56, readInt32BigEndian(keys, 56) + 1);
         },
         16, 431},
    };
    for (const auto &c : cases) {
        std::filesystem::remove_all(out_);
        std::filesystem::create_directories(out_);
        buildMain();
        // The clean verification comes first, so a failure to build or verify shows apart from the
        // damage case's result.
        verify();
        ASSERT_EQ(st_.retcode, 0) << c.what << ": clean index " << st_.errcode;
        c.damage(MainFiles{out_});
        verify();
        EXPECT_EQ(st_.retcode, c.retcode) << c.what;
        EXPECT_EQ(st_.errcode, c.errcode) << c.what;
    }
}

// Verification finds a posting's document by number in an array when the
// numbers lie close together and by bisection when they lie far apart:
// both find the table's documents and report a number the table lacks.
TEST_F(IndexVerifyTest, PostingsOfUnknownDocumentsAreFoundWhateverTheNumbering) {
    const struct {
        const char *what;
        std::vector<Doc> docs;
    } numberings[] = {
        {"close together", {{1, "a quick dog"}, {2, "a quick dog"}, {5, "a quick dog"}}},
        {"far apart", {{1, "a quick dog"}, {2000000, "a quick dog"}, {2100000000, "a quick dog"}}},
    };
    for (const auto &n : numberings) {
        std::filesystem::remove_all(out_);
        std::filesystem::create_directories(out_);
        build('N', n.docs);
        verify();
        ASSERT_EQ(st_.retcode, 0) << n.what << ": clean index " << st_.errcode;
        const std::string keys = piece(ndx::selector::kKeyFile);
        const std::streamoff first_key = kRecords + readInt32BigEndian(keys, 80) * kRecordSize;
        // Every key starts in document 1: its first chunk's document
        // difference grows by 8, to a number no document has.
        flipByte(piece(ndx::selector::kPostingFile), readInt32BigEndian(keys, first_key + 12), 0x80);
        verify();
        EXPECT_EQ(st_.retcode, 16) << n.what;
        EXPECT_EQ(st_.errcode, 443) << n.what;
    }
}

TEST_F(IndexVerifyTest, EveryFlippedPostingByteEndsInAReportNeverACrash) {
    buildMain();
    const std::string postings = piece(ndx::selector::kPostingFile);
    const auto size = static_cast<std::streamoff>(std::filesystem::file_size(postings));
    int reported = 0;
    for (std::streamoff at = 0; at < size; ++at) {
        // Each byte is flipped in turn and flipped back after the verify, so every run damages
        // only that one byte of an otherwise clean file.
        flipByte(postings, at, 0xFF);
        verify();
        reported += st_.retcode != 0 ? 1 : 0;
        // Any outcome other than a pass or return code 16 (a crash aside) fails here.
        EXPECT_TRUE(st_.retcode == 0 || st_.retcode == 16) << "byte " << at << ": " << st_.retcode;
        flipByte(postings, at, 0xFF);
    }
    // Nearly every byte is a header or a position whose change shows.
    EXPECT_GT(reported, size * 9 / 10);
}

TEST_F(IndexVerifyTest, CallChecks) {
    buildMain();
    const std::string long_name(64, 'n');
    const std::string long_out(224, 'o');
    // A 64-character index name is rejected with 29 and 426 before any file is opened.
    NDXverifyIndex(long_name.c_str(), out_.c_str(), nullptr, kQuietText, nullptr, &st_);
    EXPECT_EQ(st_.retcode, 29);
    EXPECT_EQ(st_.errcode, 426);
    NDXverifyIndex("ix", out_.c_str(), long_out.c_str(), kQuietText, nullptr, &st_);
    EXPECT_EQ(st_.retcode, 35);
    EXPECT_EQ(st_.errcode, 428);
    NDXverifyIndex("none", out_.c_str(), nullptr, kQuietText, nullptr, &st_);
    EXPECT_EQ(st_.retcode, 20);
    // An outfn in a directory that does not exist fails on opening the output file: 3 and 438.
    NDXverifyIndex("ix", out_.c_str(), dir_.file("no/such/dir/x").c_str(), kQuietText, nullptr, &st_);
    EXPECT_EQ(st_.retcode, 3);
    EXPECT_EQ(st_.errcode, 438);
    // Without NDX_VERIFY_FULL the call reports 20, which the assertion message ties to the index
    // having no item part.
    NDXverifyIndex("ix", out_.c_str(), nullptr, NDX_VERIFY_QUIET, nullptr, &st_);
    EXPECT_EQ(st_.retcode, 20) << "the index has no item part";
}

TEST_F(IndexVerifyTest, IndexInformationComesFromTheHeaders) {
    NDXCreateParm p = ndx::testing::createParm(1, 3, 1);
    p.word_rule = 1;
    p.disable = 1;
    build('N', kDocs, &p);
    // The supplementary half uses the same parameters, so the headers agree.
    build('A', {{9, "more"}, {12, "last"}}, &p);
    deleteDocs({2});
    NDXCreateParm got{};
    int32_t docnum[2] = {-5, -5};
    const uint8_t text = 1;
    // The expected result 12 equals the highest document number built, the supplementary half's
    // last.
    EXPECT_EQ(NDXgetIndexInfo("ix", out_.c_str(), &got, docnum, &text, &st_), 12);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    EXPECT_EQ(st_.processed_index, NDX_PROCESSED_FULL);
    EXPECT_EQ(got.index_type, 3);
    EXPECT_EQ(got.codepage, 1);
    EXPECT_EQ(got.index_purpose, 1);
    EXPECT_EQ(got.disable, 1);
    EXPECT_EQ(got.word_rule, 1);
    EXPECT_EQ(got.xgram_length, 3);
    EXPECT_EQ(got.paStopWordList, nullptr);
    // docnum[0] counts the main half's documents including the deleted 2, and docnum[1] counts the
    // supplementary half's documents.
    EXPECT_EQ(docnum[0], 4) << "a deleted document still counts";
    EXPECT_EQ(docnum[1], 2);

    const uint8_t bad = 3;
    // Part selector 3 is rejected with 2 and 1625 and a result of -1.
    EXPECT_EQ(NDXgetIndexInfo("ix", out_.c_str(), &got, docnum, &bad, &st_), -1);
    EXPECT_EQ(st_.retcode, 2);
    EXPECT_EQ(st_.errcode, 1625);
    const uint8_t items = 2;
    // Selector 2 asks for the item part, which this index lacks, so 20 comes back with -1.
    EXPECT_EQ(NDXgetIndexInfo("ix", out_.c_str(), nullptr, nullptr, &items, &st_), -1);
    EXPECT_EQ(st_.retcode, 20);
    const std::string long_name(64, 'n');
    EXPECT_EQ(NDXgetIndexInfo(long_name.c_str(), out_.c_str(), nullptr, nullptr, nullptr, &st_), -1);
    EXPECT_EQ(st_.retcode, 29);
    EXPECT_EQ(st_.errcode, 447);
}

TEST_F(IndexVerifyTest, AStoredXGramLengthOfZeroReadsAsThree) {
    buildMain();
    const std::string keys = piece(ndx::selector::kKeyFile);
    std::fstream f(keys, std::ios::binary | std::ios::in | std::ios::out);
    // The two header bytes at offset 30 are zeroed, and the x-gram length read back is expected to
    // be 3.
    f.seekp(30);
    f.write("\0\0", 2);
    f.close();
    NDXCreateParm got{};
    NDXgetIndexInfo("ix", out_.c_str(), &got, nullptr, nullptr, &st_);
    ASSERT_EQ(st_.retcode, 0);
    EXPECT_EQ(got.xgram_length, 3);
}

}  // namespace
