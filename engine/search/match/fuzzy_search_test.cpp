/*
 * Builds small indexes through the build fixture and runs fuzzy lookups through the public search
 * calls: single struct words at a matching level, a query with a level in it, and a refused
 * character item. Most cases compare the set of documents found with the set expected, and each
 * document's best quality with an inclusive range. runThreshold is also checked directly against
 * worked numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "ndx_search.h"
#include "search/match/fuzzy_match.h"
#include "search/search_test_util.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::Doc;

constexpr uint8_t kPage = 1;  // Shift-JIS, ASCII in its single bytes

// The condition keeps the word's address, so the word must outlive it; the order string names the
// single structure.
NDXSearchCond oneWord(const NDXStructWord &w) {
    NDXSearchCond c{};
    c.codepage = kPage;
    c.cond_type = NDX_COND_STRUCT;
    c.struct_num = 1;
    c.struct_word = &w;
    c.struct_order = "1";
    return c;
}

// A misspelling, the matching level asked, and the quality expected in
// each document found (inclusive range); documents not listed must not
// be found.
struct FuzzyCase {
    const char *what;
    std::string word;
    int16_t precision;
    // Keyed by document number; an empty map means no document may be found at all, as in the
    // zebra case.
    std::map<int32_t, std::pair<int, int>> expected;
};

class FuzzySearchTest : public BuildApiTest {
protected:
    void buildText(const std::vector<Doc> &docs) {
        const NDXCreateParm p = ndx::testing::createParm(1, 2, kPage);
        build('N', docs, &p);
    }

    // A nonzero return code is reported with the word and error code, but it does not stop the
    // test.
    std::vector<NDXOcc> find(const std::string &word, int16_t precision) {
        NDXStructWord w = ndx::testing::structWord(word.c_str());
        w.precision = precision;
        const std::vector<NDXOcc> occs = ndx::testing::searchRecords(out_, oneWord(w), st_);
        EXPECT_EQ(st_.retcode, 0) << word << ": " << st_.errcode;
        return occs;
    }

    void check(const FuzzyCase &c) {
        std::map<int32_t, int> best;
        // A document may hold several places, so only its highest quality is kept; the first read
        // of best[o.docno] inserts zero, which any real quality replaces.
        for (const NDXOcc &o : find(c.word, c.precision)) best[o.docno] = std::max(best[o.docno], int{o.quality});
        std::set<int32_t> found, expected;
        for (const auto &[doc, q] : best) found.insert(doc);
        for (const auto &[doc, range] : c.expected) expected.insert(doc);
        EXPECT_EQ(found, expected) << c.what;
        for (const auto &[doc, range] : c.expected) {
            // An expected document that was not found already fails the set comparison, so it is
            // skipped here rather than read as a zero quality.
            if (!best.contains(doc)) continue;
            EXPECT_GE(best[doc], range.first) << c.what << " in document " << doc;
            EXPECT_LE(best[doc], range.second) << c.what << " in document " << doc;
        }
    }
};

TEST_F(FuzzySearchTest, LatinMisspellingsAreFoundWithTheirQuality) {
    buildText({{1, "the retrieval engine works"}, {2, "an unrelated sentence about cats"}, {3, "retinal scan by jury"}});
    // A misspelled word may score up to 99 but never 100, and the intact phrase reports exactly
    // 99, because a word of several runs is capped below the 100 kept for exact hits.
    const FuzzyCase cases[] = {
        {"intact", "retrieval", 80, {{1, {100, 100}}}},
        {"missing character", "retrieal", 70, {{1, {70, 99}}}},
        {"extra character", "retrieveal", 70, {{1, {70, 99}}}},
        {"swapped characters", "retreival", 60, {{1, {60, 99}}}},
        {"replaced character", "retrieyal", 60, {{1, {60, 99}}}},
        {"a lesser likeness at a low level", "retinal", 50, {{1, {50, 80}}, {3, {100, 100}}}},
        {"no likeness", "zebra", 40, {}},
        {"phrase intact: 99 at most", "retrieval engine", 80, {{1, {99, 99}}}},
        {"phrase misspelled", "retrieal engnie", 60, {{1, {60, 98}}}},
    };
    for (const FuzzyCase &c : cases) check(c);
}

TEST_F(FuzzySearchTest, JapaneseMisspellingsAreFoundWithTheirQuality) {
    // 情報検索システム, 全文検索エンジン
    buildText({{1, "\x8f\xee\x95\xf1\x8c\x9f\x8d\xf5\x83\x56\x83\x58\x83\x65\x83\x80"},
               {2, "\x91\x53\x95\xb6\x8c\x9f\x8d\xf5\x83\x47\x83\x93\x83\x57\x83\x93"}});
    // Each case edits the first document's text as its name says; the last query's bytes appear in
    // both documents, so both are found intact.
    const FuzzyCase cases[] = {
        {"intact", "\x8f\xee\x95\xf1\x8c\x9f\x8d\xf5\x83\x56\x83\x58\x83\x65\x83\x80", 80, {{1, {100, 100}}}},
        {"missing character", "\x8f\xee\x95\xf1\x8d\xf5\x83\x56\x83\x58\x83\x65\x83\x80", 60, {{1, {60, 99}}}},
        {"extra character", "\x8f\xee\x95\xf1\x8c\x9f\x8d\xf5\x82\xcc\x83\x56\x83\x58\x83\x65\x83\x80", 60,
         {{1, {60, 99}}}},
        {"replaced character", "\x8f\xee\x95\xf1\x8c\x9f\x8d\xf4\x83\x56\x83\x58\x83\x65\x83\x80", 60, {{1, {60, 99}}}},
        {"swapped characters", "\x95\xf1\x8f\xee\x8c\x9f\x8d\xf5\x83\x56\x83\x58\x83\x65\x83\x80", 50, {{1, {50, 99}}}},
        {"one gram found intact", "\x8c\x9f\x8d\xf5", 80, {{1, {100, 100}}, {2, {100, 100}}}},
    };
    for (const FuzzyCase &c : cases) check(c);
}

// Raising the matching level never adds a hit, lowering it never removes
// one, and no hit of a single-run word falls below the level asked.
TEST_F(FuzzySearchTest, HigherLevelsFindASubsetAndQualityReachesTheLevel) {
    buildText({{1, "retrieval retrievel retrial"}, {2, "retina reveal trivial"}, {3, "the rival retriever"}});
    for (const char *word : {"retrieval", "retrive", "reveal"}) {
        std::set<std::pair<int32_t, int32_t>> before;
        // The step to 100 asks for 99, the highest fuzzy level; each set found must then lie
        // inside the set found one level below.
        for (int16_t p = 20; p <= 100; p += 10) {
            std::set<std::pair<int32_t, int32_t>> now;
            for (const NDXOcc &o : find(word, p == 100 ? 99 : p)) {
                now.insert({o.docno, o.position});
                EXPECT_GE(o.quality, p == 100 ? 99 : p) << word;
            }
            // At 20 there is no lower level to compare with, and before is still empty.
            if (p > 20) {
                EXPECT_TRUE(std::includes(before.begin(), before.end(), now.begin(), now.end())) << word << " at " << p;
            }
            before = now;
        }
    }
}

TEST_F(FuzzySearchTest, HitInformationMapsAFuzzyOccurrenceOntoTheMisspelledWord) {
    const std::string text = "the retreival engine";
    buildText({{1, text}});
    const std::vector<NDXOcc> occs = find("retrieval", 60);
    ASSERT_EQ(occs.size(), 1u);
    EXPECT_LT(occs[0].quality, 100);
    NDXHitInfo hit{};
    // The reported span must cover exactly the stored misspelled word.
    NDXgetHitinfo(text.data(), static_cast<int32_t>(text.size()), 1, occs.data(), 0, &hit, kPage, &st_);
    ASSERT_EQ(st_.retcode, 0);
    EXPECT_EQ(text.substr(static_cast<std::size_t>(hit.start), static_cast<std::size_t>(hit.end - hit.start)),
              "retreival");
}

TEST_F(FuzzySearchTest, QueryLevelsCombineWithOperators) {
    buildText({{1, "the retrieval engine"}, {2, "retrieval of cats"}, {3, "an engine"}});
    NDXSearchCond cond{};
    cond.codepage = kPage;
    cond.cond_type = NDX_COND_QUERY;
    cond.query = "retreival%60 * engine";
    std::set<int32_t> docs;
    for (const NDXOcc &o : ndx::testing::searchRecords(out_, cond, st_)) docs.insert(o.docno);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    // Document 2 lacks engine and document 3 lacks any likeness of the misspelling, so only
    // document 1 is left.
    EXPECT_EQ(docs, (std::set<int32_t>{1}));
}

TEST_F(FuzzySearchTest, CharacterItemsBelowFullPrecisionAreRefused) {
    NDXItemCond item = ndx::testing::charItem(1, "value");
    item.char_precision = 80;
    NDXSearchCond cond{};
    cond.codepage = kPage;
    cond.cond_type = NDX_COND_ITEM;
    cond.item_num = 1;
    cond.item = &item;
    cond.item_order = "1";
    NDXResult r{};
    r.res_type = NDX_RESULT_COUNT;
    NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, cond, nullptr, nullptr, nullptr, &r, &st_);
    // A character item below full precision must be refused with these codes rather than searched.
    EXPECT_EQ(st_.retcode, 50);
    EXPECT_EQ(st_.errcode, 5400);
}

TEST(FuzzyThreshold, RunThresholdsFollowTheWordAndRunLengths) {
    EXPECT_EQ(ndx::runThreshold(80, 9, 9), 80);   // one run: the level itself
    // The floor is min(p, 50): ((80 - 100) * 16 + 8 * 100) / 8 = 60, which is above 50.
    EXPECT_EQ(ndx::runThreshold(80, 16, 8), 60);  // half the word: twice the misses
    // (-600 + 500) / 5 = -20, which is raised to 50; in the next line the same -20 is raised to
    // 40, since min(40, 50) is 40.
    EXPECT_EQ(ndx::runThreshold(80, 30, 5), 50);  // raised to min(p, 50)
    EXPECT_EQ(ndx::runThreshold(40, 30, 5), 40);
}

}  // namespace
