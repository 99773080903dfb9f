/*
 * Tests the key file by writing small files through KeyFile and checking them in three ways: as
 * raw bytes read whole through SegStream and decoded with the big-endian loaders, as headers,
 * keys, directories and document tables read back through KeyFile, and as the outcomes of calls on
 * bad arguments or on damaged bytes. writeKeyFile is the usual setup and fixes the order of calls:
 * header, keys, header again, directory. The KeySearch fixture builds one large file with all
 * three key groups and checks every findKey answer against a linear scan of the keys it wrote.
 * Damaged files are made by rewriting the whole stream with patched bytes.
 */
#include "storage/key_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/seg_stream.h"
#include "frame/test_support.h"
#include "storage/big_endian.h"
#include "storage/storage_test_support.h"

namespace {

using namespace ndx;
using Bytes = std::vector<uint8_t>;
using ndx::testing::Outcome;
using ndx::testing::outcomeOf;

// Reads the whole stream into memory, sized by size(). A short read only fails the EXPECT, so the
// caller still gets a buffer of the full size.
Bytes streamBytes(const std::string &path) {
    int err = 0;
    auto s = SegStream::open(path, "rb", &err);
    EXPECT_NE(s, nullptr) << path;
    Bytes out(static_cast<std::size_t>(s->size()));
    EXPECT_EQ(s->read(out.data(), 1, out.size()), out.size());
    return out;
}

// Replaces the file at path with exactly these bytes. The tests use it to plant patched, extended
// or cut copies of a key file that was written correctly.
void writeStream(const std::string &path, const Bytes &bytes) {
    int err = 0;
    auto s = SegStream::open(path, "wb", &err);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->write(bytes.data(), 1, bytes.size()), bytes.size());
    ASSERT_EQ(s->close(), 0);
}

// Smallest header the tests need. With 'D' as the separator type byte every empty slot reads kind
// 'D'. Gram length, character width and stored width are all 2, so keys are split into two-byte
// units.
KeyFileHeader blankHeader() {
    KeyFileHeader h = newKeyFileHeader('D');
    h.gram_length = 2;
    h.char_width = 2;
    h.stored_width = 2;
    return h;
}

// Writes a key file of the given keys (group by group, each in key order)
// with its directory and returns the header as written.
KeyFileHeader writeKeyFile(const std::string &path, const std::vector<Key> &keys, KeyFileHeader h = blankHeader()) {
    // The first writeHeader places the key records after the header. Each writeKey adds its counts
    // to h, so the second writeHeader stores the final counts. The directory is built last, after
    // the records. The header test checks that the directory count then shows on disk at offset
    // 64.
    KeyFile file = KeyFile::openPath(path, "wb+", 0, kPrimaryPair);
    file.writeHeader(h);
    // Type byte 0xFF lies outside the separator slot range 0 to 40, so each key goes to its
    // group's records and not to a slot.
    for (const Key &k : keys) file.writeKey(h, k, 0xFF);
    file.writeHeader(h);
    file.buildFirstCharDirectory(h);
    file.close();
    return h;
}

// The default posting length of 1 gives each gram a share in its first character's directory sum
// unless a test sets it.
Key gram(std::initializer_list<uint8_t> bytes, uint32_t posting_length = 1) {
    Key k = Key::single(kind::kGram, Bytes(bytes));
    k.head.posting_length = posting_length;
    return k;
}

// A 'V' key longer than six bytes gets one 22-byte continuation record per further 22 bytes or
// part of them.
Key word(const std::string &text) { return Key::word(Bytes(text.begin(), text.end())); }

TEST(KeyRecords, SixBytesFitOneRecordSevenNeedAContinuation) {
    ndx::testing::ScratchDir dir;
    const std::string path = dir.file("k");
    // "abcdef" fills the six head bytes exactly, while "abcdefg" needs one continuation. That
    // makes two keys in three records.
    const KeyFileHeader h = writeKeyFile(path, {word("abcdef"), word("abcdefg")});
    EXPECT_EQ(h.v_key_count, 2);
    EXPECT_EQ(h.v_record_count, 3);

    const Bytes bytes = streamBytes(path);
    ASSERT_EQ(bytes.size(), kKeyHeaderSize + 3 * kKeyRecordSize);
    const uint8_t *six = bytes.data() + kKeyHeaderSize;
    EXPECT_EQ(six[0], 'V');
    EXPECT_EQ(six[1], 1);
    EXPECT_EQ(std::memcmp(six + 2, "abcdef", 6), 0);
    const uint8_t *seven = six + kKeyRecordSize;
    EXPECT_EQ(seven[0], 'V');
    EXPECT_EQ(seven[1], 2);
    const uint8_t *cont = seven + kKeyRecordSize;
    EXPECT_EQ(cont[0], 'C');
    EXPECT_EQ(cont[1], 2);
    EXPECT_EQ(cont[2], 1);
    EXPECT_EQ(cont[3], 0);
    // Only the first continuation carries the total key length, here 7.
    EXPECT_EQ(be::load16(cont + 4), 7);
    // The continuation's key bytes start at offset 6, and the rest of its 22 bytes are zero.
    EXPECT_EQ(cont[6], 'g');
    EXPECT_EQ(cont[7], 0);

    KeyFile file = KeyFile::openPath(path, "rb", 0, kPrimaryPair);
    const KeyFileHeader back = file.readHeader();
    const Key first = file.readKey(back);
    EXPECT_EQ(first.bytes(2), Bytes({'a', 'b', 'c', 'd', 'e', 'f'}));
    const Key second = file.readKey(back);
    EXPECT_EQ(second.bytes(2), Bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g'}));
    // readKey without an index goes on from the previous key. After the second key no record is
    // left.
    EXPECT_EQ(outcomeOf([&] { file.readKey(back); }), (Outcome{19, 207}));
}

// 30 bytes: 6 go in the head and 22 in the first continuation, leaving 2 for a second one. That
// gives 3 records, with the length 30 only in the first continuation.
TEST(KeyRecords, ThirtyByteKeyTakesTwoContinuations) {
    ndx::testing::ScratchDir dir;
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123";
    const KeyFileHeader h = writeKeyFile(dir.file("k"), {word(text)});
    EXPECT_EQ(h.v_record_count, 3);
    KeyFile file = KeyFile::openPath(dir.file("k"), "rb", 0, kPrimaryPair);
    const Key k = file.readKey(file.readHeader(), 0);
    ASSERT_EQ(k.continuations.size(), 2u);
    EXPECT_EQ(k.continuations[0].key_length, 30);
    EXPECT_EQ(k.continuations[1].key_length, 0);
    EXPECT_EQ(k.continuations[1].index, 2);
    EXPECT_EQ(k.bytes(2), Bytes(text.begin(), text.end()));
}

// A single-record key is cut in units of the width after its last unit that is not all zero. For
// {'a',0,0,0,0,0} at width 2 the units are (a,0),(0,0),(0,0), giving {'a',0}. A leading zero unit
// such as (0,0) in {0,0,'x',1} stays, because only the cut point counts. At width 3,
// {'a',1,0,0,0,0} keeps the one unit (a,1,0).
TEST(KeyRecords, SingleRecordKeyLengthStopsAtTheLastNonZeroCharacter) {
    EXPECT_EQ(gram({'a', 0, 'b', 0}).bytes(2), Bytes({'a', 0, 'b', 0}));
    EXPECT_EQ(gram({'a', 0, 0, 0, 0, 0}).bytes(2), Bytes({'a', 0}));
    EXPECT_EQ(gram({0, 0, 'x', 1, 0, 0}).bytes(2), Bytes({0, 0, 'x', 1}));
    EXPECT_EQ(gram({'a', 1, 0, 'b', 0, 0}).bytes(3), Bytes({'a', 1, 0, 'b', 0, 0}));
    EXPECT_EQ(gram({'a', 1, 0, 0, 0, 0}).bytes(3), Bytes({'a', 1, 0}));
}

// Values chosen so that byte order shows. -1 in block_threshold must appear as 0xFFFF. Slot 3's
// key byte is 3, as set by newKeyFileHeader, and an empty slot's last document -1 appears as
// 0xFFFFFFFF.
TEST(KeyHeader, IsBigEndianOnDiskAndHostOrderInMemory) {
    ndx::testing::ScratchDir dir;
    KeyFileHeader h = blankHeader();
    h.vvglength = 0x01020304;
    h.highest_docno = 0x11223344;
    h.lf_block_kb = 16;
    h.block_threshold = -1;
    h.slots[3].last_docno = 77;
    const KeyFileHeader written = writeKeyFile(dir.file("k"), {gram({'a', 1})}, h);

    const Bytes bytes = streamBytes(dir.file("k"));
    EXPECT_EQ(std::memcmp(bytes.data(), "V4_0", 4), 0);
    EXPECT_EQ(be::load16(bytes.data() + 6), 2);
    EXPECT_EQ(be::load32(bytes.data() + 36), 0x11223344u);
    EXPECT_EQ(be::load32(bytes.data() + 44), 0x01020304u);
    // Offset 48 counts the 'F' and 'D' keys: here the one gram.
    EXPECT_EQ(be::load32(bytes.data() + 48), 1u);
    EXPECT_EQ(be::load32(bytes.data() + 64), 1u);  // one directory entry
    EXPECT_EQ(be::load16(bytes.data() + 98), 16);
    EXPECT_EQ(be::load16(bytes.data() + 100), 0xFFFF);
    EXPECT_EQ(bytes[148 + 28 * 3 + 2], 3);                 // slot 3 key {3, 0, ...}
    EXPECT_EQ(be::load32(bytes.data() + 148 + 28 * 3 + 20), 77u);
    EXPECT_EQ(be::load32(bytes.data() + 148 + 28 * 4 + 20), 0xFFFFFFFFu);  // empty slot
    EXPECT_NE(be::load32(bytes.data() + 88), 0u);         // write time stamped

    KeyFile file = KeyFile::openPath(dir.file("k"), "rb", 0, kPrimaryPair);
    const KeyFileHeader back = file.readHeader();
    // The comparison covers every byte, the write time and the reserved bytes included. The header
    // read back must equal the one writeKeyFile returned.
    EXPECT_EQ(std::memcmp(&back, &written, sizeof back), 0);
}

// The keys are given in file order: the 'D' key, then the grams sorted, then the words sorted.
TEST(KeyHeader, CountsFollowTheKeysWritten) {
    ndx::testing::ScratchDir dir;
    KeyFileHeader h = blankHeader();
    h.marks[3] = 0x05;  // X-index test on: keys whose first unit's marker is 5 pass
    Key field = Key::single(kind::kField, Bytes{0, 0x0E, 1, 0x0E});
    field.head.last_docno = 900;  // 'D' keys do not count for offset 32
    Key g = gram({'a', 1});
    g.head.last_docno = 40;
    Key empty = gram({'b', 1});
    empty.head.posting_flags = kNoPostings;
    empty.head.last_docno = 800;  // nor do keys without postings
    // Eight bytes need a head and one continuation. With "b\x01" that makes 2 'V' keys in 3
    // records.
    Key marked = word("a\x05xyzwvu");
    marked.head.last_docno = 12;
    // The expected counts follow from the keys. 'D' keys count in both d_key_count and
    // fd_key_count, giving 1 plus 2 grams = 3. Only "a\x05..." passes the X test: its first
    // two-byte unit (a,5) ends in 5, while "b\x01" ends in 1. The highest last document is 40,
    // because 900 belongs to a 'D' key, 800 to a key without postings, and 12 is lower.
    h = writeKeyFile(dir.file("k"), {field, g, empty, marked, word("b\x01")}, h);
    EXPECT_EQ(h.d_key_count, 1);
    EXPECT_EQ(h.fd_key_count, 3);
    EXPECT_EQ(h.fd_record_count, 3);
    EXPECT_EQ(h.v_key_count, 2);
    EXPECT_EQ(h.v_record_count, 3);
    EXPECT_EQ(h.x_passed_count, 1);
    EXPECT_EQ(h.highest_last_docno, 40);
}

TEST(KeyHeader, SizeCheckCatchesOneExtraByte) {
    ndx::testing::ScratchDir dir;
    const std::string path = dir.file("k");
    // Two grams plus a 15-byte word (head and one continuation) make four records.
    KeyFileHeader h = writeKeyFile(path, {gram({'a', 1}), gram({'b', 1}), word("longer than six")});
    {
        KeyFile file = KeyFile::openPath(path, "rb+", 0, kPrimaryPair);
        const std::vector<DocTableEntry> table = {{1, {10, 20}}, {5, {30, 40}}};
        file.writeDocumentTable(h, table);
        // The header is rewritten after the table, so the header on disk matches h before
        // checkSize compares the file length with it.
        file.writeHeader(h);
        file.checkSize(h);
        EXPECT_EQ(file.readDocumentTable(h).size(), 2u);
        EXPECT_EQ(file.readDocumentTable(h)[1].values[1], 40);
        file.close();
    }
    Bytes bytes = streamBytes(path);
    bytes.push_back(0);
    writeStream(path, bytes);
    KeyFile file = KeyFile::openPath(path, "rb", 0, kPrimaryPair);
    // One byte past the computed length is enough for checkSize to raise 16 with 517.
    EXPECT_EQ(outcomeOf([&] { file.checkSize(file.readHeader()); }), (Outcome{16, 517}));
}

// An X-index pair's header carries the word counts of its primary pair; its
// own records are gram keys only, so those counts must not move its
// directory, its document table or where its records end.
TEST(KeyHeader, XIndexPairHoldsThePrimaryWordCountsWithoutWordRecords) {
    ndx::testing::ScratchDir dir;
    const std::string path = dir.file("x");
    KeyFileHeader h = blankHeader();
    {
        KeyFile file = KeyFile::openPath(path, "wb+", 0, kXIndexPair);
        file.writeHeader(h);
        // The primary pair's word counts are placed in h before any key is written. The grams
        // written next leave them alone.
        h.v_key_count = 7;  // the primary pair's counts
        h.v_record_count = 9;
        file.writeKey(h, gram({'a', 1, 'b', 1}), 0xFF);
        file.writeKey(h, gram({'b', 1, 'c', 1}), 0xFF);
        // An X-index pair takes gram keys only: a word raises 17 with 501, the same outcome as an
        // unknown kind.
        EXPECT_EQ(outcomeOf([&] { file.writeKey(h, word("ab"), 0xFF); }), (Outcome{17, 501}));
        file.writeHeader(h);
        file.buildFirstCharDirectory(h);
        file.writeDocumentTable(h, std::vector<DocTableEntry>{{3, {0, 4}}});
        file.writeHeader(h);
        file.close();
    }
    // The expected length is the header, two gram records, two directory entries (first characters
    // ('a',1) and ('b',1)) and one table entry. The 7 and 9 word counts add no bytes.
    EXPECT_EQ(streamBytes(path).size(),
              kKeyHeaderSize + 2 * kKeyRecordSize + 2 * sizeof(FirstCharEntry) + sizeof(DocTableEntry));
    KeyFile file = KeyFile::openPath(path, "rb", 0, kXIndexPair);
    const KeyFileHeader back = file.readHeader();
    EXPECT_EQ(back.v_key_count, 7);
    EXPECT_EQ(back.v_record_count, 9);
    file.checkSize(back);
    EXPECT_EQ(ownKeyCount(back, kXIndexPair), 2);
    EXPECT_EQ(file.readFirstCharDirectory(back).size(), 2u);
    EXPECT_EQ(file.readDocumentTable(back).at(0).docno, 3);
    EXPECT_EQ(file.readKey(back, 1).bytes(2), Bytes({'b', 1, 'c', 1}));
    EXPECT_EQ(outcomeOf([&] { file.readKey(back); }), (Outcome{19, 207}));
    // Read as a primary pair the same file would be short of nine records.
    KeyFile as_primary = KeyFile::openPath(path, "rb", 0, kPrimaryPair);
    // As a primary pair the same header asks for nine more 'V' records than the file has.
    EXPECT_EQ(outcomeOf([&] { as_primary.checkSize(back); }), (Outcome{16, 517}));
}

// The 'D' key's sum of 0 ranks 0, 'b' with 5 ranks 1, 'c' with 31 ranks 2, and 'a' with 110 ranks
// 3. Record indexes follow the file: 'D' at 0, 'a' at 1, 'b' at 3, 'c' at 4.
TEST(KeyDirectory, EntriesFollowFirstCharactersAndRankBySum) {
    ndx::testing::ScratchDir dir;
    const std::vector<Key> keys = {
        Key::single(kind::kField, Bytes{0, 0x0E, 2, 0x0E}),
        gram({'a', 1, 'a', 1}, 50), gram({'a', 1, 'b', 1}, 60),  // 'a': 110
        gram({'b', 1, 'a', 1}, 5),                                // 'b': 5
        gram({'c', 1, 'a', 1}, 30), gram({'c', 1, 'c', 1}, 1),    // 'c': 31
    };
    const KeyFileHeader h = writeKeyFile(dir.file("k"), keys);
    KeyFile file = KeyFile::openPath(dir.file("k"), "rb", 0, kPrimaryPair);
    const std::vector<FirstCharEntry> entries = file.readFirstCharDirectory(file.readHeader());
    ASSERT_EQ(entries.size(), 4u);
    const struct {
        uint8_t c0, c1;
        int32_t record;
        uint32_t sum;
        int32_t rank;
    } expected[] = {{0, 0x0E, 0, 0, 0}, {'a', 1, 1, 110, 3}, {'b', 1, 3, 5, 1}, {'c', 1, 4, 31, 2}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].first_char[0], expected[i].c0) << i;
        EXPECT_EQ(entries[i].first_char[1], expected[i].c1) << i;
        EXPECT_EQ(entries[i].first_char[2], 0) << i;
        EXPECT_EQ(entries[i].record_index, expected[i].record) << i;
        EXPECT_EQ(entries[i].posting_sum, expected[i].sum) << i;
        EXPECT_EQ(entries[i].rank, expected[i].rank) << i;
    }
    EXPECT_EQ(h.directory_count, 4);
}

TEST(KeyDirectory, IsNotBuiltTwiceNorAfterOtherData) {
    ndx::testing::ScratchDir dir;
    KeyFileHeader h = writeKeyFile(dir.file("k"), {gram({'a', 1})});
    KeyFile file = KeyFile::openPath(dir.file("k"), "rb+", 0, kPrimaryPair);
    // A header whose directory count is not 0 makes the call do nothing.
    file.buildFirstCharDirectory(h);  // already counted: nothing happens
    EXPECT_EQ(h.directory_count, 1);
    h.directory_count = 0;  // a header that forgot its directory while the file has one
    // With the count at 0 but bytes already past the records, the build raises 16 with 512 and
    // does not append a second directory.
    EXPECT_EQ(outcomeOf([&] { file.buildFirstCharDirectory(h); }), (Outcome{16, 512}));
}

// Groups must come in the order 'D', 'F', 'V'. A 'D' key after a gram fails, and so does a gram
// after a word. Each failed write leaves the counts of the good keys alone: one gram, and one
// record for "zz".
TEST(KeyWriter, RefusesKeysOutOfGroupOrWithoutTheirContinuations) {
    ndx::testing::ScratchDir dir;
    KeyFile file = KeyFile::openPath(dir.file("k"), "wb+", 0, kPrimaryPair);
    KeyFileHeader h = blankHeader();
    file.writeKey(h, gram({'a', 1}), 0xFF);
    EXPECT_EQ(outcomeOf([&] { file.writeKey(h, Key::single(kind::kField, Bytes{1}), 0xFF); }).retcode, 17);
    Key cut = word("a key of many bytes");
    cut.continuations.clear();
    // Emptying the continuations of a long word gives 17 with 503.
    EXPECT_EQ(outcomeOf([&] { file.writeKey(h, cut, 0xFF); }), (Outcome{17, 503}));
    Key odd = gram({'a'});
    odd.head.kind = 'X';
    EXPECT_EQ(outcomeOf([&] { file.writeKey(h, odd, 0xFF); }), (Outcome{17, 501}));
    file.writeKey(h, word("zz"), 0xFF);
    EXPECT_EQ(outcomeOf([&] { file.writeKey(h, gram({'b', 1}), 0xFF); }).retcode, 17);
    // Type bytes 0-40 fill separator slots and leave the record counts alone.
    Key sep = Key::single('D', Bytes{7});
    sep.head.posting_length = 99;
    // Type byte 7 copies the key into h.slots[7]; the group counts do not move.
    file.writeKey(h, sep, 7);
    EXPECT_EQ(h.slots[7].posting_length, 99u);
    EXPECT_EQ(h.fd_key_count, 1);
    EXPECT_EQ(h.v_record_count, 1);
}

// A file with enough keys that every search halves on disk before it reads a block.
class KeySearch : public ::testing::Test {
protected:
    // Builds ten 'D' keys for fields 0 to 9. It then builds 3000 grams whose first characters run
    // from 0x20 over 30 values with 100 grams each, with posting lengths 1 to 7. Last come random
    // words, sorted and deduplicated with compareKeys so that their order matches the file's.
    // starts_ holds each key's head record index, the running sum of the record counts.
    void SetUp() override {
        for (uint8_t field = 0; field < 10; ++field) keys_.push_back(Key::single(kind::kField, Bytes{0, 0x0E, field, 0x0E}));
        for (int i = 0; i < 3000; ++i) {
            keys_.push_back(gram({static_cast<uint8_t>(0x20 + i / 100), 1, static_cast<uint8_t>(0x20 + i % 100), 1},
                                 static_cast<uint32_t>(i % 7 + 1)));
        }
        std::mt19937 rng(4);
        std::vector<Key> words;
        for (int i = 0; i < 3000; ++i) words.push_back(randomWord(rng));
        std::sort(words.begin(), words.end(), [](const Key &a, const Key &b) { return compareKeys(a, b) < 0; });
        words.erase(std::unique(words.begin(), words.end(), [](const Key &a, const Key &b) { return compareKeys(a, b) == 0; }),
                    words.end());
        keys_.insert(keys_.end(), words.begin(), words.end());
        header_ = writeKeyFile(dir_.file("k"), keys_);
        file_.emplace(KeyFile::openPath(dir_.file("k"), "rb", 0, kPrimaryPair));
        directory_ = file_->readFirstCharDirectory(header_);
        int64_t index = 0;
        for (const Key &k : keys_) {
            starts_.push_back(index);
            index += static_cast<int64_t>(k.recordCount());
        }
    }

    // Lengths of 2 to 41 bytes from only four letters, so many words share prefixes and need
    // continuations.
    static Key randomWord(std::mt19937 &rng) {
        std::string text(2 + rng() % 40, ' ');
        for (char &c : text) c = static_cast<char>('a' + rng() % 4);
        return word(text);
    }

    // Where a probe stands in keys_: its index, or where it would go.
    int64_t expectedIndex(const Key &probe, bool *found) const {
        const auto group_begin = std::find_if(keys_.begin(), keys_.end(), [&](const Key &k) { return k.head.kind == probe.head.kind; });
        const auto group_end = std::find_if(group_begin, keys_.end(), [&](const Key &k) { return k.head.kind != probe.head.kind; });
        const auto at = std::find_if(group_begin, group_end, [&](const Key &k) { return compareKeys(k, probe) >= 0; });
        *found = at != group_end && compareKeys(*at, probe) == 0;
        return at == keys_.end() ? starts_.back() + static_cast<int64_t>(keys_.back().recordCount()) : starts_[at - keys_.begin()];
    }

    void expectFinds(const Key &probe) {
        bool found = false;
        const int64_t index = expectedIndex(probe, &found);
        // On a hit findKey must also return the stored key, which has to compare equal to the
        // probe.
        const FindResult r = file_->findKey(header_, directory_, probe);
        EXPECT_EQ(r.found, found);
        EXPECT_EQ(r.index, index);
        if (found) {
            EXPECT_EQ(compareKeys(r.key, probe), 0);
        }
    }

    ndx::testing::ScratchDir dir_;
    std::vector<Key> keys_;
    std::vector<int64_t> starts_;
    KeyFileHeader header_{};
    std::optional<KeyFile> file_;
    std::vector<FirstCharEntry> directory_;
};

TEST_F(KeySearch, FindsEveryKeyIncludingFirstAndLast) {
    // Guards that the groups are large enough for the on-disk halving described on the fixture.
    ASSERT_GT(header_.v_record_count, 2340);
    ASSERT_GT(header_.fd_key_count - header_.d_key_count, 2339);
    for (const Key &k : keys_) expectFinds(k);
}

TEST_F(KeySearch, MissesReportWhereTheKeyWouldStand) {
    // Fields 10 and 200 both land after field 9, at record 10. {0,0x0D} sorts before every field.
    for (uint8_t field : {uint8_t{10}, uint8_t{200}}) expectFinds(Key::single(kind::kField, Bytes{0, 0x0E, field, 0x0E}));
    expectFinds(Key::single(kind::kField, Bytes{0, 0x0D}));
    const std::vector<Bytes> grams = {
        {0x01, 1},                // before every first character
        {0x20, 1, 0x20, 2},       // known first character, unknown gram
        {0x20, 2},                // between two first characters
        {0x3C, 1, 0xFF, 1},       // after the last gram of the last first character
        {0x7F, 1},                // after every first character
    };
    for (const Bytes &g : grams) expectFinds(Key::single(kind::kGram, g));
    std::mt19937 rng(99);
    for (int i = 0; i < 300; ++i) expectFinds(randomWord(rng));
    expectFinds(word("a"));
    expectFinds(word("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"));
}

TEST_F(KeySearch, WithoutDirectoryGramsAreFoundInTheWholeGroup) {
    const Key probe = keys_[1234];
    // With an empty directory, findKey must search the whole 'F' group and still give the record
    // index of the gram.
    const FindResult r = file_->findKey(header_, {}, probe);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.index, starts_[1234]);
}

// A reader opened for reading keeps what its finds read: with every record
// zeroed in place on disk afterwards, the same finds still give the same
// answers, while a file opened for update reads the zeroes.
TEST_F(KeySearch, AReaderFindsAgainFromWhatItKept) {
    for (const Key &k : keys_) expectFinds(k);
    const std::size_t size = streamBytes(dir_.file("k")).size();
    // The file as written is a piece directory with one piece.
    std::FILE *in_place = std::fopen(SegStream::piecePath(dir_.file("k"), 0).c_str(), "r+b");
    ASSERT_NE(in_place, nullptr);
    const Bytes zeroes(size - kKeyHeaderSize, 0);
    // The header is skipped: only the records, the directory and the document table are zeroed.
    ASSERT_EQ(std::fseek(in_place, static_cast<long>(kKeyHeaderSize), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(zeroes.data(), 1, zeroes.size(), in_place), zeroes.size());
    ASSERT_EQ(std::fclose(in_place), 0);

    for (const Key &k : keys_) expectFinds(k);
    KeyFile update = KeyFile::openPath(dir_.file("k"), "rb+", 0, kPrimaryPair);
    // A reader opened "rb+" reads the zeroed records and raises 17.
    EXPECT_EQ(outcomeOf([&] { update.findKey(header_, directory_, keys_.back()); }).retcode, 17);
}

// Rewrites one record of the key file in place.
void patchRecord(const std::string &path, int64_t index, std::size_t offset, uint8_t value) {
    Bytes bytes = streamBytes(path);
    bytes[kKeyHeaderSize + static_cast<std::size_t>(index) * kKeyRecordSize + offset] = value;
    writeStream(path, bytes);
}

TEST_F(KeySearch, BrokenContinuationChainsAreUnexpectedErrors) {
    // The probe for the middle of the 'V' group lands on this record on disk.
    const int64_t mid = header_.fd_key_count + header_.v_record_count / 2;
    // Kind 'Q' is neither a head nor a continuation, so the search meeting it raises 17 with 363.
    patchRecord(dir_.file("k"), mid, 0, 'Q');
    KeyFile file = KeyFile::openPath(dir_.file("k"), "rb", 0, kPrimaryPair);
    EXPECT_EQ(outcomeOf([&] { file.findKey(header_, directory_, keys_.back()); }), (Outcome{17, 363}));
}

TEST(KeySearchSmall, BrokenRecordInABlockIsAnUnexpectedError) {
    ndx::testing::ScratchDir dir;
    // Records: the long word at 0 to 2, "b" at 3, "c" at 4.
    const KeyFileHeader h = writeKeyFile(dir.file("k"), {word("alpha beta gamma delta epsilon"), word("b"), word("c")});
    // The first continuation of the three-record key turned into a head: the
    // bisection lands on the second continuation and steps back into it.
    patchRecord(dir.file("k"), 1, 0, 'V');
    // Record 1 now claims to be a one-record head, while record 2 is still that key's
    // continuation.
    patchRecord(dir.file("k"), 1, 1, 1);
    KeyFile file = KeyFile::openPath(dir.file("k"), "rb", 0, kPrimaryPair);
    EXPECT_EQ(outcomeOf([&] { file.findKey(h, {}, word("b")); }), (Outcome{17, 367}));
}

TEST(KeyReader, DistrustsCountsAndStructure) {
    ndx::testing::ScratchDir dir;
    const std::string path = dir.file("k");
    const KeyFileHeader good = writeKeyFile(path, {gram({'a', 1}), word("a word of some length")});
    const Bytes pristine = streamBytes(path);
    struct Case {
        const char *what;
        std::size_t offset;
        uint32_t value;
        Outcome expected;
        bool directory;  // read the directory, else the second key
    };
    // The records are the gram at 0, the word's head at 1 and its continuation at 2. A record
    // count of -1 and a 'D' count of 5 above the 'F' and 'D' count of 1 both raise 16 with 4410. A
    // huge directory count raises 16 with 4419. A huge but positive 'V' count passes the header
    // check, and the read after the word then raises 19 with 207.
    const Case cases[] = {
        {"negative 'V' record count", 60, 0xFFFFFFFF, {16, 4410}, false},
        {"'D' count above the 'F' and 'D' count", 80, 5, {16, 4410}, false},
        {"huge directory count", 64, 0x7FFFFFFF, {16, 4419}, true},
        {"huge 'V' record count", 60, 0x7FFFFFFF, {19, 207}, false},
    };
    for (const Case &c : cases) {
        Bytes bytes = pristine;
        be::store32(bytes.data() + c.offset, c.value);
        writeStream(path, bytes);
        KeyFile file = KeyFile::openPath(path, "rb", 0, kPrimaryPair);
        const KeyFileHeader h = file.readHeader();
        const Outcome got = outcomeOf([&] {
            if (c.directory) {
                file.readFirstCharDirectory(h);
            } else {
                file.readKey(h, 1);
                file.readKey(h);
            }
        });
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // A continuation whose index is wrong, and a file cut inside the continuation.
    Bytes bytes = pristine;
    // Byte 2 of record 2 is the continuation's index, which must be 1.
    bytes[kKeyHeaderSize + 2 * kKeyRecordSize + 2] = 3;
    writeStream(path, bytes);
    KeyFile broken = KeyFile::openPath(path, "rb", 0, kPrimaryPair);
    EXPECT_EQ(outcomeOf([&] { broken.readKey(good, 1); }), (Outcome{16, 4413}));
    bytes = pristine;
    // Ten bytes into the continuation record, the key cannot be completed: 19 with 4412.
    bytes.resize(kKeyHeaderSize + 2 * kKeyRecordSize + 10);
    writeStream(path, bytes);
    KeyFile cut = KeyFile::openPath(path, "rb", 0, kPrimaryPair);
    EXPECT_EQ(outcomeOf([&] { cut.readKey(good, 1); }), (Outcome{19, 4412}));
    // 100 bytes hold only part of the 1296-byte header.
    bytes.resize(100);
    writeStream(path, bytes);
    KeyFile stub = KeyFile::openPath(path, "rb", 0, kPrimaryPair);
    EXPECT_EQ(outcomeOf([&] { stub.readHeader(); }).retcode, 19);
}

}  // namespace
