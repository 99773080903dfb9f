// Word normalization and unnormalization, page family by page family.
#include "text/normalize.h"

#include <gtest/gtest.h>

#include "text/text_test_util.h"

namespace {

using ndx::RoutineResult;
using ndx::testing::ascii;
using ndx::testing::Bytes;
using ndx::testing::hex;
using ndx::testing::normalized;
using ndx::testing::unnormalized;
namespace flag = ndx::normalize_flag;

// kType1 sets trim leading, controls as blanks and trim trailing; kType2 adds keep-Hangul-blanks;
// kNoTrim sets only controls as blanks, so neither trimming bit is on.
constexpr uint8_t kType1 = flag::kWordType1;
constexpr uint8_t kType2 = flag::kWordType2;
constexpr uint8_t kNoTrim = flag::kControlsAsBlanks;

// One table row: the page, the raw source, the flag byte and the expected normalized bytes as
// lower-case hex pairs separated by blanks, empty when nothing is left.
struct Case {
    const char *what;
    int page;
    Bytes source;
    uint8_t flags;
    const char *expected;
};

// SCOPED_TRACE attaches the row's description to any failure, and EXPECT_EQ lets the remaining
// rows run after one fails.
void expectCases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(normalized(c.page, c.source, c.flags), c.expected);
    }
}

// Each character takes two bytes here; the rows show that both cases of a letter share one code
// and differ only in the following class byte (01 versus 02), and that bytes without a form get
// ff; on page 5 high bytes come out with the class byte first.
TEST(NormalizeWord, SingleBytePages) {
    expectCases({
        {"ASCII letters fold to the upper-case base", 7, ascii("aZ"), kType1, "41 02 5a 01"},
        {"digits, blank and symbols", 7, ascii("1 ."), kType1, "31 06 20 05 2e 04"},
        {"C-cedilla upper, code page 850", 6, hex("80"), kType1, "87 01"},
        {"c-cedilla lower, code page 850", 6, hex("87"), kType1, "87 02"},
        {"Latin-1 letters share the lower-case code", 7, hex("c9 e9"), kType1, "e9 01 e9 02"},
        {"sharp s has no partner", 8, hex("df"), kType1, "df 02"},
        {"y-diaeresis pairs across the table", 8, hex("9f ff"), kType1, "ff 01 ff 02"},
        {"dotless i keeps its own code", 19, hex("fd 49"), kType1, "fd 02 49 01"},
        {"Greek final sigma folds with sigma", 18, hex("d3 f2 f3"), kType1, "f3 01 f3 02 f3 02"},
        {"Hebrew letters have no case", 20, hex("e0"), kType1, "e0 01"},
        {"Thai digit is a digit", 24, hex("f5"), kType1, "35 06"},
        {"no-break space is a separator of its own", 7, hex("41 a0 42"), kType1, "41 01 a0 05 42 01"},
        {"C1 control has no form", 7, hex("41 85"), kType1, "41 01 85 ff"},
        {"DEL has no form", 8, hex("41 7f"), kType1, "41 01 7f ff"},
        {"page 5 keeps high letters behind class 1", 5, hex("80 87"), kType1, "01 80 01 87"},
        {"page 5 keeps high symbols behind class 5", 5, hex("b3 ff"), kType1, "05 b3 ff ff"},
        {"page 5 folds ASCII", 5, ascii("a"), kType1, "41 02"},
        {"EBCDIC letters take the ASCII base", 15, hex("c1 81 f1 40 4b"), kType1, "41 01 41 02 31 06 20 05 4b 04"},
        {"EBCDIC national letters take the sister page's code", 15, hex("62 42"), kType1, "e2 01 e2 02"},
        {"Turkish EBCDIC dotless i matches code page 1254", 28, hex("79"), kType1, "fd 02"},
    });
}

// "leading controls go even without trimming": skipLeading steps over the tab whatever the flags,
// then stops at the blank because kTrimLeading is off, so the blank survives as 20 05; "0x81 0x40
// ending a character is no blank": trimTrailing sees 81 40 at the end of a non-UTF-8 page and
// hands over to lastKeptEnd, whose forward walk reads 88 81 as one character and the lone 40 as
// another, so nothing is trimmed; in the EBCDIC mixed row, the shift-out switches to DBCS and the
// 40 40 pair is skipped as a blank.
TEST(NormalizeWord, ControlsAndTrimming) {
    expectCases({
        {"tab as blank", 7, ascii("a\tb"), kType1, "41 02 20 05 42 02"},
        {"tab without the flag", 7, ascii("a\tb"), flag::kTrimLeading | flag::kTrimTrailing, "41 02 09 ff 42 02"},
        {"leading controls go even without trimming", 7, ascii("\t a"), kNoTrim, "20 05 41 02"},
        {"trailing blanks stay without trimming", 7, ascii("a "), kNoTrim, "41 02 20 05"},
        {"blanks and ideographic blanks only", 1, hex("20 81 40 20 81 40"), kType1, ""},
        {"inner ideographic blank", 1, hex("41 81 40 42"), kType1, "41 01 20 05 42 01"},
        {"trailing ideographic blank after a two-byte character", 1, hex("88 81 81 40"), kType1, "88 81"},
        {"0x81 0x40 ending a character is no blank", 1, hex("88 81 40"), kType1, "88 81 81 97"},
        {"EBCDIC blanks and controls", 15, hex("40 05 c1 40 ff"), kType1, "41 01"},
        {"EBCDIC mixed DBCS blanks", 10, hex("0e 40 40 42 c1 40 40 0f 40"), kType1, "c1 01"},
        {"UTF-8 ideographic blanks", 34, hex("e3 80 80 41 e3 80 80 20"), kType1, "21 41 01"},
    });
}

// These rows cover pairing rules: a lead byte with no valid trail becomes ff ff while its would-be
// trail is read on its own, a lone lead at the end also gives ff ff, and a half-width katakana
// followed by a voiced or semi-voiced mark merges into one full-width character only when that
// combination exists.
TEST(NormalizeWord, DoubleBytePages) {
    expectCases({
        {"Shift-JIS ABC", 1, ascii("ABC"), kType1, "41 01 42 01 43 01"},
        {"Shift-JIS abc", 1, ascii("abc"), kType1, "41 02 42 02 43 02"},
        {"Shift-JIS full-width ABC", 1, hex("82 60 82 61 82 62"), kType1, "41 01 42 01 43 01"},
        {"Shift-JIS full-width abc", 1, hex("82 81 82 82 82 83"), kType1, "41 02 42 02 43 02"},
        {"Shift-JIS full-width digits", 1, hex("82 4f 82 58"), kType1, "30 06 39 06"},
        {"half-width symbols fold to full-width", 1, ascii("!\"~"), kType1, "81 49 fa 57 81 50"},
        {"full-width symbol is copied", 1, hex("81 49"), kType1, "81 49"},
        {"Shift-JIS KA + voiced mark is GA", 1, hex("b6 de"), kType1, "83 4b"},
        {"Shift-JIS HA + semi-voiced mark is PA", 1, hex("ca df"), kType1, "83 70"},
        {"Shift-JIS U + voiced mark is VU", 1, hex("b3 de"), kType1, "83 94"},
        {"A takes no voiced mark", 1, hex("b1 de"), kType1, "83 41 81 4a"},
        {"half-width full stop", 1, hex("a1"), kType1, "81 42"},
        {"lone lead byte at the end", 1, hex("41 81"), kType1, "41 01 ff ff"},
        {"lead byte before an invalid trail", 1, hex("81 31"), kType1, "ff ff 31 06"},
        {"lead byte before 0xFF", 2, hex("a4 ff 41"), kType1, "ff ff ff ff 41 01"},
        {"Big5 full-width letters", 2, hex("a2 cf a2 e9 a3 43 a2 af"), kType1, "41 01 41 02 5a 02 30 06"},
        {"Big5 ideographic blank", 2, hex("41 a1 40 42"), kType1, "41 01 20 05 42 01"},
        {"GB full-width letters", 4, hex("a3 c1 a3 e1 a3 b0"), kType1, "41 01 41 02 30 06"},
        {"GB dollar is the currency sign", 4, ascii("$"), kType1, "a1 e7"},
        {"GBK trail 0x7F is invalid", 9, hex("81 7f"), kType1, "ff ff 7f ff"},
        {"Korean DEL", 3, hex("41 7f"), kType1, "41 01 ff ff"},
        {"EUC-JP katakana with voiced mark", 35, hex("8e b6 8e de"), kType1, "a5 ac"},
        {"EUC-JP three-byte character", 35, hex("8f b0 a1"), kType1, "50 a1"},
        {"EUC-JP broken three-byte character", 35, hex("8f b0"), kType1, "ff ff ff ff"},
        {"EUC-JP quotation mark row", 35, ascii("\""), kType1, "93 b6"},
        {"CNS plane 2", 36, hex("8e a2 a1 a1"), kType1, "41 a1"},
        {"CNS plane 3 (odd)", 36, hex("8e a3 a1 a2"), kType1, "41 42"},
        {"CNS plane 4 (even)", 36, hex("8e a4 a1 a2"), kType1, "a1 42"},
        {"CNS full-width letters", 36, hex("a4 c1 a4 db a4 a1"), kType1, "41 01 41 02 30 06"},
        {"CNS plane byte out of range", 36, hex("8e b1 a1 a1"), kType1, "ff ff b1 a1 ff ff"},
    });
}

// With kind 1, blanks between two Hangul syllables are dropped and, as the expected bytes show,
// the second syllable's lead byte changes to record the join; several blanks, a double-byte blank
// or a control taken as a blank still give one join, while any other character in between stops
// it; kind 2 keeps the blank as an ordinary 20 05 unit.
TEST(NormalizeWord, HangulJoining) {
    expectCases({
        {"page 3 kind 1 joins", 3, hex("b0 a1 20 b3 aa"), kType1, "b0 a1 53 aa"},
        {"page 3 several blanks", 3, hex("b0 a1 20 a1 a1 20 b3 aa"), kType1, "b0 a1 53 aa"},
        {"page 3 kind 2 keeps the blank", 3, hex("b0 a1 20 b3 aa"), kType2, "b0 a1 20 05 b3 aa"},
        {"page 3 touching syllables", 3, hex("b0 a1 b3 aa"), kType1, "b0 a1 b3 aa"},
        {"page 3 other character between", 3, hex("b0 a1 20 41 20 b3 aa"), kType1, "b0 a1 20 05 41 01 20 05 b3 aa"},
        {"page 3 controls as blanks join", 3, hex("b0 a1 09 b3 aa"), kType1, "b0 a1 53 aa"},
        {"page 13 DBCS blank joins, lead 0x88", 13, hex("0e 88 61 40 40 90 61 0f"), kType1, "88 61 2d 61"},
        {"page 13 single-byte blank joins", 13, hex("0e 88 61 0f 40 0e 88 62 0f"), kType1, "88 61 25 62"},
        {"page 13 lead 0xD3", 13, hex("0e 88 61 40 40 d3 61 0f"), kType1, "88 61 fd 61"},
        {"page 13 kind 2", 13, hex("0e 88 61 40 40 90 61 0f"), kType2, "88 61 20 05 90 61"},
        {"page 34 kind 1", 34, hex("ed 95 9c 20 ea b5 ad"), kType1, "ed 95 9c fa b5 ad"},
        {"page 34 kind 2", 34, hex("ed 95 9c 20 ea b5 ad"), kType2, "ed 95 9c 20 20 05 ea b5 ad"},
    });
}

// The shift bytes themselves leave no trace in the output; double-byte letters keep their EBCDIC
// code while single-byte letters take the ASCII one, and a double-byte character cut off by the
// end or by a shift-in becomes ff ff.
TEST(NormalizeWord, EbcdicMixedPages) {
    expectCases({
        {"full-width A keeps the EBCDIC code", 10, hex("0e 42 c1 0f"), kType1, "c1 01"},
        {"full-width a", 10, hex("0e 42 81 0f"), kType1, "c1 02"},
        {"full-width digit", 11, hex("0e 42 f1 0f"), kType1, "f1 06"},
        {"single-byte letters take the ASCII code", 11, hex("c1 81"), kType1, "41 01 41 02"},
        {"katakana host set: KA + voiced mark", 10, hex("86 be"), kType1, "43 c0"},
        {"katakana host set: dollar sign at 0xE0", 10, hex("e0"), kType1, "e0 04"},
        {"unfinished double-byte character", 12, hex("0e 42"), kType1, "ff ff"},
        {"shift-in inside a character", 12, hex("0e 42 0f c1"), kType1, "ff ff 41 01"},
        {"Korean half-width letter widens", 13, hex("42"), kType1, "84 41"},
    });
}

// On page 34 every character fills three bytes: the rows show ASCII prefixed by 21 and some
// three-byte ranges compacted to a shorter lead; four-byte, overlong, surrogate and unfinished
// sequences are not accepted, so each of their bytes becomes a unit of its own followed by ff ff.
TEST(NormalizeWord, Utf8) {
    expectCases({
        {"ASCII", 34, ascii("aZ1."), kType1, "21 41 02 21 5a 01 21 31 06 21 2e 04"},
        {"control", 34, hex("41 07"), flag::kTrimLeading, "21 41 01 07 21 ff"},
        {"two-byte letter with case in its own row", 34, hex("c3 a0 c3 80"), kType1, "c3 80 02 c3 80 01"},
        {"Cyrillic partner under another lead", 34, hex("d1 80"), kType1, "d0 a0 02"},
        {"Greek partner under another lead", 34, hex("cf 80"), kType1, "ce a0 02"},
        {"symbol and caseless rows", 34, hex("c2 a9 d7 90 d4 b1"), kType1, "c2 a9 04 d7 90 03 d4 b1 01"},
        {"Armenian small letter", 34, hex("d5 a1"), kType1, "d4 b1 02"},
        {"ideographic blank", 34, hex("41 e3 80 80 42"), kType1, "21 41 01 20 20 05 21 42 01"},
        {"full-width letters fold to ASCII", 34, hex("ef bc a1 ef bd 81"), kType1, "21 41 01 21 41 02"},
        {"half-width KA + voiced mark", 34, hex("ef bd b6 ef be 9e"), kType1, "e3 82 ac"},
        {"range 0xE0 compacts", 34, hex("e0 a4 85"), kType1, "64 85 03"},
        {"Devanagari danda is the full stop", 34, hex("e0 a5 a4"), kType1, "21 2e 04"},
        {"range 0xE1 88-B7 compacts", 34, hex("e1 88 80"), kType1, "88 80 03"},
        {"range 0xE1 table: Latin extended additional", 34, hex("e1 b8 81 e1 b8 80"), kType1, "b8 80 02 b8 80 01"},
        {"range 0xE1 table: Hangul jamo", 34, hex("e1 84 80"), kType1, "84 80 03"},
        {"presentation forms compact", 34, hex("ef ac 80"), kType1, "2c 80 03"},
        {"other three-byte characters are copied", 34, hex("e6 97 a5"), kType1, "e6 97 a5"},
        {"four-byte sequence byte by byte", 34, hex("f0 9f 98 80"), kType1, "f0 ff ff 9f ff ff 98 ff ff 80 ff ff"},
        {"overlong and surrogate forms are broken", 34, hex("c0 af ed a0 80"), kType1,
         "c0 ff ff af ff ff ed ff ff a0 ff ff 80 ff ff"},
        {"unfinished sequence", 34, hex("e6 97"), kType1, "e6 ff ff 97 ff ff"},
    });
}

// Page 7 needs two bytes per character, so "abc" needs six: five fails and six fits; on page 1
// trimming drops both ideographic blanks, leaving only 41 01; on page 34 "ab" needs six bytes, so
// five fails.
TEST(NormalizeWord, AreaTooSmall) {
    Bytes out;
    EXPECT_EQ(ndx::testing::normalizeInto(7, ascii("abc"), kType1, out, 5), RoutineResult::kAreaFull);
    EXPECT_EQ(ndx::testing::normalizeInto(7, ascii("abc"), kType1, out, 6), RoutineResult::kOk);
    EXPECT_EQ(ndx::testing::toHex(out), "41 02 42 02 43 02");
    // Trailing blanks that trimming drops need no room.
    EXPECT_EQ(ndx::testing::normalizeInto(1, hex("41 81 40 81 40"), kType1, out, 2), RoutineResult::kOk);
    EXPECT_EQ(ndx::testing::normalizeInto(34, ascii("ab"), kType1, out, 5), RoutineResult::kAreaFull);
}

// Same shape as Case, but the expected string holds code page bytes rather than normalized ones.
struct UnnormalizeCase {
    const char *what;
    int page;
    Bytes word;
    uint8_t flags;
    const char *expected;
};

// Case is not restored: letters of either class come back as the upper-case code; a broken unit
// gives back only its first byte, while page 3 and page 34 Hangul joins regain their blank under
// type 1 only; on EBCDIC mixed pages shift-out and shift-in bytes are inserted around double-byte
// runs, and unnormalizeText closes a run that reaches the end.
TEST(UnnormalizeWord, WritesCodePageBytes) {
    const std::vector<UnnormalizeCase> cases = {
        {"ASCII letters come back upper case", 1, hex("41 01 41 02"), kType1, "41 41"},
        {"full-width symbol", 1, hex("81 49 fa 57"), kType1, "81 49 fa 57"},
        {"katakana stays full-width", 1, hex("83 4b"), kType1, "83 4b"},
        {"broken character", 1, hex("ff ff"), kType1, "ff"},
        {"Latin-1 letters come back as the base", 6, hex("87 01 41 02"), kType1, "87 41"},
        {"control byte without form", 7, hex("09 ff"), kType1, "09"},
        {"page 5 high bytes", 5, hex("01 80 05 b3 ff ff 09 ff"), kType1, "80 b3 ff 09"},
        {"EBCDIC letters, digits, blank", 15, hex("41 02 31 06 20 05 4b 04"), kType1, "c1 f1 40 4b"},
        {"EBCDIC national letter", 15, hex("e2 01"), kType1, "42"},
        {"EBCDIC separator keeps its code", 15, hex("41 05"), kType1, "41"},
        {"page 3 re-inserts the blank", 3, hex("b0 a1 53 aa"), kType1, "b0 a1 20 b3 aa"},
        {"page 3 type 2 restores without blank", 3, hex("b0 a1 53 aa"), kType2, "b0 a1 b3 aa"},
        {"EUC-JP three-byte character", 35, hex("50 a1 93 b6"), kType1, "8f b0 a1 8f f3 b6"},
        {"CNS plane 2", 36, hex("41 a1"), kType1, "8e a2 a1 a1"},
        {"CNS odd plane", 36, hex("41 42 44 63"), kType1, "8e a3 a1 a2 8e a3 a4 c3"},
        {"CNS even plane", 36, hex("a1 42"), kType1, "8e a4 a1 a2"},
        {"EBCDIC mixed full-width A", 10, hex("c1 01"), kType1, "0e 42 c1 0f"},
        {"EBCDIC mixed full-width a comes back upper case", 10, hex("c1 02 f1 06"), kType1, "0e 42 c1 42 f1 0f"},
        {"EBCDIC mixed shifts in and out", 10, hex("41 01 43 c0 20 05 42 01"), kType1, "c1 0e 43 c0 40 40 0f c2"},
        {"EBCDIC mixed blank in single-byte state", 10, hex("41 01 20 05"), kType1, "c1 40"},
        {"page 13 re-inserts a DBCS blank", 13, hex("88 61 2d 61"), kType1, "0e 88 61 40 40 90 61 0f"},
        {"page 13 restores 0xD3", 13, hex("fd 61"), kType2, "0e d3 61 0f"},
        {"UTF-8 ASCII and blank", 34, hex("21 41 02 20 20 05 21 2e 09"), kType1, "41 20 2e"},
        {"UTF-8 two-byte", 34, hex("d0 a0 02"), kType1, "d0 a0"},
        {"UTF-8 compacted ranges", 34, hex("64 85 03 88 80 03 b8 80 02 2c 80 03"), kType1,
         "e0 a4 85 e1 88 80 e1 b8 80 ef ac 80"},
        {"UTF-8 Hangul blank re-inserted", 34, hex("ed 95 9c fa b5 ad"), kType1, "ed 95 9c 20 ea b5 ad"},
        {"UTF-8 Hangul type 2", 34, hex("fa b5 ad"), kType2, "ea b5 ad"},
        {"UTF-8 control and broken bytes", 34, hex("07 21 ff f0 ff ff"), kType1, "07 f0"},
    };
    // Every row runs even after a failure, each traced by its description.
    for (const UnnormalizeCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(unnormalized(c.page, c.word, c.flags), c.expected);
    }
}

// For the single character, unnormalizeChars fills all three bytes (shift-out, 42, c1) and leaves
// the state in DBCS, so out.length equals the capacity and the shift-in cannot be written.
TEST(UnnormalizeWord, AreaTooSmall) {
    Bytes area(3);
    ndx::OutputArea out{area.data(), area.size()};
    // Two double-byte characters need 2 + 2 + 2 bytes with the shift bytes.
    EXPECT_EQ(ndx::unnormalizeText(10, hex("c1 01 c2 01"), kType1, out), RoutineResult::kAreaFull);
    // A new area over the same bytes restarts writing at length zero; reusing out would continue
    // after what the first call wrote.
    ndx::OutputArea exact{area.data(), area.size()};
    // One byte short for the closing shift-in.
    EXPECT_EQ(ndx::unnormalizeText(10, hex("c1 01"), kType1, exact), RoutineResult::kAreaFull);
}

}  // namespace

namespace {

// The symbol rows of the ASCII tables of the double-byte pages, as the
// system has always had them: byte, then pages 1, 2, 3, 4 and 9, 35, 36.
TEST(NormalizeWord, AsciiSymbolRowsOfDoubleBytePages) {
    // Each row is a two-digit byte followed by six four-digit columns separated by blanks, in the
    // order the comment above gives; 7F is the row where most columns end in FF.
    const char *const rows[] = {
        "21 8149 A149 A3A1 A3A1 A1AA A1AA", "22 FA57 C8D0 A3A2 A3A2 93B6 4463", "23 8194 A1AD A3A3 A3A3 A1F4 A1EC",
        "24 8190 A243 A3A4 A1E7 A1F0 A2E3", "25 8193 A248 A3A5 A3A5 A1F3 A2E8", "26 8195 A1AE A3A6 A3A6 A1F5 A1ED",
        "27 FA56 C8CF A3A7 A3A7 93B5 4462", "28 8169 A15D A3A8 A3A8 A1CA A1BE", "29 816A A15E A3A9 A3A9 A1CB A1BF",
        "2A 8196 C6E6 A3AA A3AA A1F6 4154", "2B 817B A1CF A3AB A3AB A1DC A2B0", "2C 8143 A141 A3AC A3AC A1A4 A1A2",
        "2D 817C A1D0 A3AD A3AD A1DD A2B1", "2E 8144 A144 A3AE A3AE A1A5 A1A5", "2F 815E A1FE A3AF A3AF A1BF A2DF",
        "3A 8146 A147 A3BA A3BA A1A7 A1A8", "3B 8147 A146 A3BB A3BB A1A8 A1A7", "3C 8183 A1D5 A3BC A3BC A1E3 A2B6",
        "3D 8181 A1D7 A3BD A3BD A1E1 A2B8", "3E 8184 A1D6 A3BE A3BE A1E4 A2B7", "3F 8148 A148 A3BF A3BF A1A9 A1A9",
        "40 8197 A249 A3C0 A3C0 A1F7 A2E9", "5B 816D C6E4 A3DB A3DB A1CE 4150", "5C 818F A240 A3DC A3DC A1EF A2E0",
        "5D 816E C6E5 A3DD A3DD A1CF 4151", "5E 814F C6D9 A3DE A3DE A1B0 4144", "5F 8151 A1C4 A3DF A3DF A1B2 A2A5",
        "60 814D A1AB A3E0 A3E0 A1AE A1EA", "7B 816F A161 A3FB A3FB A1D0 A1C2", "7C 8162 A1FD A3FC A3FC A1C3 A2DE",
        "7D 8170 A162 A3FD A3FD A1D1 A1C3", "7E 8150 A1E3 A1AD A1AB A1B1 A2C4", "7F 7FFF 7FFF FFFF 7FFF 7FFF 7FFF",
    };
    // Column c is checked against both pages of its pair; only the fourth column names two
    // different pages (4 and 9), the others repeat one page.
    const int columns[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 9}, {35, 35}, {36, 36}};
    for (const char *row : rows) {
        const std::string text(row);
        const Bytes byte = hex(text.substr(0, 2));
        for (std::size_t c = 0; c < 6; ++c) {
            // Column c starts after the byte and its blank, five characters per column: c = 2
            // gives offset 13; hex followed by toHex turns the upper-case digits into the
            // lower-case, blank-separated form that normalized returns.
            const std::string expected = ndx::testing::toHex(hex(text.substr(3 + c * 5, 4)));
            for (const int page : columns[c]) {
                SCOPED_TRACE(text.substr(0, 2) + " on page " + std::to_string(page));
                // Flag byte 0 turns trimming and control folding off, so the single byte goes to
                // normalization as it is.
                EXPECT_EQ(normalized(page, byte, 0), expected);
            }
        }
    }
}

}  // namespace
