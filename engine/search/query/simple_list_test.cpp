// The simple word list (condition kind 1).
#include <gtest/gtest.h>

#include "search/search_test_util.h"

namespace ndx::testing {
namespace {

// Each operator code maps to its listing symbol, and X and 0 both fall back to OR. The extra
// blanks in the query produce no empty words, and the third argument shows as the separator of *2.
TEST(SimpleList, OneOperatorJoinsAllWords) {
    const struct {
        char op;
        const char *listing;
    } cases[] = {{'A', "a b c * (3)"}, {'O', "a b c + (3)"}, {'N', "a b c - (3)"}, {'D', "a b c *2 (3)"},
                 {'X', "a b c + (3)"}, {0, "a b c + (3)"}};
    for (const auto &c : cases) EXPECT_EQ(listingOf(simpleCond(" a  b c ", c.op, 2)), c.listing) << c.op;
}

// parseSimpleList reads only op from the record, yet fields such as discon_count still reach the
// output.
TEST(SimpleList, TheOperatorCarriesTheCallersOperatorRecord) {
    NDXSearchCond cond = simpleCond("a b", 'D', 5);
    cond.simple_option.Operator.discon_count = 77;
    const ParsedCondition pc = parsed(cond);
    ASSERT_EQ(pc.postfix.size(), 3u);
    EXPECT_EQ(pc.postfix[2].op.op, 'D');
    EXPECT_EQ(pc.postfix[2].op.op_dlmno, 5);
    EXPECT_EQ(pc.postfix[2].op.discon_count, 77);
    EXPECT_EQ(pc.postfix[2].arity, 2);
}

// A single word still gets an operator, of arity 1.
TEST(SimpleList, ASingleWordKeepsItsOperator) {
    EXPECT_EQ(listingOf(simpleCond("a")), "a * (1)");
}

// The doubled marks inside the phrase collapse to one each, giving a "b". The parentheses, the
// dash and %50 stay inside plain words.
TEST(SimpleList, PhrasesButNoOperatorsOrOptions) {
    const ParsedCondition pc = parsed(simpleCond("\"a \"\"b\"\"\" (c) -d e%50"));
    EXPECT_EQ(listing(pc), "a \"b\" (c) -d e%50 * (4)");
}

// The range pointer itself is compared, so every word shares the caller's array.
TEST(SimpleList, EveryWordTakesTheSimpleOptions) {
    const NDXRange ranges[] = {{1, 2}};
    NDXSearchCond cond = simpleCond("a b");
    NDXSimpleOption &o = cond.simple_option;
    o.casesens = 'C';
    o.precision = 70;
    o.rangenum = 1;
    o.range = ranges;
    o.range_dlmno = 4;
    o.start_option = 'S';
    o.stemming = 1;
    o.mask[0] = '%';
    o.mask[1] = '_';
    o.fld_number = 0;
    o.mask_priority = 1;
    const ParsedCondition pc = parsed(cond);
    for (const std::size_t i : {0u, 1u}) {
        const TermInfo &t = pc.postfix[i].term;
        EXPECT_EQ(t.kind, 'W');
        EXPECT_EQ(t.casesens, 'C');
        EXPECT_EQ(t.precision, 70);
        EXPECT_EQ(t.rangenum, 1);
        EXPECT_EQ(t.range, ranges);
        EXPECT_EQ(t.range_dlmno, 4);
        EXPECT_EQ(t.start_option, 'S');
        EXPECT_EQ(t.stemming, 1);
        EXPECT_EQ(t.mask[0], '%');
        EXPECT_EQ(t.mask[1], '_');
        EXPECT_EQ(t.mask_priority, 1);
    }
}

// The cases follow the order of the checks: missing query, bad case letter, equal masks, nothing
// left after normalizing (blanks and a tab), unclosed phrase and empty phrase.
TEST(SimpleList, Errors) {
    const struct {
        NDXSearchCond cond;
        Outcome outcome;
    } cases[] = {
        {simpleCond(nullptr), {25, 1069}},
        {simpleCond(""), {25, 1069}},
        {[] {
             NDXSearchCond c = simpleCond("a");
             c.simple_option.casesens = 'x';
             return c;
         }(),
         {106, 1073}},
        {[] {
             NDXSearchCond c = simpleCond("a");
             c.simple_option.mask[0] = c.simple_option.mask[1] = '*';
             return c;
         }(),
         {111, 1074}},
        {simpleCond("  \t "), {25, 1076}},
        {simpleCond("a \"b c"), {105, 1077}},
        {simpleCond("a \"\" c"), {105, 1078}},
    };
    for (const auto &c : cases) {
        // A null query prints as (null) in the failure message.
        EXPECT_EQ(parseOutcome(c.cond), c.outcome) << (c.cond.simple_query ? c.cond.simple_query : "(null)");
    }
}

}  // namespace
}  // namespace ndx::testing
