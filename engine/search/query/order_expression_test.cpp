// Order expressions over element arrays (condition kinds 3, 4 and 5).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "search/search_test_util.h"

namespace ndx::testing {
namespace {

// Three words, three items, and a mix of word, item, word.
struct Elements {
    // Three of each, so order numbers 1 to 3 are valid and 0 or 4 fail the range check.
    std::vector<NDXStructWord> words{structWord("alpha"), structWord("beta"), structWord("gamma")};
    std::vector<NDXItemCond> items{charItem(1, "x"), charItem(2, "y"), charItem(3, "z")};
    std::vector<NDXMixElem> mix;
    // The mix array is word, item, word, so in kind 5 element 2 is the item "y" and elements 1 and
    // 3 are words.
    Elements() {
        mix.resize(3);
        mix[0].kind = NDX_MIX_WORD;
        mix[0].elem.word = words[0];
        mix[1].kind = NDX_MIX_ITEM;
        mix[1].elem.item = items[1];
        mix[2].kind = NDX_MIX_WORD;
        mix[2].elem.word = words[2];
    }

    // orderCond gives a count of 3. All three arrays are filled so that each kind finds its own
    // array.
    NDXSearchCond cond(uint8_t cond_type, const char *order) const {
        NDXSearchCond c = orderCond(cond_type, 3, order);
        c.struct_word = words.data();
        c.item = items.data();
        c.mix_elem = mix.data();
        return c;
    }
};

// One parse case: the condition kind, the order expression and the expected postfix listing, where
// [n] is element n.
struct ListingCase {
    uint8_t cond_type;
    const char *order;
    const char *listing;
};

class OrderListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(OrderListing, ParsesToThePostfixListing) {
    const Elements e;
    EXPECT_EQ(listingOf(e.cond(GetParam().cond_type, GetParam().order)), GetParam().listing) << GetParam().order;
}

// "1 *2 2 *2 3" collapses to one *2 with three operands because both operators share type, mode
// and separator number. In "1*02S3", the separator 02 reads as 2 and S becomes the mode. In "1 *
// !S2", the S after ! goes to the Special_Not. "1 #F 2" keeps # as a binary NOT with mode F.
INSTANTIATE_TEST_SUITE_P(
    Expressions, OrderListing,
    ::testing::Values(ListingCase{3, "1", "[1] + (1)"}, ListingCase{3, "1* 2+3", "[1] [2] * (2) [3] + (2)"},
                      ListingCase{3, "1 + (2 + 3)", "[1] [2] [3] + (3)"},
                      ListingCase{3, " 1\t*\n2 ", "[1] [2] * (2)"}, ListingCase{3, "001 + 03", "[1] [3] + (2)"},
                      ListingCase{3, "!3", "ALL [3] Special_Not (2)"},
                      ListingCase{3, "1 * !S2", "[1] ALL [2] Special_Not (2)S * (2)"},
                      ListingCase{3, "1 *2 2 *2 3", "[1] [2] [3] *2 (3)"}, ListingCase{3, "1*02S3", "[1] [3] *2 (2)S"},
                      ListingCase{3, "1 *S 2 - 3", "[1] [2] * (2)S [3] - (2)"},
                      ListingCase{3, "1 #F 2", "[1] [2] Special_Not (2)F"}, ListingCase{3, "1 *40 2", "[1] [2] *40 (2)"},
                      ListingCase{4, "(1 + 2) * !3", "[1] [2] + (2) ALL [3] Special_Not (2) * (2)"},
                      ListingCase{5, "1 *3 3 - 1", "[1] [3] *3 (2) [1] - (2)"}));

// Element 2 of the mix is an item. Its term is of kind 'E' with item number 2, and its itemNo is
// the 0-based index 1.
TEST(OrderTerms, TakeTheirDataFromTheElements) {
    const Elements e;
    const ParsedCondition pc = parsed(e.cond(NDX_COND_MIX, "1 + 2"));
    const TermInfo &w = pc.postfix[0].term;
    EXPECT_EQ(w.kind, 'W');
    EXPECT_FALSE(w.item);
    EXPECT_EQ(w.origin, TermOrigin::kStructWord);
    EXPECT_EQ(w.wordp, reinterpret_cast<const uint8_t *>(e.mix[0].elem.word.wordp));
    EXPECT_EQ(w.word_len, 5);
    const TermInfo &i = pc.postfix[1].term;
    EXPECT_EQ(i.kind, 'E');
    EXPECT_TRUE(i.item);
    EXPECT_EQ(i.item_number, 2);
    EXPECT_EQ(i.origin, TermOrigin::kItemElement);
    EXPECT_TRUE(pc.parts.words);
    EXPECT_TRUE(pc.parts.items);
    EXPECT_EQ(pc.postfix[1].itemNo, 1);
}

// One failing or passing order expression with its expected return code and errcode.
struct ErrorCase {
    uint8_t cond_type;
    const char *order;
    Outcome outcome;
};

class OrderError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(OrderError, FailsWithItsReturnCodeAndErrcode) {
    const Elements e;
    EXPECT_EQ(parseOutcome(e.cond(GetParam().cond_type, GetParam().order)), GetParam().outcome)
        << GetParam().order;
}

// "1*2+3" fails 104/1130: *2 reads the 2 as a separator, leaving "1 *2 +3", and + may not follow
// an operator. "(S1)" fails on the S because no mode is read after a parenthesis. Kind 4 uses its
// own errcodes (1222, 1220, 1211) and rejects any *n. Kind 5 rejects "(1 *2 3) + 2" with 1221 even
// though the item, element 2, lies outside the *2, yet it accepts "1 *2 3".
INSTANTIATE_TEST_SUITE_P(
    Errors, OrderError,
    ::testing::Values(ErrorCase{3, "1 x 2", {102, 1165}}, ErrorCase{3, "(S1)", {102, 1165}}, ErrorCase{3, "1*2+3", {104, 1130}},
                      ErrorCase{3, "4", {102, 1094}}, ErrorCase{3, "0", {102, 1094}},
                      ErrorCase{3, "99999999999999999999", {102, 1094}}, ErrorCase{5, "4", {102, 1094}},
                      ErrorCase{4, "4", {102, 1222}}, ErrorCase{3, "  ", {102, 1093}},
                      ErrorCase{5, "()", {102, 1093}}, ErrorCase{4, "\t", {102, 1220}},
                      ErrorCase{4, "1 *2 2", {102, 1221}}, ErrorCase{4, "1 *0 2", {102, 1221}},
                      ErrorCase{5, "1 *2 2", {102, 1221}}, ErrorCase{5, "(1 *2 3) + 2", {102, 1221}},
                      ErrorCase{5, "1 *2 3", {}},
                      ErrorCase{3, "1 2", {104, 1130}}, ErrorCase{3, "(1", {103, 1133}}, ErrorCase{3, "1)", {103, 1129}},
                      ErrorCase{3, "", {25, 1087}}, ErrorCase{5, "", {25, 1087}}, ErrorCase{4, "", {25, 1211}}));

// Each case spoils one required field after a valid condition is built. A count of 0 or -1, a null
// array or a null expression all count as missing. Kinds 3 and 5 report 25/1087 and kind 4 reports
// 25/1211.
TEST(OrderElements, CountArrayAndExpressionAreRequired) {
    const Elements e;
    const struct {
        uint8_t cond_type;
        void (*spoil)(NDXSearchCond &);
        Outcome outcome;
    } cases[] = {
        {NDX_COND_STRUCT, [](NDXSearchCond &c) { c.struct_num = 0; }, {25, 1087}},
        {NDX_COND_STRUCT, [](NDXSearchCond &c) { c.struct_word = nullptr; }, {25, 1087}},
        {NDX_COND_STRUCT, [](NDXSearchCond &c) { c.struct_order = nullptr; }, {25, 1087}},
        {NDX_COND_ITEM, [](NDXSearchCond &c) { c.item_num = -1; }, {25, 1211}},
        {NDX_COND_ITEM, [](NDXSearchCond &c) { c.item = nullptr; }, {25, 1211}},
        {NDX_COND_MIX, [](NDXSearchCond &c) { c.mix_order = nullptr; }, {25, 1087}},
        {NDX_COND_MIX, [](NDXSearchCond &c) { c.mix_elem = nullptr; }, {25, 1087}},
    };
    for (const auto &c : cases) {
        NDXSearchCond cond = e.cond(c.cond_type, "1");
        c.spoil(cond);
        EXPECT_EQ(parseOutcome(cond), c.outcome) << int(c.cond_type);
    }
}

}  // namespace
}  // namespace ndx::testing
