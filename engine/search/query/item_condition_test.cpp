// Item conditions in back quotes (condition kind 6).
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "search/search_test_util.h"

namespace ndx::testing {
namespace {

// Every case in this file goes through this helper, which asks for condition kind 6. The same text
// under the plain query kind keeps the back quotes as word characters, as the ItemKind2 test
// shows.
NDXSearchCond itemQuery(const char *query) { return queryCond(query, NDX_COND_QUERY_ITEM); }

// One parse case: the query text and the postfix listing it must produce. In the listing, operands
// come first, then each operator with its arity in parentheses.
struct ListingCase {
    const char *query;
    const char *listing;
};

class ItemListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ItemListing, ParsesToThePostfixListing) {
    EXPECT_EQ(listingOf(itemQuery(GetParam().query)), GetParam().listing) << GetParam().query;
}

// A lone condition lists as "T1=abc + (1)" because parseTokens pads a single term with a
// one-operand OR. "a + `T1=b` * `N3=[1,2]`" gives "a T1=b N3 * (2) + (2)": * binds tighter than +,
// and a numeric term lists only as N and its item number. Parentheses leave nothing in the
// listing. A back quote inside a phrase, as in "x`y" or "`T1=\"`\"`", neither opens nor closes a
// condition.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ItemListing,
    ::testing::Values(ListingCase{"`T1=abc`", "T1=abc + (1)"}, ListingCase{"  `T1=abc`  ", "T1=abc + (1)"},
                      ListingCase{"` T1=abc `", "T1=abc + (1)"}, ListingCase{"`T254=x`", "T254=x + (1)"},
                      ListingCase{"`N2=5` * a", "N2 a * (2)"}, ListingCase{"a + `T1=b` * `N3=[1,2]`", "a T1=b N3 * (2) + (2)"},
                      ListingCase{"!`T1=a`", "ALL T1=a Special_Not (2)"},
                      ListingCase{"(`T1=a` + `T1=b`)", "T1=a T1=b + (2)"},
                      ListingCase{"`T1=\"a b\"`", "T1=a b + (1)"}, ListingCase{"`T1=a(b)`", "T1=a(b) + (1)"},
                      ListingCase{"\"x`y\" * `T1=c`", "x`y T1=c * (2)"}, ListingCase{"`T1=\"`\"`", "T1=` + (1)"}));

// Under the plain query kind the whole `T1=a` stays one word, back quotes included.
TEST(ItemKind2, BackQuotesAreWordCharactersOutsideKind6) {
    EXPECT_EQ(listingOf(queryCond("`T1=a`")), "`T1=a` + (1)");
}

// The expected outcome is the pair of return code and errcode; an empty Outcome{} means the parse
// must succeed.
struct ErrorCase {
    const char *query;
    Outcome outcome;
};

class ItemError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ItemError, FailsWithItsReturnCodeAndErrcode) {
    EXPECT_EQ(parseOutcome(itemQuery(GetParam().query)), GetParam().outcome) << GetParam().query;
}

// An empty query fails 25/1719. Two conditions side by side fail 104/1130, like any two adjacent
// terms. Item numbers outside 1-254 for T fail 114/5200, and 0 or 32768 for N fail 114/5201. A
// suffix such as %50 or #C written directly after the closing back quote fails 102/1139; the same
// %50 after a blank fails 104/1130 instead.
INSTANTIATE_TEST_SUITE_P(
    Text, ItemError,
    ::testing::Values(ErrorCase{"", {25, 1719}}, ErrorCase{"`T1=\"abc`", {105, 1722}},
                      ErrorCase{"`T1=abc", {102, 1723}}, ErrorCase{"``", {102, 1723}}, ErrorCase{"` `", {102, 1747}},
                      ErrorCase{"`X1=a`", {102, 1724}}, ErrorCase{"`t1=a`", {102, 1724}},
                      ErrorCase{"`T=a`", {102, 1725}}, ErrorCase{"`T1`", {102, 1726}}, ErrorCase{"`T1a`", {102, 1727}},
                      ErrorCase{"`T1234567890123456=a`", {102, 1727}}, ErrorCase{"`T0=a`", {114, 5200}},
                      ErrorCase{"`T255=a`", {114, 5200}}, ErrorCase{"`N0=1`", {114, 5201}},
                      ErrorCase{"`N32768=1`", {114, 5201}}, ErrorCase{"`T1=a` `T1=b`", {104, 1130}},
                      ErrorCase{"`T1=a`%50", {102, 1139}}, ErrorCase{"`N1=2`#C", {102, 1139}},
                      ErrorCase{"`T1=a` %50", {104, 1130}}));

// Each case breaks one part of a character value. An empty value, or one that is only a #C suffix,
// fails 1728. An empty phrase fails 1729. A stray $ or blank inside the bare value fails 5202.
// Suffix errors carry their own return codes: 106 for # and 111 for <xy>. A mask followed by #C
// also fails, so the case suffix must come first.
INSTANTIATE_TEST_SUITE_P(
    CharacterValue, ItemError,
    ::testing::Values(ErrorCase{"`T1=`", {102, 1728}}, ErrorCase{"`T1=#C`", {102, 1728}},
                      ErrorCase{"`T1=\"\"`", {105, 1729}}, ErrorCase{"`T1=abc$5`", {102, 5202}},
                      ErrorCase{"`T1=abc def`", {102, 5202}}, ErrorCase{"`T1=abc#CC`", {106, 1742}},
                      ErrorCase{"`T1=abc#`", {106, 1742}}, ErrorCase{"`T1=abc#X`", {106, 1743}},
                      ErrorCase{"`T1=abc<xy`", {111, 1744}}, ErrorCase{"`T1=abc<xyz`", {111, 1745}},
                      ErrorCase{"`T1=abc<xx>`", {111, 1746}}, ErrorCase{"`T1=abc<xy>#C`", {111, 1744}}));

// The numeric value is checked piece by piece, with one errcode per position. For example, 32
// digits exceed the 31-digit limit and fail 1732, and a bracket after the closing one fails 1741.
// A trailing blank inside the back quotes still passes.
INSTANTIATE_TEST_SUITE_P(
    NumericValue, ItemError,
    ::testing::Values(ErrorCase{"`N1=`", {102, 1731}}, ErrorCase{"`N1=5x`", {102, 1732}},
                      ErrorCase{"`N1=-5`", {102, 1732}}, ErrorCase{"`N1=12345678901234567890123456789012`", {102, 1732}},
                      ErrorCase{"`N1=[`", {102, 1733}}, ErrorCase{"`N1=[x,5]`", {102, 1734}},
                      ErrorCase{"`N1=[,5]`", {102, 1734}}, ErrorCase{"`N1=[5`", {102, 1735}},
                      ErrorCase{"`N1=[5;6]`", {102, 1736}}, ErrorCase{"`N1=[*5,6]`", {102, 1736}},
                      ErrorCase{"`N1=[5,`", {102, 1737}}, ErrorCase{"`N1=[5,x]`", {102, 1738}},
                      ErrorCase{"`N1=[5,]`", {102, 1738}}, ErrorCase{"`N1=[5,6`", {102, 1739}},
                      ErrorCase{"`N1=[5,6}`", {102, 1740}}, ErrorCase{"`N1=[5,6]]`", {102, 1741}},
                      ErrorCase{"`N1=[5,6] `", {}}));

// Boundary of the 128-byte limit: 64 characters pass and 65 fail with 102/1730, so each of these
// characters counts two bytes once normalized.
TEST(ItemCharacterValue, LengthIsCountedInNormalizedBytes) {
    const std::string ok = "`T1=" + std::string(64, 'a') + "`";        // 128 bytes
    const std::string too_long = "`T1=" + std::string(65, 'a') + "`";  // 130 bytes
    EXPECT_EQ(parseOutcome(itemQuery(ok.c_str())), Outcome{});
    EXPECT_EQ(parseOutcome(itemQuery(too_long.c_str())), (Outcome{102, 1730}));
}

// A doubled quote inside a phrase stands for one quote, so "a ""b""" reads as a "b". A character
// item term is of kind 'E'. #C sets casesens to 'C', and without it casesens is 'N'. <xy> fills
// the first two mask bytes.
TEST(ItemCharacterValue, PhraseCaseAndMask) {
    const ParsedCondition pc = parsed(itemQuery("`T3=\"a \"\"b\"\"\"#C<xy>`"));
    const TermInfo &t = firstTerm(pc);
    EXPECT_EQ(t.kind, 'E');
    EXPECT_TRUE(t.item);
    EXPECT_EQ(t.item_number, 3);
    EXPECT_EQ(termText(pc, t), "a \"b\"");
    EXPECT_EQ(t.casesens, 'C');
    EXPECT_EQ(t.mask[0], 'x');
    EXPECT_EQ(t.mask[1], 'y');
    EXPECT_EQ(t.precision, 100);

    const ParsedCondition plain = parsed(itemQuery("`T3=abc`"));
    EXPECT_EQ(firstTerm(plain).casesens, 'N');
}

// Numeric item terms are of kind 'F'. A single value becomes a closed interval [v,v]. Either
// bracket sets its bound to 'I' (inclusive) or 'X' (exclusive). A * bound becomes -DBL_MAX or
// DBL_MAX and is always exclusive. Leading zeros are ignored, and 31 digits reach 1e30.
TEST(ItemNumericValue, SingleNumbersAndIntervals) {
    const struct {
        const char *query;
        double min;
        char min_equal;
        double max;
        char max_equal;
    } cases[] = {
        {"`N7=42`", 42, 'I', 42, 'I'},
        {"`N1=[10,20]`", 10, 'I', 20, 'I'},
        {"`N1=(10,20)`", 10, 'X', 20, 'X'},
        {"`N1=[10,*)`", 10, 'I', DBL_MAX, 'X'},
        {"`N1=(*,5]`", -DBL_MAX, 'X', 5, 'I'},
        {"`N1=[0001,1000000000000000000000000000000]`", 1, 'I', 1e30, 'I'},
    };
    for (const auto &c : cases) {
        const ParsedCondition pc = parsed(itemQuery(c.query));
        const TermInfo &t = firstTerm(pc);
        EXPECT_EQ(t.kind, 'F') << c.query;
        EXPECT_TRUE(t.item);
        EXPECT_DOUBLE_EQ(t.num_min_value, c.min) << c.query;
        EXPECT_EQ(t.num_min_equal, c.min_equal) << c.query;
        EXPECT_DOUBLE_EQ(t.num_max_value, c.max) << c.query;
        EXPECT_EQ(t.num_max_equal, c.max_equal) << c.query;
    }
}

// The parsed condition reports whether word and item index parts are needed. "!`T1=a`" needs no
// words, even though a whole-document term is added.
TEST(ItemParts, TheConditionTellsWhichIndexPartsItNeeds) {
    const struct {
        const char *query;
        bool words;
        bool items;
    } cases[] = {{"`T1=a`", false, true}, {"a", true, false}, {"a * `N1=3`", true, true}, {"!`T1=a`", false, true}};
    for (const auto &c : cases) {
        const ParsedCondition pc = parsed(itemQuery(c.query));
        EXPECT_EQ(pc.parts.words, c.words) << c.query;
        EXPECT_EQ(pc.parts.items, c.items) << c.query;
    }
}

}  // namespace
}  // namespace ndx::testing
