/*
 * Tests how a build takes in documents: text pieces that continue a start position, delimiters,
 * fields and word-start marks from boundary records, sentence ends, case folding, character grams,
 * Hangul word starts, stop-word lists, and item indexes of numeric and character items. IntakeTest
 * opens a new build with init('N'), feeds pieces through NDXcreateIndexOneDoc, and finishes with
 * NDXcreateIndexLast followed by NDXcreateIndexTerm 'G'. The fixture's half() then reads back the
 * keys and their postings. Many error cases also check that a refused call cancels the whole
 * build, leaving no entries in out_ or work_.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "indexing/build_api_fixture.h"
#include "storage/item_keys.h"
#include "storage/stop_words.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::characterItem;
using ndx::testing::chars;
using ndx::testing::Doc;
using ndx::testing::DocPositions;
using ndx::testing::gram;
using ndx::testing::numericItem;
using ndx::testing::slot;
using ndx::testing::StoredKey;
using ndx::testing::word;

class IntakeTest : public BuildApiTest {
protected:
    void *open(const NDXCreateParm &p) {
        void *h = init('N', &p);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        return h;
    }
    // Last comes before the 'G' term. Each ASSERT returns only from this helper, so a test
    // continues to half() only after both calls succeeded.
    void finish(void *h) {
        NDXcreateIndexLast(h, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXcreateIndexTerm(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }
    // One piece of a document with a start position; returns the status.
    NDXStatus piece(void *h, int32_t docno, const std::string &text, int32_t &start,
                    const NDXBoundaryInfo *beip = nullptr) {
        // start is updated in place by the call. A copy of st_ is returned so a case can compare
        // the retcode while st_ stays readable.
        NDXcreateIndexOneDoc(h, text.data(), static_cast<int32_t>(text.size()), docno, &start, beip, &st_);
        return st_;
    }
};

// After "alpha beta" the call sets start to 9. "gamma" in the next piece is then registered at 10,
// one past it, and the end record takes the final start, 14.
TEST_F(IntakeTest, PiecesOfOneDocumentContinueItsPositions) {
    void *h = open(ndx::testing::createParm());
    int32_t start = 0;
    ASSERT_EQ(piece(h, 4, "alpha beta", start).retcode, 0);
    EXPECT_EQ(start, 9);
    ASSERT_EQ(piece(h, 4, "gamma", start).retcode, 0);
    EXPECT_EQ(start, 14);
    finish(h);
    const auto keys = half();
    EXPECT_EQ(keys.at(word("gamma")), (DocPositions{{4, {10}}}));
    EXPECT_EQ(keys.at(slot('&')), (DocPositions{{4, {14}}}));
}

// A start of 3, behind the 9 already returned, gives 34/1006. The build is cancelled, so neither
// directory keeps anything.
TEST_F(IntakeTest, AStartPositionBehindTheLastOneCancelsTheBuild) {
    void *h = open(ndx::testing::createParm());
    int32_t start = 0;
    ASSERT_EQ(piece(h, 4, "alpha beta", start).retcode, 0);
    int32_t behind = 3;
    const NDXStatus st = piece(h, 4, "gamma", behind);
    EXPECT_EQ(st.retcode, 34);
    EXPECT_EQ(st.errcode, 1006);
    EXPECT_EQ(entries(out_), std::vector<std::string>{});
    EXPECT_EQ(entries(work_), std::vector<std::string>{});
}

// start is reset because document 3 is a new document. The refusal comes from its number being
// below 4, not from its position.
TEST_F(IntakeTest, DescendingDocumentNumbersAreRefused) {
    void *h = open(ndx::testing::createParm());
    int32_t start = 0;
    ASSERT_EQ(piece(h, 4, "alpha", start).retcode, 0);
    start = 0;
    const NDXStatus st = piece(h, 3, "beta", start);
    EXPECT_EQ(st.retcode, 15);
    EXPECT_EQ(st.errcode, 1820);
}

// Empty documents register nothing and leave the start position alone; the
// end record of the document before them is registered once.
TEST_F(IntakeTest, BlankDocumentsRegisterNothing) {
    // The blank documents 2 and 3 leave start at 0 and add no end record. The '&' postings hold
    // only document 1 at 6 and document 5 at 5.
    void *h = open(ndx::testing::createParm());
    int32_t start = 0;
    ASSERT_EQ(piece(h, 1, "one two", start).retcode, 0);
    for (int32_t d = 2; d <= 3; ++d) {
        start = 0;
        ASSERT_EQ(piece(h, d, "    ", start).retcode, 0);
        EXPECT_EQ(start, 0);
    }
    start = 0;
    ASSERT_EQ(piece(h, 5, "three", start).retcode, 0);
    finish(h);
    EXPECT_EQ(half().at(slot('&')), (DocPositions{{1, {6}}, {5, {5}}}));
}

// Slot 0 is registered for "ab. cd" and "ab? cd" at 4 but not for "ab.cd", where no blank follows
// the full stop.
TEST_F(IntakeTest, FullStopEndsASentenceOnlyBeforeABlank) {
    build('N', {{1, "ab. cd"}, {2, "ab.cd"}, {3, "ab? cd"}});
    const auto keys = half();
    EXPECT_EQ(keys.at(slot(0)), (DocPositions{{1, {4}}, {3, {4}}}));
}

// disable = 1 puts both spellings under the one folded 'V' key. The default build after it keeps
// "Word" and "word" apart. The first index is removed so the second 'N' build starts from nothing.
TEST_F(IntakeTest, FoldedCaseMakesOneKeyOfWordAndWORD) {
    NDXCreateParm p = ndx::testing::createParm();
    p.disable = 1;
    build('N', {{1, "Word"}, {2, "word"}}, &p);
    std::vector<uint8_t> folded_word = chars("word");
    ndx::foldWordCase(folded_word, 2);
    EXPECT_EQ(half().at(StoredKey{'V', folded_word}), (DocPositions{{1, {1}}, {2, {1}}}));
    std::filesystem::remove_all(out_ + "/ix");
    build('N', {{1, "Word"}, {2, "word"}});
    const auto distinct = half();
    EXPECT_EQ(distinct.at(word("Word")), (DocPositions{{1, {1}}}));
    EXPECT_EQ(distinct.at(word("word")), (DocPositions{{2, {1}}}));
}

// The digit run "12345" yields grams "123" at 3 and "345" at 5, the shorter tail grams "45" at 6
// and "5" at 7, and the prefixes "1" and "12" at the run's start, 3.
TEST_F(IntakeTest, ThreeCharacterGramsAndPrefixes) {
    NDXCreateParm p = ndx::testing::createParm(1, 3);
    build('N', {{1, "ab 12345"}}, &p);
    const auto keys = half();
    EXPECT_EQ(keys.at(gram("123")), (DocPositions{{1, {3}}}));
    EXPECT_EQ(keys.at(gram("345")), (DocPositions{{1, {5}}}));
    EXPECT_EQ(keys.at(gram("45")), (DocPositions{{1, {6}}}));
    EXPECT_EQ(keys.at(gram("5")), (DocPositions{{1, {7}}}));
    EXPECT_EQ(keys.at(gram("1")), (DocPositions{{1, {3}}}));
    EXPECT_EQ(keys.at(gram("12")), (DocPositions{{1, {3}}}));
}

// Delimiter 5 points at "beta" (offset 6) and is registered at 6. Delimiter 7 points one past the
// text (offset 16) and is registered at 15. The field runs from offset 6 to offset 10.
TEST_F(IntakeTest, DelimitersAndFieldsAreRegisteredWhereTheyStand) {
    void *h = open(ndx::testing::createParm());
    const std::string text = "alpha beta gamma";
    const int16_t numbers[] = {5, 7};
    const char *where[] = {text.data() + 6, text.data() + text.size()};
    NDXFieldBoundary field{};
    field.fld_number = 0x0102;
    field.fld_start_ptr = text.data() + 6;
    field.fld_end_ptr = text.data() + 10;
    NDXBoundaryInfo b{};
    b.delimiter_count = 2;
    b.delimiter_NO = numbers;
    b.boundary_ptr = where;
    b.fld_count = 1;
    b.fld_boundary = &field;
    int32_t start = 0;
    ASSERT_EQ(piece(h, 1, text, start, &b).retcode, 0) << st_.errcode;
    finish(h);
    const auto keys = half();
    EXPECT_EQ(keys.at(slot(5)), (DocPositions{{1, {6}}}));
    EXPECT_EQ(keys.at(slot(7)), (DocPositions{{1, {15}}}));
    // Field key: high byte, 0x0E, low byte, 0x0E; start at "beta", end after it.
    EXPECT_EQ(keys.at(StoredKey{'D', {0x01, 0x0E, 0x02, 0x0E}}), (DocPositions{{1, {6, 10}}}));
}

// Each case opens a build and feeds one piece with a single delimiter, or with a field record when
// field is non-zero. A delimiter at offset 10, equal to the text size, is accepted. One past it
// gives 2/1009. Number 39 needs the mark flag, and the mark flag is refused in code page 1. The
// accepted case is cancelled with 'C' so that it leaves nothing behind.
TEST_F(IntakeTest, BoundaryErrors) {
    const std::string text = "alpha beta";
    struct Case {
        const char *what;
        int16_t number;
        std::size_t offset;
        uint8_t mark_flag;
        int16_t field;
        int32_t retcode, errcode;
    } cases[] = {
        {"delimiter at the text end", 3, 10, 0, 0, 0, 0},
        {"delimiter one past the end", 3, 11, 0, 0, 2, 1009},
        {"delimiter number 33", 33, 2, 0, 0, 24, 1011},
        {"word-start mark without the mark flag", 39, 2, 0, 0, 24, 1011},
        {"mark flag in code page 1", 3, 2, 1, 0, 2, 1008},
        {"field number 0", 0, 0, 0, 1, 120, 9},
    };
    for (const Case &c : cases) {
        void *h = open(ndx::testing::createParm());
        const char *where[] = {text.data() + c.offset};
        NDXFieldBoundary field{};
        field.fld_start_ptr = text.data();
        field.fld_end_ptr = text.data() + 3;
        NDXBoundaryInfo b{};
        if (c.field == 0) {
            b.delimiter_count = 1;
            b.delimiter_NO = &c.number;
            b.boundary_ptr = where;
            b.mark_flag = c.mark_flag;
        } else {
            b.fld_count = 1;
            b.fld_boundary = &field;
        }
        int32_t start = 0;
        const NDXStatus st = piece(h, 9, text, start, &b);
        EXPECT_EQ(st.retcode, c.retcode) << c.what;
        EXPECT_EQ(st.errcode, c.errcode) << c.what;
        if (st.retcode == 0) NDXcreateIndexTerm(h, 'C', &st_);
    }
    // Delimiters out of order.
    void *h = open(ndx::testing::createParm());
    const int16_t numbers[] = {1, 2};
    // The second delimiter points before the first (offset 2 after 5), so the pointers must not go
    // backwards. The build is cancelled with 109/1010.
    const char *where[] = {text.data() + 5, text.data() + 2};
    NDXBoundaryInfo b{};
    b.delimiter_count = 2;
    b.delimiter_NO = numbers;
    b.boundary_ptr = where;
    int32_t start = 0;
    EXPECT_EQ(piece(h, 1, text, start, &b).retcode, 109);
    EXPECT_EQ(st_.errcode, 1010);
    EXPECT_EQ(entries(out_), std::vector<std::string>{});
}

// A single non-zero reserved byte is enough for 128/1705, although everything else in the record
// is valid.
TEST_F(IntakeTest, ReservedBytesOfBoundaryRecordsCancelAValidBuild) {
    void *h = open(ndx::testing::createParm());
    NDXBoundaryInfo b{};
    b.reserved2[19] = 1;
    int32_t start = 0;
    EXPECT_EQ(piece(h, 1, "a", start, &b).retcode, 128);
    EXPECT_EQ(st_.errcode, 1705);
    // The build was cancelled: the handle is gone with its temporary index.
    EXPECT_EQ(entries(out_), std::vector<std::string>{});
}

// Korean text: a Hangul syllable that starts a run of syllables, or follows
// a blank that normalization removed, gets a word-start key (mark 08 00 and
// the syllable) at its position; a caller's delimiter 39 marks one instead.
TEST_F(IntakeTest, HangulWordStartsGetMarkKeys) {
    // wordStarts gathers, over all documents, the positions of every 'F' key of four bytes that
    // begins 08 00, and sorts them. The first build marks positions 1 and 3. With delimiter 39 at
    // offset 2 and the mark flag set, only 2 is marked.
    const std::string text = "\xB0\xA1\xB3\xAA \xB4\xD9";  // two syllables, a blank, one syllable
    const auto wordStarts = [&](const std::map<StoredKey, DocPositions> &keys) {
        std::vector<uint32_t> positions;
        for (const auto &[k, docs] : keys) {
            if (k.kind == 'F' && k.bytes.size() == 4 && k.bytes[0] == 0x08 && k.bytes[1] == 0) {
                for (const auto &[doc, p] : docs) positions.insert(positions.end(), p.begin(), p.end());
            }
        }
        std::sort(positions.begin(), positions.end());
        return positions;
    };
    NDXCreateParm p = ndx::testing::createParm(1, 2, 3);
    build('N', {{1, text}}, &p);
    EXPECT_EQ(wordStarts(half()), (std::vector<uint32_t>{1, 3}));

    std::filesystem::remove_all(out_ + "/ix");
    void *h = open(p);
    const int16_t mark = 39;
    const char *where[] = {text.data() + 2};
    NDXBoundaryInfo b{};
    b.delimiter_count = 1;
    b.delimiter_NO = &mark;
    b.boundary_ptr = where;
    b.mark_flag = 1;
    int32_t start = 0;
    ASSERT_EQ(piece(h, 1, text, start, &b).retcode, 0) << st_.errcode;
    finish(h);
    EXPECT_EQ(wordStarts(half()), (std::vector<uint32_t>{2}));
}

// Stop words: only their first occurrence is registered, as a key without
// postings; a build of nothing but stop words has nothing else.
TEST_F(IntakeTest, StopWordsOnlyBuildHasOnlyStopWordKeys) {
    // The file mixes a blank line, trailing blanks, a CRLF ending and upper case "OF". Every key
    // except the 'S' ones must come without postings and with last_docno 0, and the list is kept
    // in the index as ndx.STP.
    std::ofstream(dir_.file("stop.txt")) << "the\n\nand  \r\nOF\n";
    const NDXStopWordList list{"stop.txt"};
    NDXCreateParm p = ndx::testing::createParm();
    p.stop_word_list_num = 1;
    p.paStopWordList = &list;
    build('N', {{1, "the and of"}, {2, "The OF the"}}, &p);
    ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
    const auto keys = ndx::testing::readPair(reader.mainHalf().primary);
    std::vector<StoredKey> stop_keys;
    for (const auto &[k, postings] : keys) {
        if (k.kind == 'S') continue;
        EXPECT_TRUE(postings.no_postings) << k;
        EXPECT_EQ(postings.last_docno, 0) << k;
        stop_keys.push_back(k);
    }
    // "the", "and", "of" from document 1, "The" and "OF" as written in document 2.
    EXPECT_EQ(stop_keys.size(), 5u);
    EXPECT_TRUE(std::filesystem::exists(out_ + "/ix/ndx.STP"));
}

// 0xFF with operation 'A' takes the stop words stored with the index.
TEST_F(IntakeTest, AddingDocumentsKeepsTheIndexStopWords) {
    // The list file is deleted before the 'A' build, so 0xFF can only read the copy stored with
    // the index. half(false) reads the supplementary half.
    std::ofstream(dir_.file("stop.txt")) << "the\n";
    const NDXStopWordList list{"stop.txt"};
    NDXCreateParm p = ndx::testing::createParm();
    p.stop_word_list_num = 1;
    p.paStopWordList = &list;
    build('N', {{1, "the cat"}}, &p);
    std::filesystem::remove(dir_.file("stop.txt"));
    p.stop_word_list_num = 0xFF;
    p.paStopWordList = nullptr;
    build('A', {{2, "the dog"}}, &p);
    const auto supp = half(false);
    EXPECT_EQ(supp.at(word("the")), DocPositions{});  // a stop-word key without postings
    EXPECT_EQ(supp.at(word("dog")), (DocPositions{{2, {4}}}));
    // Without lists the next build indexes the word.
    p.stop_word_list_num = 0;
    build('A', {{3, "the"}}, &p);
    EXPECT_EQ(half(false).at(word("the")), (DocPositions{{3, {1}}}));
}

// errvalue counts lines from 1, including the blank line, so "ab12" is reported at 3. A line of
// two words gives 1226, "ab12" gives 1224, and "The" after "the" gives 2224. Every failure leaves
// the handle null and out_ empty.
TEST_F(IntakeTest, StopWordFileErrorsNameTheFileAndLine) {
    struct Case {
        const char *content;
        int32_t errcode, line;
    } cases[] = {
        {"the\nof and\n", 1226, 2},
        {"the\n\nab12\n", 1224, 3},
        {"the\nThe\n", 2224, 2},
    };
    for (const Case &c : cases) {
        std::ofstream(dir_.file("stop.txt"), std::ios::trunc) << c.content;
        const NDXStopWordList list{"stop.txt"};
        NDXCreateParm p = ndx::testing::createParm();
        p.stop_word_list_num = 1;
        p.paStopWordList = &list;
        void *h = init('N', &p);
        EXPECT_EQ(st_.retcode, 151) << c.content;
        EXPECT_EQ(st_.errcode, c.errcode) << c.content;
        EXPECT_EQ(st_.errvalue, c.line) << c.content;
        EXPECT_STREQ(st_.errfname1, "stop.txt");
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(entries(out_), std::vector<std::string>{});
    }
}

// Items: numeric keys at 1, 2, ... and the end record after them;
// character items in their own ranges of 130 positions.
class ItemTest : public IntakeTest {
protected:
    // Reads the main half of the item part, where numeric items have 'V' keys built by
    // numericItemKey.
    std::map<StoredKey, DocPositions> items() { return half(true, ndx::kItemPart); }
    static StoredKey numericKey(int number, double value) { return {'V', ndx::numericItemKey(number, value)}; }
};

TEST_F(ItemTest, NumericItemsTakePositionsInOrderAndEndTheDocument) {
    // Document 8's three numeric items take positions 1, 2 and 3 in list order, whatever their
    // numbers, and its end record follows at 4. Document 9 has no items, so it gets no end record
    // in the '&' postings.
    void *h = open(ndx::testing::createParm(2));
    const NDXItem list[] = {numericItem(3, -1.5), numericItem(300, 2.0), numericItem(3, 0.0)};
    NDXcreateItemIndexOneDoc(h, 8, 3, list, &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    NDXcreateItemIndexOneDoc(h, 9, 0, nullptr, &st_);
    ASSERT_EQ(st_.retcode, 0);
    finish(h);
    const auto keys = items();
    EXPECT_EQ(keys.at(numericKey(3, -1.5)), (DocPositions{{8, {1}}}));
    EXPECT_EQ(keys.at(numericKey(300, 2.0)), (DocPositions{{8, {2}}}));
    EXPECT_EQ(keys.at(numericKey(3, 0.0)), (DocPositions{{8, {3}}}));
    EXPECT_EQ(keys.at(slot('&')), (DocPositions{{8, {4}}}));
    EXPECT_EQ(ndx::numericItemKey(300, 2.0)[0], 0x81);
}

TEST_F(ItemTest, CharacterItemsFillTheirOccurrenceRanges) {
    // Item 1's two occurrences each get a range of their own. Item 2's range starts at 131, so the
    // end record of the document comes after the highest range used, not after the last item
    // listed.
    void *h = open(ndx::testing::createParm(2));
    const NDXItem list[] = {characterItem(1, "red"), characterItem(2, "x"), characterItem(1, "blue")};
    NDXcreateItemIndexOneDoc(h, 5, 3, list, &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    finish(h);
    const auto keys = items();
    // Item 1, occurrence 0 starts at 1: its start mark at 1, "red" at 2.
    EXPECT_EQ(keys.at(word("red")), (DocPositions{{5, {2}}}));
    // Occurrence 1 of item 1 starts at (1 + 254) * 130 - 129.
    EXPECT_EQ(keys.at(word("blue")), (DocPositions{{5, {(1 + 254) * 130 - 129 + 1}}}));
    // Item 2 starts at 131; "x" at 132, its end mark at 133: the document's extent
    // is the end of the last item used, after "blue" and its end mark.
    EXPECT_EQ(keys.at(word("x")), (DocPositions{{5, {132}}}));
    // 33021 + 1 + 4 + 1 = 33027: "blue" at 33022, its four characters ending at 33025, its end
    // mark at 33026, and the end record one past that.
    const uint32_t blue_end = (1 + 254) * 130 - 129 + 1 + 4 + 1;
    EXPECT_EQ(keys.at(slot('&')), (DocPositions{{5, {blue_end}}}));
    // The marks are other runs of their own: one gram each (zero-padded),
    // at the start of each range and after each item's characters.
    EXPECT_EQ(keys.at(StoredKey{'F', ndx::characterItemMark(1, 2, false)}), (DocPositions{{5, {1, 33021}}}));
    EXPECT_EQ(keys.at(StoredKey{'F', ndx::characterItemMark(1, 2, true)}), (DocPositions{{5, {5, 33026}}}));
}

TEST_F(ItemTest, ItemErrors) {
    // "red" took a start mark at 1, its characters from 2 and an end mark at 5. By the same count,
    // 129 characters plus both marks need 131 positions, one more than a range of 130.
    std::string long_text(129, 'a');
    struct Case {
        const char *what;
        NDXItem item;
        int32_t retcode, errcode;
    } cases[] = {
        {"type X", [] { NDXItem i = characterItem(1, "a"); i.item_type = 'X'; return i; }(), 117, 6},
        {"number 0", numericItem(0, 1.0), 114, 6},
        {"character item 255", characterItem(255, "a"), 114, 6},
        {"130 characters and marks", characterItem(1, long_text.c_str()), 118, 6},
        {"reserved byte", [] { NDXItem i = numericItem(1, 1.0); i.reserved3[15] = 1; return i; }(), 128, 1708},
    };
    // Each refused item cancels its build, so out_ must be empty again before the next case opens.
    for (const Case &c : cases) {
        void *h = open(ndx::testing::createParm(2));
        NDXcreateItemIndexOneDoc(h, 6, 1, &c.item, &st_);
        EXPECT_EQ(st_.retcode, c.retcode) << c.what;
        EXPECT_EQ(st_.errcode, c.errcode) << c.what;
        EXPECT_EQ(entries(out_), std::vector<std::string>{}) << c.what;
    }
    void *h = open(ndx::testing::createParm(2));
    const NDXItem one = numericItem(1, 1.0);
    NDXcreateItemIndexOneDoc(h, 6, 1, &one, &st_);
    // Giving the same document number 6 twice is refused with 15/1201.
    NDXcreateItemIndexOneDoc(h, 6, 1, &one, &st_);
    EXPECT_EQ(st_.retcode, 15);
    EXPECT_EQ(st_.errcode, 1201);
    // A text intake call on an item-only build finds no text part.
    h = open(ndx::testing::createParm(2));
    int32_t start = 0;
    EXPECT_EQ(piece(h, 1, "a", start).retcode, 1);
    EXPECT_EQ(st_.errcode, 12);
}

}  // namespace
