/*
 * Checks the hit buffer's growth limit, how mask patterns fit keys, and a prefix scan through
 * lookupWord that hits the buffer limit. The fixture builds a real index, and the scan is run once
 * under a small limit that fails and once under the default limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "search/match/mask_pattern.h"
#include "search/search_test_util.h"
#include "search/match/word_lookup.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::chars;
using ndx::testing::outcomeOf;
using Outcome = ndx::testing::Outcome;

// The hit buffer grows by 400000 bytes; 1300000 entries of 8 bytes fill
// 26 steps (10400000 bytes), one more needs a 27th step, which reaches
// 10485760 and fails.
TEST(HitBufferTest, GrowingToTheLimitFails) {
    // Entries take 8 bytes each. Under limit 400001, 50000 entries are 400000 bytes and fit one
    // step. 50001 entries are 400008 bytes and need a second step to 800000, past the limit. Under
    // limit 400000 the first step already reaches the limit, so one entry fails and zero entries
    // never grow the buffer.
    const struct {
        std::size_t limit;
        std::size_t entries;
        Outcome expected;
    } cases[] = {
        {ndx::kHitBufferLimit, 1300000, {}},
        {ndx::kHitBufferLimit, 1300001, {130, 299}},
        {400001, 50000, {}},
        {400001, 50001, {130, 299}},
        {400000, 1, {130, 299}},
        {400000, 0, {}},
    };
    // Each case gets a fresh buffer, so no count carries over between cases.
    for (const auto &c : cases) {
        ndx::HitBuffer buffer(c.limit);
        EXPECT_EQ(outcomeOf([&] { buffer.add(c.entries); }), c.expected) << c.limit << " " << c.entries;
    }
    // Hits added a few at a time count together.
    ndx::HitBuffer buffer(400001);
    // 50000 entries fit the first step exactly; the single entry added next makes 50001 in total,
    // which forces the failing second step.
    EXPECT_EQ(outcomeOf([&] { buffer.add(50000); }), Outcome{});
    EXPECT_EQ(outcomeOf([&] { buffer.add(1); }), (Outcome{130, 299}));
}

// Turns ASCII test text into the byte form used for patterns, keys and looked-up words.
std::vector<uint8_t> n(const std::string &ascii) { return chars(ascii, 1); }

// In these cases '*' stands for any run of characters, the empty one included, and an inner '?'
// for exactly one character. The AB? and ?BC cases show a '?' at either end needs one character
// there but leaves the key open on that side.
TEST(MaskPatternTest, FitsKeysCharacterByCharacter) {
    ndx::MaskChars masks{n("*"), n("?")};
    const struct {
        const char *pattern;
        const char *key;
        bool fits;
    } cases[] = {
        {"AB*", "AB", true},      {"AB*", "ABCD", true},     {"AB*", "XAB", false},  {"*AB", "XXAB", true},
        {"*AB", "ABX", false},    {"A?C", "ABC", true},      {"A?C", "AC", false},   {"A?C", "ABBC", false},
        {"A*C", "AC", true},      {"A*C", "ABXBC", true},    {"A*C", "ACB", false},  {"A*B*C", "AXBXXC", true},
        {"A*B*C", "AXCXB", false}, {"AB?", "ABC", true},     {"AB?", "ABCDE", true}, {"AB?", "AB", false},
        {"?BC", "ABC", true},     {"?BC", "XXABC", true},    {"?BC", "BC", false},   {"*", "A", true},
    };
    for (const auto &c : cases) {
        const ndx::MaskPattern p(n(c.pattern), masks, 2);
        EXPECT_EQ(p.fits(n(c.key)), c.fits) << c.pattern << " " << c.key;
    }
    // The literal prefix is the text before the first mask character. A pattern is anchored at its
    // start only when it does not begin with a mask.
    const ndx::MaskPattern p(n("AB?D*"), masks, 2);
    EXPECT_EQ(std::vector<uint8_t>(p.literalPrefix().begin(), p.literalPrefix().end()), n("AB"));
    EXPECT_TRUE(p.anchoredAtStart());
    EXPECT_FALSE(ndx::MaskPattern(n("*AB"), masks, 2).anchoredAtStart());
}

class LookupTest : public BuildApiTest {};

// A prefix scan whose hits would grow the buffer to its limit fails; the
// same scan under a larger limit finds them all.
TEST_F(LookupTest, PrefixScanStopsAtTheHitBufferLimit) {
    // Document 1 holds 60 occurrences of "1" and document 2 holds one. The one-character word is
    // found by a prefix scan of the gram keys, which feeds the hit buffer.
    std::string digits;
    for (int i = 0; i < 60; ++i) digits += "1 ";
    NDXCreateParm p = ndx::testing::createParm();
    build('N', {{1, digits}, {2, "x 1"}}, &p);
    ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
    ndx::LookupOptions small;
    small.hit_buffer_limit = 400000;
    // With a 400000-byte limit, the first growth step already reaches the limit, so the scan fails
    // as soon as it records any hit.
    EXPECT_EQ(outcomeOf([&] { ndx::lookupWord(reader.mainHalf(), n("1"), true, small); }), (Outcome{130, 299}));
    const ndx::LookupOutcome found = ndx::lookupWord(reader.mainHalf(), n("1"), true);
    // Hits come one record per document, so the 61 occurrences arrive as two records.
    ASSERT_EQ(found.hits.size(), 2u);
    EXPECT_EQ(found.hits[0].occs.size(), 60u);
    EXPECT_EQ(found.hits[1].occs.size(), 1u);
}

}  // namespace
