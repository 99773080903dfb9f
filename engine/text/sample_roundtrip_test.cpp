// For every code page, a sample text in that page's encoding (written by
// tools/gen_text_samples.py through iconv): it normalizes as a document and
// line by line, separates into runs, unnormalizes, and normalizing the
// unnormalized word gives the same normalized word again, up to letter case
// (unnormalization writes letters in their base form).
#include <gtest/gtest.h>

#include "text/document.h"
#include "text/key_routines.h"
#include "text/normalize.h"
#include "text/sample_text_test_support.h"
#include "text/separation.h"
#include "text/text_test_util.h"

namespace {

using ndx::testing::Bytes;
using ndx::testing::linesOf;
using ndx::testing::readSample;
using ndx::testing::toHex;

Bytes folded(Bytes word, int page) {
    ndx::foldCase(word.data(), word.size(), ndx::charWidth(page));
    return word;
}

// Every run lies inside the text on character boundaries, and word runs
// hold at most 128 characters.
void expectSoundRuns(const Bytes &normalized, std::size_t width) {
    for (const ndx::WordRule rule : {ndx::WordRule::kLettersOnly, ndx::WordRule::kLettersAndDigits}) {
        ndx::RunSeparator separator(normalized, width, rule);
        ndx::Run run{};
        std::size_t previous_end = 0;
        while (separator.next(run)) {
            EXPECT_GE(run.begin, previous_end);
            EXPECT_LT(run.begin, run.end);
            EXPECT_LE(run.end, normalized.size());
            EXPECT_EQ(run.begin % width, 0u);
            EXPECT_EQ(run.end % width, 0u);
            if (run.kind == ndx::RunKind::kWord) {
                EXPECT_LE(run.chars(width), ndx::kMaxWordRunChars);
            }
            previous_end = run.end;
        }
    }
}

void expectWordRoundTrip(int page, const Bytes &line, uint8_t flags) {
    Bytes word;
    ASSERT_EQ(ndx::testing::normalizeInto(page, line, flags, word), ndx::RoutineResult::kOk);
    ASSERT_EQ(word.size() % ndx::charWidth(page), 0u);
    expectSoundRuns(word, ndx::charWidth(page));
    Bytes area(ndx::maxUnnormalizedLength(word.size()));
    ndx::OutputArea out{area.data(), area.size()};
    ASSERT_EQ(ndx::unnormalizeText(page, word, flags, out), ndx::RoutineResult::kOk);
    area.resize(out.length);
    Bytes again;
    ASSERT_EQ(ndx::testing::normalizeInto(page, area, flags, again), ndx::RoutineResult::kOk);
    EXPECT_EQ(toHex(folded(again, page)), toHex(folded(word, page))) << "unnormalized: " << toHex(area);
}

TEST(SampleTexts, EveryPageNormalizesSeparatesAndUnnormalizes) {
    for (int page = ndx::kFirstCodePage; page <= ndx::kLastCodePage; ++page) {
        SCOPED_TRACE("code page " + std::to_string(page));
        const Bytes text = readSample(page);
        ASSERT_GT(text.size(), 100u);
        const ndx::TextDescriptor descriptor = ndx::textDescriptor(page);
        std::vector<uint8_t> buffer;
        const std::size_t length =
            ndx::normalizeDocument(page, text, ndx::normalize_flag::kWordType1, descriptor, buffer);
        EXPECT_GT(length, 0u);
        EXPECT_EQ(length % ndx::charWidth(page), 0u);
        expectSoundRuns(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length)),
                        ndx::charWidth(page));
        for (const Bytes &line : linesOf(text, descriptor.line_feed)) {
            SCOPED_TRACE(toHex(line));
            expectWordRoundTrip(page, line, ndx::normalize_flag::kWordType1);
            expectWordRoundTrip(page, line, ndx::normalize_flag::kWordType2);
        }
    }
}

// The letters of an EBCDIC page normalize like those of its ASCII-based
// sister page: the same sample text gives the same letters in both.
TEST(SampleTexts, EbcdicLettersMatchTheirSisterPage) {
    const auto letters = [](int page) {
        std::vector<uint8_t> buffer;
        const Bytes text = readSample(page);
        const std::size_t length = ndx::normalizeDocument(page, text, ndx::normalize_flag::kWordType1,
                                                          ndx::textDescriptor(page), buffer);
        Bytes kept;
        for (std::size_t i = 0; i + 2 <= length; i += 2) {
            if (ndx::isWordChar(&buffer[i], 2, ndx::WordRule::kLettersAndDigits)) {
                kept.insert(kept.end(), buffer.begin() + static_cast<std::ptrdiff_t>(i),
                            buffer.begin() + static_cast<std::ptrdiff_t>(i + 2));
            }
        }
        return toHex(kept);
    };
    const int pairs[][2] = {{15, 8}, {25, 8}, {33, 8}, {26, 16}, {27, 17}, {28, 19}, {29, 18}, {30, 20}, {31, 22},
                            {32, 24}};
    for (const auto &[ebcdic, sister] : pairs) {
        SCOPED_TRACE(std::to_string(ebcdic) + " and " + std::to_string(sister));
        EXPECT_EQ(letters(ebcdic), letters(sister));
    }
}

}  // namespace
