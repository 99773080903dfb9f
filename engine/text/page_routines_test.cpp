// The per-page routines beside normalization: classification, the
// single-byte inverse, sentence ends, Hangul classes and variants, special
// characters, and the key routines.
#include "text/page_routines.h"

#include <gtest/gtest.h>

#include "text/key_routines.h"
#include "text/page_ascii.h"
#include "text/text_test_util.h"

namespace {

using ndx::testing::Bytes;
using ndx::testing::hex;
using ndx::testing::toHex;

// Each case classifies the first character of its text and checks the class letter and the byte
// length decode consumed.
TEST(Classify, ClassesAndLengths) {
    struct Case {
        const char *what;
        int page;
        Bytes text;
        bool controls_as_blanks;
        bool dbcs;
        char letter;
        std::size_t length;
    };
    // Page 1 pairs such as 82 60 are full-width characters that fold to letters or digits. b6 de
    // is a half-width katakana with its voiced mark, one character of two bytes. The EBCDIC DBCS
    // cases start with dbcs set, as after a shift-out.
    const std::vector<Case> cases = {
        {"ASCII letter", 1, hex("61"), false, false, 'A', 1},
        {"full-width letter", 1, hex("82 60"), false, false, 'A', 2},
        {"full-width digit", 1, hex("82 4f"), false, false, 'N', 2},
        {"kana with voiced mark is one character", 1, hex("b6 de"), false, false, 'O', 2},
        {"ideographic blank", 1, hex("81 40"), false, false, 'B', 2},
        {"ideograph", 1, hex("93 fa"), false, false, 'O', 2},
        {"tab as blank", 7, hex("09"), true, false, 'B', 1},
        {"tab as control", 7, hex("09"), false, false, 'O', 1},
        {"national letter", 6, hex("80"), false, false, 'A', 1},
        {"page 5 letter", 5, hex("80"), false, false, 'A', 1},
        {"page 5 symbol", 5, hex("b3"), false, false, 'O', 1},
        {"EBCDIC shift-out", 10, hex("0e 42 c1"), false, false, 'S', 1},
        {"EBCDIC DBCS letter", 10, hex("42 c1"), false, true, 'A', 2},
        {"EBCDIC DBCS blank", 10, hex("40 40"), false, true, 'B', 2},
        {"EBCDIC DBCS other", 10, hex("43 81"), false, true, 'O', 2},
        {"UTF-8 two-byte letter", 34, hex("c3 a9"), false, false, 'A', 2},
        {"UTF-8 ideograph", 34, hex("e6 97 a5"), false, false, 'O', 3},
        {"UTF-8 full-width digit", 34, hex("ef bc 91"), false, false, 'N', 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, since classifyChar writes the shift state back.
        bool dbcs = c.dbcs;
        const ndx::CharClass got = ndx::classifyChar(c.page, c.text, 0, c.controls_as_blanks, &dbcs);
        EXPECT_EQ(got.letter, c.letter);
        EXPECT_EQ(got.length, c.length);
    }
}

TEST(Classify, ShiftBytesSwitchTheState) {
    bool dbcs = false;
    // Trace: 0e at 0 is a shift-out and sets dbcs; 42 c1 at 1 is one DBCS character; 0f at 3
    // shifts back; c1 at 4 is one single byte.
    const Bytes text = hex("0e 42 c1 0f c1");
    EXPECT_EQ(ndx::classifyChar(11, text, 0, false, &dbcs).letter, 'S');
    EXPECT_TRUE(dbcs);
    EXPECT_EQ(ndx::classifyChar(11, text, 1, false, &dbcs).length, 2u);
    EXPECT_EQ(ndx::classifyChar(11, text, 3, false, &dbcs).letter, 'S');
    EXPECT_FALSE(dbcs);
    EXPECT_EQ(ndx::classifyChar(11, text, 4, false, &dbcs).length, 1u);
}

TEST(ToSingleByte, FindsTheByteOfANormalizedCharacter) {
    struct Case {
        int page;
        Bytes normalized;
        uint8_t expected;
    };
    // Characters that no single byte normalizes to give 0: the ideograph 93 fa, the page 34
    // ideograph and the invalid-lead form ff ff. On page 10 the single byte 0x81 normalizes to 43
    // 81.
    const std::vector<Case> cases = {
        {1, hex("81 49"), 0x21}, {1, hex("41 02"), 0x61}, {1, hex("83 41"), 0xB1}, {1, hex("93 fa"), 0},
        {15, hex("41 01"), 0xC1}, {15, hex("20 05"), 0x40}, {28, hex("ae 04"), 0xAE}, {34, hex("21 41 01"), 0x41},
        {34, hex("e6 97 a5"), 0}, {10, hex("43 81"), 0x81}, {7, hex("ff ff"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toHex(c.normalized));
        EXPECT_EQ(ndx::toSingleByte(c.page, c.normalized.data()), c.expected);
    }
}

TEST(SentenceEnd, TheIdeographicFullStopOfEachPage) {
    const std::vector<std::pair<int, Bytes>> stops = {
        {1, hex("81 42")},  {2, hex("a1 43")},  {4, hex("a1 a3")},  {9, hex("a1 a3")},       {35, hex("a1 a3")},
        {10, hex("43 41")}, {11, hex("43 41")}, {12, hex("43 41")}, {14, hex("43 41")}, {34, hex("e3 80 82")},
        {36, hex("a1 a4")},
    };
    for (const auto &[page, stop] : stops) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(ndx::isSentenceEnd(page, stop.data()));
        // Three bytes, so page 34, which compares three, stays inside the buffer.
        const Bytes other = hex("81 44 00");
        EXPECT_FALSE(ndx::isSentenceEnd(page, other.data()));
    }
    // Pages with no ideographic full stop reject even 43 41, the stop of pages 10-14.
    for (int page : {3, 5, 7, 13, 15, 24, 33}) EXPECT_FALSE(ndx::isSentenceEnd(page, hex("43 41").data())) << page;
    // Half-width full stops normalize to the ideographic one.
    EXPECT_TRUE(ndx::isSentenceEnd(1, hex("81 42").data()));
    EXPECT_EQ(ndx::testing::normalized(34, hex("ef bd a1")), "e3 80 82");
}

TEST(Hangul, BoundaryClasses) {
    // page 3: a syllable starting the word, a shifted one, one inside a run,
    // a letter, a syllable after the letter.
    const Bytes word = hex("b0 a1 53 aa b3 aa 41 01 b0 a1");
    // One letter per two-byte character. b0 a1 starts the word. 53 aa is shifted, so it is 'M'
    // whatever its neighbour. b3 aa follows a shifted syllable, so 'O'. 41 01 is not Hangul. b0 a1
    // after a letter starts a new run.
    const std::string expected = "MMONM";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ndx::hangulBoundaryClass(3, word, i * 2), expected[i]) << i;
    }
    // Page 34 shifts the lead by +0x10, so fa b5 ad is the shifted form of ea b5 ad, and the three
    // characters class M, M, O.
    const Bytes utf8 = hex("ed 95 9c fa b5 ad ea b5 ad");
    EXPECT_EQ(ndx::hangulBoundaryClass(34, utf8, 0), 'M');
    EXPECT_EQ(ndx::hangulBoundaryClass(34, utf8, 3), 'M');
    EXPECT_EQ(ndx::hangulBoundaryClass(34, utf8, 6), 'O');
    // On page 13, 25 62 is the lead 0x88 shifted by -0x63, so it classes 'M'.
    EXPECT_EQ(ndx::hangulBoundaryClass(13, hex("88 61 25 62"), 2), 'M');
    // Page 1 has no Hangul rule, so even b0 a1 is 'N'.
    EXPECT_EQ(ndx::hangulBoundaryClass(1, hex("b0 a1"), 0), 'N');
}

TEST(Hangul, SearchVariantsToggleTheShift) {
    // The letter 41 01 gives no variant, so the first syllable, at offset 2, carries weight 100.
    const std::vector<ndx::HangulVariant> v = ndx::hangulSearchVariants(3, hex("41 01 b0 a1 53 aa"));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].offset, 2u);
    EXPECT_EQ(toHex(std::span<const uint8_t>(v[0].alternative, 2)), "50 a1");
    EXPECT_EQ(v[0].weight, 100);
    EXPECT_EQ(v[1].offset, 4u);
    EXPECT_EQ(toHex(std::span<const uint8_t>(v[1].alternative, 2)), "b3 aa");
    EXPECT_EQ(v[1].weight, 80);
    // On page 13 the shift wraps: d3 minus 0xD6 is fd, and fd unshifts back to d3.
    const std::vector<ndx::HangulVariant> k = ndx::hangulSearchVariants(13, hex("d3 61 fd 61"));
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0].alternative[0], 0xFD);
    EXPECT_EQ(k[1].alternative[0], 0xD3);
    // Page 34 adds 0x10 to the lead, so ea becomes fa.
    EXPECT_EQ(ndx::hangulSearchVariants(34, hex("ea b0 80"))[0].alternative[0], 0xFA);
    EXPECT_TRUE(ndx::hangulSearchVariants(1, hex("b0 a1")).empty());
}

TEST(SpecialChars, EbcdicPagesAgreeWithTheQueryLanguage) {
    // The query-language specials, in the column order of each row below.
    const std::string specials = "@#$\"!";
    struct Row {
        int page;
        const char *codes;  // hex codes of @ # $ " !
    };
    // Only pages 10, 28 and 33 and the '!' column differ from 7c 7b 5b 7f 5a.
    const std::vector<Row> rows = {
        {10, "7c 7b e0 7f 5a"}, {11, "7c 7b 5b 7f 5a"}, {12, "7c 7b 5b 7f 5a"}, {13, "7c 7b 5b 7f 5a"},
        {14, "7c 7b 5b 7f 5a"}, {15, "7c 7b 5b 7f 4f"}, {25, "7c 7b 5b 7f 5a"}, {26, "7c 7b 5b 7f 4f"},
        {27, "7c 7b 5b 7f 4f"}, {28, "ae ec ad fc 4f"}, {29, "7c 7b 5b 7f 4f"}, {30, "7c 7b 5b 7f 5a"},
        {31, "7c 7b 5b 7f 5a"}, {32, "7c 7b 5b 7f 5a"}, {33, "ec 63 67 7f 4f"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.page);
        Bytes codes;
        for (const char c : specials) codes.push_back(ndx::specialCharCode(row.page, c));
        EXPECT_EQ(toHex(codes), row.codes);
        // The thesaurus punctuation: : . * ( )
        Bytes punctuation;
        for (const char c : std::string(":.*()")) punctuation.push_back(ndx::specialCharCode(row.page, c));
        // The thesaurus punctuation has the same EBCDIC codes in every page listed.
        EXPECT_EQ(toHex(punctuation), "7a 4b 5c 4d 5d");
    }
    // ASCII-based, double-byte and UTF-8 pages return the ASCII code itself.
    for (int page : {1, 5, 7, 24, 34, 36}) EXPECT_EQ(ndx::specialCharCode(page, '$'), '$') << page;
    // A character above 0x7F has no special code and gives 0.
    EXPECT_EQ(ndx::specialCharCode(7, static_cast<char>(0xE9)), 0);
}

TEST(SpecialChars, Descriptor) {
    const ndx::TextDescriptor ascii_page = ndx::textDescriptor(7);
    // The descriptor is read as seven consecutive bytes from source_codepage, which its seven-byte
    // size allows. Page 7 gives the ASCII codes of question mark, exclamation mark, full stop,
    // blank and line feed.
    EXPECT_EQ(toHex(std::span<const uint8_t>(&ascii_page.source_codepage, 7)), "07 07 3f 21 2e 20 0a");
    const ndx::TextDescriptor ebcdic = ndx::textDescriptor(26);
    // Page 26 gives 0x1A twice, then the EBCDIC codes 6f 4f 4b 40 25, with '!' as 4f.
    EXPECT_EQ(toHex(std::span<const uint8_t>(&ebcdic.source_codepage, 7)), "1a 1a 6f 4f 4b 40 25");
}

TEST(KeyRoutines, FoldCase) {
    // Two-byte characters: markers 01 and 02 become 03, while the digit 31 06, the blank 20 05 and
    // 88 81 stay.
    Bytes key = hex("41 01 41 02 41 03 31 06 20 05 88 81");
    EXPECT_EQ(ndx::foldCase(key.data(), key.size(), 2), ndx::kFolded);
    EXPECT_EQ(toHex(key), "41 03 41 03 41 03 31 06 20 05 88 81");
    // A second pass over the folded key reports kNothingToFold.
    EXPECT_EQ(ndx::foldCase(key.data(), key.size(), 2), ndx::kNothingToFold);
    // Compacted 16-bit units of page 34: letter classes 1 and 2 (0x40, 0x80
    // in the unit's high bits) become 3.
    Bytes units = hex("21 41 21 81 21 c1 20 20 21 35");
    // Page 34 keys use their own routine: 21 41 and 21 81 become 21 c1, and the other units stay.
    EXPECT_EQ(ndx::caseFoldRoutine(34)(units.data(), units.size(), 2), ndx::kFolded);
    EXPECT_EQ(toHex(units), "21 c1 21 c1 21 c1 20 20 21 35");
    EXPECT_EQ(ndx::caseFoldRoutine(34)(units.data(), units.size(), 2), ndx::kNothingToFold);
    // Other pages use foldCase itself.
    EXPECT_EQ(ndx::caseFoldRoutine(7), &ndx::foldCase);
    Bytes wide = hex("21 41 01 21 41 02");
    // With width 3 the marker is the third byte of each character.
    EXPECT_EQ(ndx::foldCase(wide.data(), wide.size(), 3), ndx::kFolded);
    EXPECT_EQ(toHex(wide), "21 41 03 21 41 03");
}

TEST(KeyRoutines, Marks) {
    struct Case {
        char operation;
        std::size_t width;
        const char *expected;
    };
    // 'S', 'E' and 'B' write the mark into byte 0 whatever the width. 'X' writes it into the last
    // byte of the first character: byte 1 for width 2, byte 2 for width 3.
    for (const Case &c : std::vector<Case>{{'S', 2, "11 01 42 01"}, {'E', 3, "11 01 42 01"}, {'B', 2, "11 01 42 01"},
                                           {'X', 2, "41 11 42 01"}, {'X', 3, "41 01 11 01"}}) {
        SCOPED_TRACE(std::string(1, c.operation) + std::to_string(c.width));
        Bytes key = hex("41 01 42 01");
        ndx::setKeyMark(c.operation, key.data(), 0x11, c.width);
        EXPECT_EQ(toHex(key), c.expected);
        // Each mark is found again with its own value and not with another.
        EXPECT_TRUE(ndx::testKeyMark(c.operation, key.data(), 0x11, c.width));
        EXPECT_FALSE(ndx::testKeyMark(c.operation, key.data(), 0x12, c.width));
    }
    const Bytes plain = hex("41 01 42 01");
    // The unmarked key's first byte is 0x41, so mark 0x11 is not found.
    EXPECT_FALSE(ndx::testKeyMark('S', plain.data(), 0x11, 2));
}

}  // namespace
