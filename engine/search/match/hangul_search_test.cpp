#include <gtest/gtest.h>

#include <set>
#include <string>

#include "indexing/build_api_fixture.h"
#include "ndx_search.h"
#include "search/query/hangul_forms.h"
#include "search/search_test_util.h"

namespace {

using ndx::testing::BuildApiTest;

constexpr uint8_t kKoreanPc = 3;

// Korean page 3: syllables A, B, C (leads 0xB0-0xC9); a blank between two
// syllables is removed and the second one's lead shifted by -0x60.
const std::string kA = "\xB0\xA1";
const std::string kB = "\xB3\xAA";
const std::string kC = "\xB4\xD9";

class HangulSearchTest : public BuildApiTest {
protected:
    std::set<int32_t> docs(const std::string &q) {
        NDXSearchCond cond = ndx::testing::queryCond(q.c_str(), NDX_COND_QUERY, kKoreanPc);
        std::set<int32_t> found;
        for (const NDXOcc &o : ndx::testing::searchRecords(out_, cond, st_)) found.insert(o.docno);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        return found;
    }
};

// A syllable that follows a removed blank is indexed shifted; the search
// tries both forms of every syllable, and the start option keeps only
// occurrences that begin a word (a run of syllables or one after a blank).
TEST_F(HangulSearchTest, SyllablesMatchInBothFormsAndTheStartOptionWantsAWordStart) {
    NDXCreateParm p = ndx::testing::createParm(1, 2, kKoreanPc);
    build('N', {{1, kA + kB + " " + kC}, {2, kB + kC}, {3, kA + kC}, {4, "word " + kB}}, &p);
    const struct {
        std::string query;
        std::set<int32_t> expected;
    } cases[] = {
        {kB + kC, {1, 2}},         // C is shifted in document 1
        {kC, {1, 2, 3}},           // a prefix scan in both forms
        {kA + kC, {3}},
        {kB + kC + "/S", {2}},     // B starts a word only in document 2
        {kC + "/S", {1}},          // C starts a word after the removed blank
        {kA + kB + "/S", {1}},
        {kA + "/S", {1, 3}},
        {"word/S", {4}},  // a word run is a whole key: it always starts one
        {kB + "/S", {2, 4}},
    };
    for (const auto &c : cases) EXPECT_EQ(docs(c.query), c.expected) << c.query.size() << " bytes";
}

TEST(HangulFormsTest, EveryCombinationOfTheSyllablesForms) {
    const std::vector<uint8_t> word = {0xB3, 0xAA, 0x54, 0xD9};  // B, then C shifted
    const std::vector<ndx::HangulVariant> variants = ndx::hangulSearchVariants(kKoreanPc, word);
    ASSERT_EQ(variants.size(), 2u);
    const auto forms = ndx::hangulForms(word, 0, variants, 2);
    const std::set<std::vector<uint8_t>> expected = {
        {0xB3, 0xAA, 0x54, 0xD9}, {0x53, 0xAA, 0x54, 0xD9}, {0xB3, 0xAA, 0xB4, 0xD9}, {0x53, 0xAA, 0xB4, 0xD9}};
    EXPECT_EQ(std::set<std::vector<uint8_t>>(forms.begin(), forms.end()), expected);
    EXPECT_EQ(forms.front(), word);
    // A piece of the word sees only the variants inside it.
    const auto second = ndx::hangulForms(std::span<const uint8_t>(word).subspan(2), 2, variants, 2);
    EXPECT_EQ(second.size(), 2u);
    EXPECT_EQ(ndx::wordStartKey(std::vector<uint8_t>{0x54, 0xD9}), (std::vector<uint8_t>{0x08, 0, 0x54, 0xD9}));
}

}  // namespace
