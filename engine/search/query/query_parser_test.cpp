// The query language (condition kind 2): structure of the postfix array,
// every option, and every syntax error.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "frame/test_support.h"
#include "frame/trace.h"
#include "search/search_test_util.h"

namespace ndx::testing {
namespace {

// A query and its expected listing: the terms in postfix order, each operator with its arity and
// mode.
struct ListingCase {
    const char *query;
    const char *listing;
};

class QueryListing : public ::testing::TestWithParam<ListingCase> {};

// Parses in the default page and compares the optimized listing; the query is printed on failure
// so the failing entry can be found.
TEST_P(QueryListing, ParsesAndOptimizesToThePostfixListing) {
    EXPECT_EQ(listingOf(queryCond(GetParam().query)), GetParam().listing) << GetParam().query;
}

// Traced through the precedence table, a + b * c emits a, pushes +, emits b, pushes * over +,
// emits c, and at the end pops * and then +. In a + (b + c) * !d the inner + is not flattened into
// the outer one, because * lies between them.
INSTANTIATE_TEST_SUITE_P(
    Structure, QueryListing,
    ::testing::Values(
        // A single operand gets the padding OR; parentheses vanish.
        ListingCase{"a", "a + (1)"}, ListingCase{"(a)", "a + (1)"}, ListingCase{"((a))", "a + (1)"},
        ListingCase{"  a  ", "a + (1)"},
        // Precedence: # before * *n -, before +; left-associative.
        ListingCase{"a * b", "a b * (2)"}, ListingCase{"a + b * c", "a b c * (2) + (2)"},
        ListingCase{"a * b + c", "a b * (2) c + (2)"}, ListingCase{"a - b * c", "a b - (2) c * (2)"},
        ListingCase{"a * b # c", "a b c Special_Not (2) * (2)"},
        ListingCase{"(a + b) * c", "a b + (2) c * (2)"},
        // Flattening of equal operators, never of - and #.
        ListingCase{"a + b + c", "a b c + (3)"}, ListingCase{"a + (b + c)", "a b c + (3)"},
        ListingCase{"(a + b) + (c + d)", "a b c d + (4)"},
        ListingCase{"a * (b * c) + d", "a b c * (3) d + (2)"}, ListingCase{"a *2 b *2 c", "a b c *2 (3)"},
        ListingCase{"a * b *2 c", "a b * (2) c *2 (2)"}, ListingCase{"a *2 b *3 c", "a b *2 (2) c *3 (2)"},
        ListingCase{"a - b - c", "a b - (2) c - (2)"},
        ListingCase{"a # b # c", "a b Special_Not (2) c Special_Not (2)"},
        ListingCase{"a + b +S c", "a b + (2) c + (2)S"}, ListingCase{"a +S b +S c", "a b c + (3)S"},
        // Operator words and their modes.
        ListingCase{"a *S b", "a b * (2)S"}, ListingCase{"a +F b", "a b + (2)F"},
        ListingCase{"a -S b", "a b - (2)S"}, ListingCase{"a #F b", "a b Special_Not (2)F"},
        ListingCase{"a *32 b", "a b *32 (2)"}, ListingCase{"a *032 b", "a b *32 (2)"},
        ListingCase{"a *0 b", "a b *0 (2)"}, ListingCase{"a *5S b", "a b *5 (2)S"},
        // Words that only start like operators.
        ListingCase{"-abc", "-abc + (1)"}, ListingCase{"x - abc", "x abc - (2)"},
        ListingCase{"*33", "*33 + (1)"}, ListingCase{"*0001", "*0001 + (1)"}, ListingCase{"+SF", "+SF + (1)"},
        ListingCase{"#C", "#C + (1)"},
        // Prefix NOT: the whole-document set, then #.
        ListingCase{"!a", "ALL a Special_Not (2)"}, ListingCase{"! a", "ALL a Special_Not (2)"},
        ListingCase{"!S a", "ALL a Special_Not (2)S"}, ListingCase{"!Sa", "ALL Sa Special_Not (2)"},
        ListingCase{"x + !a", "x ALL a Special_Not (2) + (2)"},
        ListingCase{"!(a + b)", "ALL a b + (2) Special_Not (2)"},
        // Empty parentheses contribute nothing; the operator keeps its arity.
        ListingCase{"a * ()", "a * (2)"},
        // '/' is a word character outside the pages with the start option.
        ListingCase{"a/b", "a/b + (1)"},
        // Phrases and result files are terms too.
        ListingCase{"\"a b\" * c", "a b c * (2)"}, ListingCase{"'res' + c", "RES c + (2)"}));

// Outcome pairs a return code with an errcode; a default Outcome means success.
struct ErrorCase {
    const char *query;
    Outcome outcome;
};

class QueryError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(QueryError, FailsWithItsReturnCodeAndErrcode) {
    EXPECT_EQ(parseOutcome(queryCond(GetParam().query)), GetParam().outcome) << GetParam().query;
}

// 25/1064 is an expression with no operand, even inside parentheses. 104/1130 is a token the
// follow table forbids after the one before it: two terms, an operator at either end, a term
// beside a parenthesis. a !b fails the same way as a b, since ! expands to a term. - abc fails
// because - followed by a blank is an operator. 103/1129 is an unmatched closing parenthesis, and
// 103/1133 an opening one still open at the end.
INSTANTIATE_TEST_SUITE_P(
    Parser, QueryError,
    ::testing::Values(ErrorCase{"", {25, 1064}}, ErrorCase{"   ", {25, 1064}}, ErrorCase{"()", {25, 1064}},
                      ErrorCase{"(())", {25, 1064}}, ErrorCase{"a b", {104, 1130}}, ErrorCase{"a !b", {104, 1130}},
                      ErrorCase{"a +", {104, 1130}}, ErrorCase{"+ a", {104, 1130}},
                      ErrorCase{"a + * b", {104, 1130}}, ErrorCase{"a (b)", {104, 1130}},
                      ErrorCase{"(a) b", {104, 1130}}, ErrorCase{"- abc", {104, 1130}}, ErrorCase{"a)", {103, 1129}}, ErrorCase{")(", {103, 1129}},
                      ErrorCase{"(a", {103, 1133}}, ErrorCase{"((a)", {103, 1133}},
                      ErrorCase{"a * () + b", {102, 1126}}));

// 105/1135 is a phrase left open or empty; a doubled mark inside stands for one, so "ab"" stays
// open. 107/1136 is the same for result file names. 102/1139 is an option sign written right after
// an operator.
INSTANTIATE_TEST_SUITE_P(
    Tokens, QueryError,
    ::testing::Values(ErrorCase{"\"abc", {105, 1135}}, ErrorCase{"\"\"", {105, 1135}},
                      ErrorCase{"\"ab\"\"", {105, 1135}}, ErrorCase{"'abc", {107, 1136}},
                      ErrorCase{"''", {107, 1136}}, ErrorCase{"a *%5 b", {102, 1139}},
                      ErrorCase{"!%5 a", {102, 1139}}, ErrorCase{"a +@2 b", {102, 1139}}));

// Each option sign has its own return code: 26 precision, 120 field, 27 range, 106 case, 111 mask,
// 112 weight. Result file names refuse the word options with 107. Within one sign, the errcodes
// separate a value that is too long, a wrong character and a value out of range.
INSTANTIATE_TEST_SUITE_P(
    Options, QueryError,
    ::testing::Values(
        // % precision
        ErrorCase{"a%1234567", {26, 1141}}, ErrorCase{"a%_1234567", {26, 1141}}, ErrorCase{"a%5x", {26, 1142}},
        ErrorCase{"a%stem", {26, 1142}}, ErrorCase{"a%0", {26, 1143}}, ErrorCase{"a%101", {26, 1143}},
        ErrorCase{"a%", {26, 1143}}, ErrorCase{"'f'%50", {107, 1140}},
        // @ field or range
        ErrorCase{"a@F0", {120, 1146}}, ErrorCase{"a@F65536", {120, 1146}}, ErrorCase{"a@Fx", {120, 1146}},
        ErrorCase{"a@F", {120, 1146}}, ErrorCase{"a@", {27, 1146}}, ErrorCase{"a@x", {27, 1146}},
        ErrorCase{"a@33", {27, 1147}}, ErrorCase{"a@2x", {27, 1148}}, ErrorCase{"a@2_123456789012345", {27, 1149}},
        ErrorCase{"a@2_,3", {27, 1150}}, ErrorCase{"a@2_1,,2", {27, 1150}}, ErrorCase{"a@2_1-2-3", {27, 1152}},
        ErrorCase{"a@2_1--3", {27, 1152}}, ErrorCase{"a@2_1x", {27, 1153}}, ErrorCase{"a@2_1-", {27, 1154}},
        ErrorCase{"a@2_1,", {27, 1154}}, ErrorCase{"a@2_", {27, 1154}},
        // # case; an option out of order belongs to the value before it
        ErrorCase{"a#CC", {106, 1156}}, ErrorCase{"a#", {106, 1156}}, ErrorCase{"a#C%50", {106, 1156}},
        ErrorCase{"a#X", {106, 1157}}, ErrorCase{"'f'#C", {107, 1155}},
        // < mask
        ErrorCase{"a<xy", {111, 1159}}, ErrorCase{"a<xy>z", {111, 1159}}, ErrorCase{"a<xyz", {111, 1160}},
        ErrorCase{"a<xx>", {111, 1161}}, ErrorCase{"'f'<xy>", {107, 1158}},
        // $ weight
        ErrorCase{"a$", {112, 1144}}, ErrorCase{"a$1234567", {112, 1144}}, ErrorCase{"a$1x", {112, 1144}},
        ErrorCase{"a$5%50", {112, 1144}}, ErrorCase{"a$32768", {112, 1145}}));

TEST(QueryStartOption, ExistsOnlyWhereTheSlashIsADelimiter) {
    const struct {
        const char *query;
        Outcome outcome;
    } cases[] = {{"a/S", {}},          {"a/SS", {32, 1163}}, {"a/", {32, 1163}},
                 {"a/X", {32, 1164}},  {"'f'/S", {107, 1162}}, {"a%50/S", {}}};
    // In these pages /S sets the start option, while /, /SS or another letter fails with 32. In
    // the default page / is a word character, so a/S is one word of three two-byte characters.
    for (const int codepage : {3, 13, 34}) {
        for (const auto &c : cases) {
            const std::string query = inPage(codepage, c.query);
            EXPECT_EQ(parseOutcome(queryCond(query.c_str(), NDX_COND_QUERY, codepage)), c.outcome)
                << c.query << " in page " << codepage;
        }
        const std::string query = inPage(codepage, "a/S");
        EXPECT_EQ(firstTerm(parsed(queryCond(query.c_str(), NDX_COND_QUERY, codepage))).start_option, 'S');
    }
    EXPECT_EQ(firstTerm(parsed(queryCond("a/S"))).word_len, 6);  // one word "a/S" in page 6
}

// One word carries every option in order: precision with underscore, field, case, mask and weight.
// Stemming stays 0, because only %STEM sets it.
TEST(QueryOptions, SetTheTermsWordInformation) {
    ParsedCondition pc = parsed(queryCond("ab%_50@F3#C<xy>$300"));
    const TermInfo &t = firstTerm(pc);
    EXPECT_EQ(termText(pc, t), "ab");
    EXPECT_EQ(t.kind, 'W');
    EXPECT_EQ(t.precision, 50);
    EXPECT_EQ(t.flags & kTermFlagPrecisionUnderscore, kTermFlagPrecisionUnderscore);
    EXPECT_EQ(t.fld_number, 3);
    EXPECT_EQ(t.rangenum, 0);
    EXPECT_EQ(t.casesens, 'C');
    EXPECT_EQ(t.mask[0], 'x');
    EXPECT_EQ(t.mask[1], 'y');
    EXPECT_EQ(t.weight, 300);
    EXPECT_EQ(t.stemming, 0);
}

// fld_number holds 16 bits, so 65535 reads back negative unless cast to uint16_t. Eighteen digits
// with leading zeros are still accepted.
TEST(QueryOptions, FieldNumbersUpTo65535) {
    EXPECT_EQ(static_cast<uint16_t>(firstTerm(parsed(queryCond("a@F65535"))).fld_number), 65535);
    EXPECT_EQ(firstTerm(parsed(queryCond("a@F000000000000001"))).fld_number, 1);
}

// Without options a word gets the mask characters * and ? from the query, not TermInfo's zero
// defaults. It also gets precision 100 and no start option.
TEST(QueryOptions, DefaultsOfAPlainWord) {
    const TermInfo t = firstTerm(parsed(queryCond("ab")));
    EXPECT_EQ(t.precision, 100);
    EXPECT_EQ(t.casesens, 'N');
    EXPECT_EQ(t.mask[0], '*');
    EXPECT_EQ(t.mask[1], '?');
    EXPECT_EQ(t.flags, 0);
    EXPECT_EQ(t.rangenum, 0);
    EXPECT_EQ(t.weight, 0);
    EXPECT_EQ(t.start_option, 0);
}

// %STEM turns stemming on and leaves precision at 100.
TEST(QueryOptions, StemSetsStemmingAndExactMatching) {
    const TermInfo t = firstTerm(parsed(queryCond("a%STEM")));
    EXPECT_EQ(t.stemming, 1);
    EXPECT_EQ(t.precision, 100);
}

// @2_1-3,5 lists two unit ranges of separator 2, 1..3 and 5..5, and leaves the field at 0. @7
// without a list gives rangenum -1 and no array. A unit number beyond 31 bits is clamped to
// 2147483647.
TEST(QueryOptions, UnitRangesOfASeparator) {
    ParsedCondition pc = parsed(queryCond("a@2_1-3,5"));
    const TermInfo &t = firstTerm(pc);
    EXPECT_EQ(t.range_dlmno, 2);
    ASSERT_EQ(t.rangenum, 2);
    EXPECT_EQ(t.range[0].start, 1);
    EXPECT_EQ(t.range[0].end, 3);
    EXPECT_EQ(t.range[1].start, 5);
    EXPECT_EQ(t.range[1].end, 5);
    EXPECT_EQ(t.fld_number, 0);

    const TermInfo whole = firstTerm(parsed(queryCond("a@7")));
    EXPECT_EQ(whole.rangenum, -1);
    EXPECT_EQ(whole.range_dlmno, 7);
    EXPECT_EQ(whole.range, nullptr);

    const ParsedCondition big_pc = parsed(queryCond("a@0_99999999999999"));
    const TermInfo &big = firstTerm(big_pc);
    ASSERT_EQ(big.rangenum, 1);
    EXPECT_EQ(big.range[0].end, 2147483647);  // beyond any unit number
}

// Phrases and result files take word options after their closing mark; a result file keeps its
// separator number and weight.
TEST(QueryOptions, PhrasesAndResultFilesTakeOptions) {
    ParsedCondition phrase = parsed(queryCond("\"a b\"%50$2"));
    EXPECT_EQ(termText(phrase, firstTerm(phrase)), "a b");
    EXPECT_EQ(firstTerm(phrase).precision, 50);
    EXPECT_EQ(firstTerm(phrase).weight, 2);

    ParsedCondition backref = parsed(queryCond("'R1'@3$9"));
    const TermInfo &b = firstTerm(backref);
    EXPECT_EQ(b.kind, 'B');
    EXPECT_EQ(termText(backref, b), "R1");
    EXPECT_EQ(b.wordp[b.word_len], 0);  // usable as a C string
    EXPECT_EQ(b.range_dlmno, 3);
    EXPECT_EQ(b.weight, 9);
}

TEST(QueryPhrase, DoubledQuotationMarksStandForOne) {
    // "say ""hi""" is the phrase: say, blank, mark, hi, mark.
    ParsedCondition pc = parsed(queryCond("\"say \"\"hi\"\"\""));
    EXPECT_EQ(termText(pc, firstTerm(pc)), "say \"hi\"");
    // Two doubled marks inside a phrase give a one-character term, a single quotation mark.
    ParsedCondition only_mark = parsed(queryCond("\"\"\"\" * x"));
    EXPECT_EQ(listing(only_mark), "\" x * (2)");
}

// 223 name characters pass and 224 fail with 107/1138, the limit being checked on the converted
// name.
TEST(QueryBackref, NameLengthAfterConversion) {
    const std::string ok = "'" + std::string(223, 'F') + "'";
    const std::string too_long = "'" + std::string(224, 'F') + "'";
    EXPECT_EQ(parseOutcome(queryCond(ok.c_str())), Outcome{});
    EXPECT_EQ(parseOutcome(queryCond(too_long.c_str())), (Outcome{107, 1138}));
}

// A query of only controls and blanks normalizes to nothing and fails like the empty query.
TEST(QueryNormalization, AQueryOfOnlyControlsAndBlanksIsEmpty) {
    EXPECT_EQ(parseOutcome(queryCond("\t \r\n ")), (Outcome{25, 1064}));
    // Control bytes inside become blanks and separate words.
    EXPECT_EQ(listingOf(queryCond("a\t*\tb")), "a b * (2)");
}

// Even with a prefix !, whose whole-document term is not a word, a query needs only the full-text
// part.
TEST(QueryParts, QueryUsesTheTextPart) {
    const ParsedCondition pc = parsed(queryCond("a + !b"));
    EXPECT_TRUE(pc.parts.words);
    EXPECT_FALSE(pc.parts.items);
}

// Turns the trace on for its lifetime by entering a scratch directory, writing the switch file and
// rereading the switch. The destructor removes the file and rereads again, so later tests run with
// the trace off.
class TraceFile {
public:
    TraceFile() : dir_(/*enter=*/true) {
        std::ofstream(dir_.file(trace::kSwitchFile)).put('\n');
        trace::refreshSwitch();
    }
    ~TraceFile() {
        std::filesystem::remove(dir_.file(trace::kSwitchFile));
        trace::refreshSwitch();
    }

private:
    ScratchDir dir_;
};

// The optimized listing names each term's fields, including the word pointer and the
// whole-document flag, and lists !d as ALL d Special_Not (2).
TEST(QueryTrace, ListsTheOptimizedQuery) {
    TraceFile on;
    ::testing::internal::CaptureStderr();
    parsed(queryCond("a + (b + c) * !d"));
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("=== << Optimized query >> ==="), std::string::npos) << out;
    EXPECT_NE(out.find("postfix[px].winfoX.wi.wordp"), std::string::npos);
    EXPECT_NE(out.find("postfix[px].whole_doc"), std::string::npos);
    EXPECT_NE(out.find("Special_Not (2)"), std::string::npos);
    EXPECT_NE(out.find("+ (2)"), std::string::npos);
}

// Each refused option writes its own error heading and a startp line.
TEST(QueryTrace, AFailingOptionWritesItsLine) {
    TraceFile on;
    const struct {
        const char *query;
        const char *line;
    } cases[] = {{"a%0", "Precision error!"}, {"a$x", "Weight error!"},  {"a#x", "Casesens error!"},
                 {"a<xx>", "Mask char error!"}};
    for (const auto &c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_NE(parseOutcome(queryCond(c.query)), Outcome{});
        const std::string out = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(std::string("=== ") + c.line + " ==="), std::string::npos) << c.query << out;
        EXPECT_NE(out.find(" startp ("), std::string::npos) << c.query;
    }
    ::testing::internal::CaptureStderr();
    parseOutcome(queryCond("a/X", NDX_COND_QUERY, 3));  // page 3 is ASCII-based
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Start option error!"), std::string::npos);
}

// Without the switch file, neither a successful nor a failing parse writes anything to stderr.
TEST(QueryTrace, NothingIsWrittenWhileTheTraceIsOff) {
    ::testing::internal::CaptureStderr();
    parsed(queryCond("a + b"));
    parseOutcome(queryCond("a%0"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace ndx::testing
