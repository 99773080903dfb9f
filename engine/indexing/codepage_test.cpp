// Indexes of all 36 code pages: the sample text of each page (one document
// per line) is built into an index and read back. Every word run must be a
// word key at its first position, every other run must start with its
// first gram at its first position, and every document must end with its
// number of positions; the X-index pair must open with the half.
#include <gtest/gtest.h>

#include "indexing/build_api_fixture.h"
#include "text/code_page.h"
#include "text/document.h"
#include "text/normalize.h"
#include "text/page_ascii.h"
#include "text/sample_text_test_support.h"
#include "text/separation.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::DocPositions;
using ndx::testing::StoredKey;
using Bytes = std::vector<uint8_t>;
using ndx::testing::linesOf;
using ndx::testing::readSample;

// A word key as stored: three-byte characters compacted to two bytes.
Bytes storedWord(const Bytes &chars, std::size_t width) {
    if (width == 2) return chars;
    Bytes out;
    for (std::size_t c = 0; c + 3 <= chars.size(); c += 3) {
        out.push_back(chars[c]);
        out.push_back(static_cast<uint8_t>(((chars[c + 2] % 6) % 4) * 64 + chars[c + 1] % 64));
    }
    return out;
}

// A key read back has its trailing zero characters cut.
Bytes cut(Bytes key, std::size_t width) {
    std::size_t n = key.size();
    const auto zero = [](uint8_t b) { return b == 0; };
    while (width > 0 && n >= width &&
           std::all_of(key.begin() + static_cast<std::ptrdiff_t>(n - width), key.begin() + static_cast<std::ptrdiff_t>(n), zero)) {
        n -= width;
    }
    key.erase(key.begin() + static_cast<std::ptrdiff_t>(n), key.end());
    return key;
}

bool holds(const std::map<StoredKey, DocPositions> &keys, const StoredKey &key, int32_t doc, uint32_t pos) {
    const auto it = keys.find(key);
    if (it == keys.end()) return false;
    for (const auto &[d, positions] : it->second) {
        if (d == doc) return std::find(positions.begin(), positions.end(), pos) != positions.end();
    }
    return false;
}

class CodePageTest : public BuildApiTest, public ::testing::WithParamInterface<int> {};

TEST_P(CodePageTest, SampleTextBuildsAndReadsBack) {
    const int page = GetParam();
    const std::size_t width = ndx::charWidth(page);
    const ndx::TextDescriptor descriptor = ndx::textDescriptor(page);
    const Bytes sample = readSample(page);
    ASSERT_FALSE(sample.empty());
    const std::vector<Bytes> lines = linesOf(sample, descriptor.line_feed);

    NDXCreateParm p = ndx::testing::createParm(1, 2, static_cast<uint8_t>(page));
    p.disable = 2;  // no sentence ends: grams stay as the text has them
    std::vector<ndx::testing::Doc> docs;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        docs.push_back({static_cast<int32_t>(i + 1), std::string(lines[i].begin(), lines[i].end())});
    }
    build('N', docs, &p);

    ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
    std::map<StoredKey, DocPositions> keys = ndx::testing::positionsOf(reader.mainHalf().primary);
    if (reader.mainHalf().xindex) ndx::testing::readPair(*reader.mainHalf().xindex);

    for (const ndx::testing::Doc &doc : docs) {
        Bytes normalized;
        const std::size_t length = ndx::normalizeDocument(
            page, std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(doc.text.data()), doc.text.size()),
            ndx::normalize_flag::kWordType1, descriptor, normalized);
        normalized.resize(length);
        ndx::RunSeparator runs(normalized, width, ndx::WordRule::kLettersOnly);
        ndx::Run run{};
        uint32_t pos = 1;
        while (runs.next(run)) {
            const Bytes bytes(normalized.begin() + static_cast<std::ptrdiff_t>(run.begin),
                              normalized.begin() + static_cast<std::ptrdiff_t>(run.end));
            if (run.kind == ndx::RunKind::kWord) {
                EXPECT_TRUE(holds(keys, {'V', storedWord(bytes, width)}, doc.docno, pos))
                    << "page " << page << " document " << doc.docno << " word at " << pos;
            } else {
                const Bytes first_gram(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                                           std::min(bytes.size(), 2 * width)));
                EXPECT_TRUE(holds(keys, {'F', cut(first_gram, width)}, doc.docno, pos))
                    << "page " << page << " document " << doc.docno << " gram at " << pos;
            }
            pos += static_cast<uint32_t>(run.chars(width));
        }
        if (pos > 1) {
            EXPECT_TRUE(holds(keys, ndx::testing::slot('&'), doc.docno, pos - 1))
                << "page " << page << " document " << doc.docno;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllPages, CodePageTest, ::testing::Range(1, 37));

}  // namespace
