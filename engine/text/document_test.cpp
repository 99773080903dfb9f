// Document normalization: line joining, line-end full stops, segments that
// carry state, and the position map.
#include "text/document.h"

#include <gtest/gtest.h>

#include "frame/status.h"
#include "text/normalize.h"
#include "text/text_errcodes.h"
#include "text/text_test_util.h"

namespace {

using ndx::testing::ascii;
using ndx::testing::Bytes;
using ndx::testing::hex;
using ndx::testing::toHex;

constexpr uint8_t kFlags = ndx::normalize_flag::kWordType1;

std::string normalizedDocument(int page, const Bytes &doc, uint8_t flags = kFlags) {
    std::vector<uint8_t> buffer;
    const std::size_t length = ndx::normalizeDocument(page, doc, flags, ndx::textDescriptor(page), buffer);
    return toHex(std::span<const uint8_t>(buffer.data(), length));
}

struct Case {
    const char *what;
    int page;
    Bytes document;
    const char *expected;
};

void expectCases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(normalizedDocument(c.page, c.document), c.expected);
    }
}

TEST(NormalizeDocument, JoinsLines) {
    expectCases({
        {"Latin word split across lines stays apart", 7, ascii("abc\ndef"),
         "41 02 42 02 43 02 20 05 44 02 45 02 46 02"},
        {"Japanese fragments join", 1, hex("93 fa 96 7b 0a 8c ea"), "93 fa 96 7b 8c ea"},
        {"full-width letters join", 1, hex("82 60 82 61 0a 82 62"), "41 01 42 01 43 01"},
        {"a line ending in a single-byte letter", 1, hex("61 62 0a 93 fa"), "41 02 42 02 20 05 93 fa"},
        {"a line starting with a single-byte digit", 1, hex("93 fa 0a 31"), "93 fa 20 05 31 06"},
        {"blanks, carriage returns and empty lines", 7, ascii("  ab \r\n\n \n  cd  "), "41 02 42 02 20 05 43 02 44 02"},
        {"blank-only document", 7, ascii(" \n\t\n  "), ""},
        {"half-width KA absorbs the voiced mark of the next line", 1, hex("b6 0a de b1"), "83 4b 83 41"},
        {"a line emptied by the absorbed mark", 1, hex("b6 0a de 0a b1"), "83 4b 83 41"},
        {"EBCDIC shift state carries across lines", 10, hex("0e 42 c1 25 42 c2 0f"), "c1 01 c2 01"},
        {"EBCDIC lines split at the EBCDIC line feed", 15, hex("c1 25 c2"), "41 01 20 05 42 01"},
        {"UTF-8 Cyrillic after Latin", 34, hex("61 0a d0 b4"), "21 41 02 20 20 05 d0 94 02"},
        {"UTF-8 ideographs join", 34, hex("e6 97 a5 0a e6 9c ac"), "e6 97 a5 e6 9c ac"},
        {"UTF-8 full-width start joins", 34, hex("e6 97 a5 0a ef bc a3"), "e6 97 a5 21 43 01"},
        {"UTF-8 two-byte letter starts a line", 34, hex("e6 97 a5 0a c3 a9"), "e6 97 a5 20 20 05 c3 89 02"},
    });
}

TEST(NormalizeDocument, MarksFullStopsThatEndLines) {
    expectCases({
        {"Latin sentence", 7, ascii("First line.\nSecond."),
         "46 01 49 02 52 02 53 02 54 02 20 05 4c 02 49 02 4e 02 "
         "45 02 2e 09 20 05 53 01 45 02 43 02 4f 02 4e 02 44 02 2e 04"},
        {"Japanese line", 1, hex("93 fa 2e 0a 96 7b"), "93 fa 81 09 96 7b"},
        {"full-width full stop", 1, hex("93 fa 81 44 0a 96 7b"), "93 fa 81 09 96 7b"},
        {"ideographic full stop is no full stop", 1, hex("93 fa 81 42 0a 96 7b"), "93 fa 81 42 96 7b"},
        {"UTF-8", 34, hex("e6 97 a5 2e 0a e6 97 a5"), "e6 97 a5 21 2e 09 e6 97 a5"},
        {"EBCDIC", 15, hex("c1 4b 25 c2"), "41 01 4b 09 20 05 42 01"},
        {"full stop before blank lines", 7, ascii("a.\n\n \nb"), "41 02 2e 09 20 05 42 02"},
    });
}

TEST(NormalizeDocument, FlagsChooseKindAndControls) {
    const Bytes korean = hex("b0 a1 20 b3 aa 0a b0 a1");
    EXPECT_EQ(normalizedDocument(3, korean), "b0 a1 53 aa b0 a1");
    EXPECT_EQ(normalizedDocument(3, korean, ndx::normalize_flag::kWordType2), "b0 a1 20 05 b3 aa b0 a1");
    EXPECT_EQ(normalizedDocument(7, ascii("a\tb"), ndx::normalize_flag::kTrimTrailing), "41 02 09 ff 42 02");
}

TEST(NormalizeDocument, MapsSourcePositions) {
    // a b LF c d: the line feed maps before the inserted blank, 'c' after it,
    // an offset past the end to the end.
    const std::vector<std::size_t> first = {0, 2, 3};
    const std::vector<std::size_t> second = {5, 1};
    ndx::PositionMap map(first, second);
    std::vector<uint8_t> buffer;
    const std::size_t length = ndx::normalizeDocument(7, ascii("ab\ncd"), kFlags, ndx::textDescriptor(7), buffer, &map);
    ASSERT_EQ(length, 10u);
    EXPECT_EQ(map.output(0, 0), 0u);
    EXPECT_EQ(map.output(0, 1), 4u);
    EXPECT_EQ(map.output(0, 2), 6u);
    EXPECT_EQ(map.output(1, 0), 10u);
    EXPECT_EQ(map.output(1, 1), 2u);
}

TEST(NormalizeDocument, MapFollowsHangulJoining) {
    // The two blanks (offsets 3, 4) and the second syllable (5) all map to
    // the shifted syllable at output offset 2; the trimmed leading blank maps
    // to 0, the end to the end.
    const std::vector<std::size_t> entries = {0, 3, 4, 5, 7};
    ndx::PositionMap map(entries);
    std::vector<uint8_t> buffer;
    const Bytes doc = hex("20 b0 a1 20 20 b3 aa");
    const std::size_t length = ndx::normalizeDocument(3, doc, kFlags, ndx::textDescriptor(3), buffer, &map);
    EXPECT_EQ(toHex(std::span<const uint8_t>(buffer.data(), length)), "b0 a1 53 aa");
    const std::vector<std::size_t> expected = {0, 2, 2, 2, 4};
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(map.output(0, i), expected[i]) << i;
}

// A document without bytes may come without storage too (a null pointer):
// it normalizes to nothing without reading anything.
TEST(NormalizeDocument, EmptyDocumentWithoutStorage) {
    std::vector<uint8_t> buffer;
    for (const int page : {1, 3, 10, 34}) {
        EXPECT_EQ(ndx::normalizeDocument(page, {}, kFlags, ndx::textDescriptor(page), buffer), 0u) << page;
    }
}

TEST(NormalizeDocument, BufferGrowsOnceAndIsReused) {
    std::vector<uint8_t> buffer;
    ndx::normalizeDocument(34, ascii("abcd"), kFlags, ndx::textDescriptor(34), buffer);
    EXPECT_EQ(buffer.size(), 3u * 4 + 16);
    const uint8_t *data = buffer.data();
    EXPECT_EQ(ndx::normalizeDocument(34, ascii("ab"), kFlags, ndx::textDescriptor(34), buffer), 6u);
    EXPECT_EQ(buffer.data(), data);
}

TEST(NormalizeDocument, ImpossibleBufferIsAMemoryError) {
    std::vector<uint8_t> buffer;
    // A span that claims more bytes than memory can hold; it is never read.
    const std::span<const uint8_t> huge(reinterpret_cast<const uint8_t *>(&buffer), SIZE_MAX / 4);
    try {
        ndx::normalizeDocument(7, huge, kFlags, ndx::textDescriptor(7), buffer);
        FAIL() << "no failure";
    } catch (const ndx::CNdxException &e) {
        EXPECT_EQ(e.status().retcode, 11);
        EXPECT_EQ(e.status().errcode, ndx::errcode::kDocumentBufferGrow);
    }
}

}  // namespace
