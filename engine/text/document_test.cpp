// Document normalization: line joining, line-end full stops, segments that
// carry state, the position map, and normalization in pieces.
#include "text/document.h"

#include <gtest/gtest.h>

#include <random>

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

// The pieces of a document and the source spans of its characters.
struct Pieces {
    Bytes text;
    std::vector<ndx::SourceSpan> sources;
    int count = 0;
};

Pieces normalizedInPieces(int page, const Bytes &doc, int stop_after = 0) {
    Pieces p;
    ndx::normalizeDocumentInPieces(page, doc, kFlags, ndx::textDescriptor(page),
                                   [&](const ndx::NormalizedPiece &piece) {
                                       p.text.insert(p.text.end(), piece.text.begin(), piece.text.end());
                                       p.sources.insert(p.sources.end(), piece.sources.begin(), piece.sources.end());
                                       return ++p.count != stop_after;
                                   });
    return p;
}

// Long lines of random characters of each page family, with the characters
// that carry state from one place to the next: Hangul syllables around
// blanks, half-width katakana and sound marks, EBCDIC shifts, characters of
// two and three bytes. Wherever the pieces are cut, together they are the
// text of the whole document, and the sources ascend through the document.
TEST(NormalizeDocumentInPieces, GivesTheTextOfTheWholeDocument) {
    const struct {
        int page;
        std::vector<std::string> tokens;  // the last one ends a line
    } pages[] = {
        {7, {"a", "Q", "7", " ", "  ", ".", "\t", "\xe9", "\n"}},
        {1, {"a", "7", " ", ".", "\x93\xfa", "\xb6", "\xde", "\xb6\xde", "\x82\x60", "\x81\x40", "\n"}},
        {3, {"\xb0\xa1", "\xb3\xaa", " ", " ", "  ", "a", "7", ".", "\n"}},
        {13, {"\x0e", "\x0f", "\x88\x61", "\x90\x61", "\x40", "\x40\x40", "\xc1", "\xf1", "\x4b", "\x25"}},
        {34, {"a", "7", " ", " ", ".", "\xea\xb0\x80", "\xeb\x82\x98", "\xe6\x97\xa5", "\xef\xbd\xb6",
              "\xef\xbe\x9e", "\xe3\x80\x80", "\n"}},
    };
    std::mt19937 rng(4242);
    for (const auto &page : pages) {
        SCOPED_TRACE(page.page);
        Bytes doc;
        for (int line = 0; line < 6; ++line) {
            const int tokens = line % 2 == 0 ? 20000 : static_cast<int>(rng() % 40);
            for (int t = 0; t < tokens; ++t) {
                const std::string &token = page.tokens[rng() % (page.tokens.size() - 1)];
                doc.insert(doc.end(), token.begin(), token.end());
            }
            doc.insert(doc.end(), page.tokens.back().begin(), page.tokens.back().end());
        }
        const Pieces pieces = normalizedInPieces(page.page, doc);
        EXPECT_GT(pieces.count, 6);
        const std::string whole = normalizedDocument(page.page, doc);
        EXPECT_TRUE(toHex(pieces.text) == whole) << "the pieces differ from the whole document";
        ASSERT_EQ(pieces.sources.size() * ndx::charWidth(page.page), pieces.text.size());
        std::size_t begin = 0;
        for (const ndx::SourceSpan &source : pieces.sources) {
            EXPECT_LE(begin, source.begin);
            EXPECT_LT(source.begin, source.end);
            EXPECT_LE(source.end, doc.size());
            begin = source.begin;
        }
    }
}

// A syllable that ends where a piece could end (16 KiB into the line), then
// blanks and a syllable: the blanks are dropped and the second syllable
// shifted as in the whole document.
TEST(NormalizeDocumentInPieces, HangulJoinsWhereAPieceCouldEnd) {
    const struct {
        int page;
        uint8_t filler;
        Bytes joined;  // a syllable, blanks, a syllable
    } pages[] = {
        {3, 'a', hex("b0 a1 20 20 b3 aa")},
        {13, 0x81, hex("0e 88 61 40 40 90 61 0f")},
        {34, 'a', hex("ea b0 80 20 eb 82 98")},
    };
    constexpr std::size_t kPieceBytes = 16384;
    for (const auto &p : pages) {
        const std::size_t syllable_end = p.page == 3 ? 2 : 3;
        Bytes doc(kPieceBytes - syllable_end, p.filler);
        doc.insert(doc.end(), p.joined.begin(), p.joined.end());
        const Pieces pieces = normalizedInPieces(p.page, doc);
        EXPECT_TRUE(toHex(pieces.text) == normalizedDocument(p.page, doc)) << p.page;
    }
}

TEST(NormalizeDocumentInPieces, GivesEachCharacterItsSourceBytes) {
    using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
    const struct {
        const char *what;
        int page;
        Bytes doc;
        Spans expected;
    } cases[] = {
        // The blank joined between the lines stands for the bytes between
        // their kept texts.
        {"lines trimmed and joined", 7, ascii(" ab  c\n d"),
         {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 8}, {8, 9}}},
        {"shift bytes belong to no character", 10, hex("c1 0e 42 c2 0f c3"), {{0, 1}, {2, 4}, {5, 6}}},
        {"half-width katakana with its sound mark", 1, hex("b6 de b1"), {{0, 2}, {2, 3}}},
        {"blanks dropped by Hangul joining", 3, hex("b0 a1 20 20 b3 aa"), {{0, 2}, {4, 6}}},
    };
    for (const auto &c : cases) {
        const Pieces pieces = normalizedInPieces(c.page, c.doc);
        Spans spans;
        for (const ndx::SourceSpan &s : pieces.sources) spans.emplace_back(s.begin, s.end);
        EXPECT_EQ(spans, c.expected) << c.what;
    }
}

TEST(NormalizeDocumentInPieces, StopsWhenTheSinkSaysSo) {
    Bytes doc;
    for (int i = 0; i < 20000; ++i) doc.push_back(static_cast<uint8_t>(i % 7 == 0 ? ' ' : 'a' + i % 26));
    const Pieces all = normalizedInPieces(7, doc);
    ASSERT_GT(all.count, 1);
    const Pieces first = normalizedInPieces(7, doc, 1);
    EXPECT_EQ(first.count, 1);
    EXPECT_LT(first.text.size(), all.text.size());
}

}  // namespace
