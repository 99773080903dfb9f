// NDXconvertSearchCond, NDXconvertSearchCond_Mix and _Release.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frame/test_support.h"
#include "frame/trace.h"
#include "search/search_test_util.h"

namespace ndx::testing {
namespace {

// Reads exactly word_len bytes, so the result does not depend on what follows the text in the
// handle's buffer.
std::string wordText(const NDXStructWord &w) { return std::string(w.wordp, static_cast<std::size_t>(w.word_len)); }

// One conversion with a fresh handle, released at the end of the test.
class Conversion {
public:
    // Release does nothing on a null handle, so a case that never got a handle still ends cleanly.
    ~Conversion() { NDXconvertSearchCond_Release(&handle_); }

    // Fills the output with a non-zero byte first, so `outIsZero` passes only if the call cleared
    // the whole record. The status is filled the same way, so unset codes show up. `Outcome{}` is
    // what every successful call in these tests returns.
    Outcome run(const NDXSearchCond &cond, bool mix = false) {
        std::memset(&out_, 0xA5, sizeof out_);  // the call must clear it
        NDXStatus st;
        std::memset(&st, 0xEE, sizeof st);
        (mix ? NDXconvertSearchCond_Mix : NDXconvertSearchCond)(&handle_, cond, &out_, &st);
        return {st.retcode, st.errcode};
    }

    const NDXSearchCond &out() const { return out_; }
    NDXCondHandle *handle() const { return handle_; }
    // Compares byte for byte with a value-initialized record; after the fill in `run`, any member
    // the call did not clear makes this false.
    bool outIsZero() const {
        const NDXSearchCond zero{};
        return std::memcmp(&out_, &zero, sizeof zero) == 0;
    }
    // The expression is read from `mix_order` or `struct_order` according to the output's type.
    // "(null)" stands in for a null pointer so a failed expectation prints instead of crashing.
    std::string order() const {
        const char *order = out_.cond_type == NDX_COND_MIX ? out_.mix_order : out_.struct_order;
        return order != nullptr ? order : "(null)";
    }

private:
    // Starts null, so the first `run` makes the call create a handle.
    NDXCondHandle *handle_ = nullptr;
    NDXSearchCond out_;
};

// A query text and the order expression its conversion must produce.
struct OrderCase {
    const char *query;
    const char *order;
};

class QueryToStruct : public ::testing::TestWithParam<OrderCase> {};

// Words are numbered from 1 in the order they appear in the query, and each number or operator is
// followed by one space.
TEST_P(QueryToStruct, WritesTheOptimizedQueryInInfixForm) {
    Conversion c;
    ASSERT_EQ(c.run(queryCond(GetParam().query)), Outcome{}) << GetParam().query;
    EXPECT_EQ(c.order(), GetParam().order) << GetParam().query;
    EXPECT_EQ(c.out().cond_type, NDX_COND_STRUCT);
}

// Runs of one operator are flattened ("a * (b * c) + d" gives "( 1 * 2 * 3 ) + 4 "). A chain of
// "-" is written with explicit grouping ("( 1 - 2 ) - 3 "). A "!" before a group stays before its
// brackets.
INSTANTIATE_TEST_SUITE_P(
    Queries, QueryToStruct,
    ::testing::Values(OrderCase{"a", "1 "}, OrderCase{"!a", "! 1 "}, OrderCase{"!S a", "!S 1 "},
                      OrderCase{"a * b", "1 * 2 "}, OrderCase{"a *S b", "1 *S 2 "},
                      OrderCase{"a * (b * c) + d", "( 1 * 2 * 3 ) + 4 "}, OrderCase{"a *2 b *2 c", "1 *2 2 *2 3 "},
                      OrderCase{"a - b - c", "( 1 - 2 ) - 3 "}, OrderCase{"a + !(b * c)", "1 + ! ( 2 * 3 ) "},
                      OrderCase{"(a + b) *7F !c", "( 1 + 2 ) *7F ! 3 "}));

// "@2_1-3,5" sets separator 2 and the ranges 1-3 and 5-5, where a single unit becomes start = end.
// "#C" sets case, '…' makes type 'B' and "$4" its weight, and "%60" sets precision. The third word
// gets masks '*' and '?' without naming any.
TEST(QueryToStruct, WordsComeBackInCodePageBytesWithTheirOptions) {
    Conversion c;
    ASSERT_EQ(c.run(queryCond("abc@2_1-3,5#C + 'res'$4 * \"x y\"%60")), Outcome{});
    const NDXSearchCond &out = c.out();
    ASSERT_EQ(out.struct_num, 3);
    const NDXStructWord *w = out.struct_word;
    EXPECT_EQ(w[0].type, 'W');
    EXPECT_EQ(wordText(w[0]), "ABC");  // letters come back in their base form
    EXPECT_EQ(w[0].casesens, 'C');
    EXPECT_EQ(w[0].range_dlmno, 2);
    ASSERT_EQ(w[0].rangenum, 2);
    EXPECT_EQ(w[0].range[0].start, 1);
    EXPECT_EQ(w[0].range[0].end, 3);
    EXPECT_EQ(w[0].range[1].start, 5);
    EXPECT_EQ(w[0].range[1].end, 5);
    EXPECT_EQ(w[1].type, 'B');
    EXPECT_EQ(wordText(w[1]), "RES");
    EXPECT_EQ(w[1].weight, 4);
    EXPECT_EQ(wordText(w[2]), "X Y");
    EXPECT_EQ(w[2].precision, 60);
    EXPECT_EQ(w[2].mask[0], '*');
    EXPECT_EQ(w[2].mask[1], '?');
    // Everything lives in the handle's buffer.
    const auto *begin = static_cast<const char *>(c.handle()->buffer);
    const char *end = begin + c.handle()->size;
    for (const void *p : {static_cast<const void *>(w), static_cast<const void *>(w[0].range),
                          static_cast<const void *>(w[0].wordp), static_cast<const void *>(w[1].wordp),
                          static_cast<const void *>(out.struct_order)}) {
        EXPECT_TRUE(p >= begin && p < end);
    }
    EXPECT_EQ(c.order(), "1 + ( 2 * 3 ) ");
}

// The callback is set because a skip record without one is refused during validation. The third
// argument of `queryCond` is the code page, 7 here.
TEST(QueryToStruct, CopiesTheConditionsFrame) {
    NDXResult scope{};
    scope.res_type = NDX_RESULT_HANDLE;
    NDXSkipInfo skip{};
    skip.callback = [](NDXSkipDoc *, void *) -> int32_t { return 0; };
    NDXSearchCond cond = queryCond("a + b", NDX_COND_QUERY, 7);
    cond.scope = &scope;
    cond.skip_info = &skip;
    cond.discon_count = -40;
    cond.mask_limit = 5000;
    Conversion c;
    ASSERT_EQ(c.run(cond), Outcome{});
    NDXSearchCond expected{};
    expected.scope = &scope;
    expected.skip_info = &skip;
    expected.discon_count = -40;
    expected.mask_limit = 5000;
    expected.codepage = 7;
    expected.cond_type = NDX_COND_STRUCT;
    expected.struct_num = 2;
    expected.struct_word = c.out().struct_word;
    expected.struct_order = c.out().struct_order;
    // Comparing the whole record also proves that the query pointer and every other member not
    // listed are left zero.
    EXPECT_EQ(std::memcmp(&c.out(), &expected, sizeof expected), 0);
}

// The converted condition must list the same expression as the query, with each word replaced by
// its number in brackets in order of appearance, and it must pass the same validation a search
// applies.
TEST(QueryToStruct, TheConvertedConditionSearchesTheSameExpression) {
    const char *queries[] = {"a * (b + c) - !d", "(a *3 b) + c * !d", "!(a + b) * c"};
    for (const char *q : queries) {
        Conversion c;
        ASSERT_EQ(c.run(queryCond(q)), Outcome{}) << q;
        std::string expected = listingOf(queryCond(q));
        int n = 0;
        std::string renumbered;
        // Splits the listing at single spaces; the last token runs to the end of the string.
        for (std::size_t pos = 0; pos < expected.size();) {
            std::size_t end = expected.find(' ', pos);
            if (end == std::string::npos) end = expected.size();
            const std::string token = expected.substr(pos, end - pos);
            // Only single lowercase letters are words here, since the queries use a to d; operator
            // and bracket tokens are kept as they are.
            const bool is_word = token.size() == 1 && std::islower(static_cast<unsigned char>(token[0]));
            renumbered += (renumbered.empty() ? "" : " ") + (is_word ? "[" + std::to_string(++n) + "]" : token);
            pos = end + 1;
        }
        EXPECT_EQ(listingOf(c.out()), renumbered) << q;
        EXPECT_NO_THROW(validateSearchCondition(c.out())) << q;
    }
}

// Each case joins three words with one operator. The expected strings have two spaces after each
// word number, and 'D' with separator 2 is written "*2". The quoted "b c" stays one word, and the
// list's precision reaches every word.
TEST(SimpleToStruct, JoinsTheWordNumbersWithTheOperator) {
    const struct {
        char op;
        int16_t op_dlmno;
        const char *order;
    } cases[] = {{'A', 0, "1  * 2  * 3 "}, {'O', 0, "1  + 2  + 3 "}, {'N', 0, "1  - 2  - 3 "},
                 {'D', 2, "1  *2 2  *2 3 "}};
    for (const auto &k : cases) {
        NDXSearchCond cond = simpleCond("a \"b c\" d", k.op, k.op_dlmno);
        cond.simple_option.precision = 90;
        Conversion c;
        ASSERT_EQ(c.run(cond), Outcome{}) << k.op;
        EXPECT_EQ(c.order(), k.order);
        ASSERT_EQ(c.out().struct_num, 3);
        EXPECT_EQ(wordText(c.out().struct_word[1]), "B C");
        EXPECT_EQ(c.out().struct_word[2].precision, 90);
    }
}

// A structured input is returned as it came: the output equals the input byte for byte, so its
// pointers still point into the caller's arrays. A handle is created, but its buffer stays null.
TEST(StructToStruct, IsCopiedUnchanged) {
    const NDXRange range{1, 1};
    NDXStructWord words[2]{};
    for (NDXStructWord &w : words) {
        w.type = 'W';
        w.wordp = "w";
        w.word_len = 1;
        w.precision = 100;
        w.range = &range;
    }
    NDXSearchCond cond = orderCond(NDX_COND_STRUCT, 2, "1 + 2");
    cond.struct_word = words;
    cond.discon_count = 3;
    Conversion c;
    ASSERT_EQ(c.run(cond), Outcome{});
    EXPECT_EQ(std::memcmp(&c.out(), &cond, sizeof cond), 0);
    ASSERT_NE(c.handle(), nullptr);
    EXPECT_EQ(c.handle()->buffer, nullptr);
}

// Every refusal clears the output and still leaves a handle to release. The same refusal gets a
// different errcode from each entry point, as with the code page (1620 and 1673).
TEST(ConvertErrors, LeaveTheOutputZeroAndTheHandleToRelease) {
    NDXItemCond item{};
    NDXSearchCond item_cond = orderCond(NDX_COND_ITEM, 1, "1");
    item_cond.item = &item;
    NDXSearchCond no_codepage = queryCond("a");
    no_codepage.codepage = 0;
    NDXSearchCond reserved = queryCond("a");
    reserved.reserved3[0] = 1;
    const struct {
        const char *what;
        NDXSearchCond cond;
        bool mix;
        Outcome outcome;
    } cases[] = {
        {"item condition", item_cond, false, {2, 1621}},
        {"query with items", queryCond("a", NDX_COND_QUERY_ITEM), false, {2, 1621}},
        {"query into mix", queryCond("a"), true, {2, 1674}},
        {"code page", no_codepage, false, {108, 1620}},
        {"code page, mix", no_codepage, true, {108, 1673}},
        {"reserved", reserved, false, {128, 1700}},
        {"binary #", queryCond("a # b"), false, {17, 1637}},
        {"binary #, mix", queryCond("a # b", NDX_COND_QUERY_ITEM), true, {17, 1676}},
        {"operand missing", queryCond("a * ()"), false, {17, 1636}},
        {"not of not", queryCond("!!a"), false, {17, 1637}},
        {"empty query", queryCond(" "), false, {25, 1064}},
        {"syntax", queryCond("a b"), false, {104, 1130}},
    };
    for (const auto &k : cases) {
        Conversion c;
        EXPECT_EQ(c.run(k.cond, k.mix), k.outcome) << k.what;
        EXPECT_TRUE(c.outIsZero()) << k.what;
        EXPECT_NE(c.handle(), nullptr) << k.what;
    }
}

// A conversion refuses what a search refuses, with the same codes: the
// terms of a structured or mixed condition are checked before it is copied,
// and a word list's operator before it is written.
TEST(ConvertErrors, ValidateTheConditionLikeASearch) {
    // Word "2" has both a field number and a range. The errcode is the word's zero-based index, 1.
    const NDXRange range{1, 1};
    NDXStructWord words[2] = {structWord("a"), structWord("b")};
    words[1].fld_number = 2;
    words[1].rangenum = 1;
    words[1].range = &range;
    NDXSearchCond field_and_range = orderCond(NDX_COND_STRUCT, 2, "1 + 2");
    field_and_range.struct_word = words;
    NDXMixElem elems[1]{};
    elems[0].kind = NDX_MIX_WORD;
    elems[0].elem.word = structWord("a");
    // Precision 0 is below the allowed 1 to 100.
    elems[0].elem.word.precision = 0;
    NDXSearchCond no_precision = orderCond(NDX_COND_MIX, 1, "1");
    no_precision.mix_elem = elems;
    const struct {
        const char *what;
        NDXSearchCond cond;
        bool mix;
        Outcome outcome;
    } cases[] = {
        {"field and range", field_and_range, false, {120, 1}},
        {"mixed word without precision", no_precision, true, {26, 111}},
        {"unknown operator", simpleCond("a b", 'X'), false, {28, 107}},
        {"distance too large", simpleCond("a b", 'D', 33), false, {28, 108}},
    };
    // The same condition is passed to a search over a directory that does not exist; the expected
    // outcome is identical, so a search checks the condition before that path can make it fail.
    for (const auto &k : cases) {
        Conversion c;
        EXPECT_EQ(c.run(k.cond, k.mix), k.outcome) << k.what;
        EXPECT_TRUE(c.outIsZero()) << k.what;
        NDXResult r{};
        r.res_type = NDX_RESULT_COUNT;
        NDXStatus st{};
        NDXsearchIndex(nullptr, "none", "/nonexistent", nullptr, k.cond, nullptr, nullptr, nullptr, &r, &st);
        EXPECT_EQ((Outcome{st.retcode, st.errcode}), k.outcome) << k.what << " in a search";
    }
}

// A null handle pointer or a null output is refused with a code for each entry point. With a null
// output, no handle is created.
TEST(ConvertErrors, MissingHandleOrOutputPointer) {
    NDXStatus st;
    NDXSearchCond out;
    const NDXSearchCond cond = queryCond("a");
    NDXconvertSearchCond(nullptr, cond, &out, &st);
    EXPECT_EQ((Outcome{st.retcode, st.errcode}), (Outcome{1, 1618}));
    NDXconvertSearchCond_Mix(nullptr, cond, &out, &st);
    EXPECT_EQ((Outcome{st.retcode, st.errcode}), (Outcome{1, 1679}));
    NDXCondHandle *handle = nullptr;
    NDXconvertSearchCond(&handle, cond, nullptr, &st);
    EXPECT_EQ((Outcome{st.retcode, st.errcode}), (Outcome{2, 1634}));
    NDXconvertSearchCond_Mix(&handle, cond, nullptr, &st);
    EXPECT_EQ((Outcome{st.retcode, st.errcode}), (Outcome{2, 1671}));
    EXPECT_EQ(handle, nullptr);
}

// A second conversion reuses the same handle, sizing its buffer for a longer word. A failed one
// keeps the handle but leaves its buffer null and its size zero. Release sets the pointer to null,
// and a second release or a null argument does nothing.
TEST(ConvertHandle, IsReusedAndReleased) {
    NDXCondHandle *handle = nullptr;
    NDXSearchCond first{};
    NDXSearchCond second{};
    NDXStatus st;
    NDXconvertSearchCond(&handle, queryCond("a + b"), &first, &st);
    ASSERT_EQ(st.retcode, 0);
    NDXCondHandle *const kept = handle;
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->buffer, nullptr);
    EXPECT_EQ(first.struct_num, 2);
    NDXconvertSearchCond(&handle, queryCond("abcdefghijklmnopqrstuvwxyz * c * d"), &second, &st);
    ASSERT_EQ(st.retcode, 0);
    EXPECT_EQ(handle, kept);
    EXPECT_EQ(second.struct_num, 3);
    EXPECT_EQ(std::string(second.struct_order), "1 * 2 * 3 ");
    EXPECT_EQ(wordText(second.struct_word[0]), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // A failed conversion keeps the handle, empty.
    NDXconvertSearchCond(&handle, queryCond("a b"), &second, &st);
    EXPECT_EQ(st.retcode, 104);
    EXPECT_EQ(handle, kept);
    EXPECT_EQ(handle->buffer, nullptr);
    EXPECT_EQ(handle->size, 0);
    NDXconvertSearchCond_Release(&handle);
    EXPECT_EQ(handle, nullptr);
    NDXconvertSearchCond_Release(&handle);
    NDXconvertSearchCond_Release(nullptr);
}

// Backquoted item conditions become item elements and plain words become word elements, numbered
// together in order of appearance. `T12="a b"#C<xy>` gives character item 12 with text "A B", case
// 'C', first mask 'x' and precision 100. `N2=[1,5)` gives the bounds 1 'I' and 5 'X'.
TEST(QueryToMix, WordsAndItemConditionsBecomeMixedElements) {
    Conversion c;
    ASSERT_EQ(c.run(queryCond("`T12=\"a b\"#C<xy>` * w + `N2=[1,5)` - !`T1=z`", NDX_COND_QUERY_ITEM), true),
              Outcome{});
    const NDXSearchCond &out = c.out();
    EXPECT_EQ(out.cond_type, NDX_COND_MIX);
    ASSERT_EQ(out.mix_num, 4);
    EXPECT_EQ(c.order(), "( 1 * 2 ) + ( 3 - ! 4 ) ");
    const NDXMixElem *m = out.mix_elem;
    EXPECT_EQ(m[0].kind, NDX_MIX_ITEM);
    EXPECT_EQ(m[0].elem.item.item_type, 'C');
    EXPECT_EQ(m[0].elem.item.item_number, 12);
    EXPECT_EQ(std::string(m[0].elem.item.char_ptr, static_cast<std::size_t>(m[0].elem.item.char_len)), "A B");
    EXPECT_EQ(m[0].elem.item.char_casesens, 'C');
    EXPECT_EQ(m[0].elem.item.char_mask[0], 'x');
    EXPECT_EQ(m[0].elem.item.char_precision, 100);
    EXPECT_EQ(m[1].kind, NDX_MIX_WORD);
    EXPECT_EQ(wordText(m[1].elem.word), "W");
    EXPECT_EQ(m[2].kind, NDX_MIX_ITEM);
    EXPECT_EQ(m[2].elem.item.item_type, 'N');
    EXPECT_DOUBLE_EQ(m[2].elem.item.num_min_value, 1);
    EXPECT_EQ(m[2].elem.item.num_min_equal, 'I');
    EXPECT_DOUBLE_EQ(m[2].elem.item.num_max_value, 5);
    EXPECT_EQ(m[2].elem.item.num_max_equal, 'X');
    EXPECT_EQ(m[3].elem.item.item_number, 1);
    EXPECT_NO_THROW(validateSearchCondition(out));
}

// A mixed condition passed to the mix form is returned byte for byte unchanged.
TEST(QueryToMix, AMixedConditionIsCopiedUnchanged) {
    NDXMixElem elem{};
    elem.kind = NDX_MIX_WORD;
    elem.elem.word.type = 'W';
    elem.elem.word.wordp = "w";
    elem.elem.word.word_len = 1;
    elem.elem.word.precision = 100;
    NDXSearchCond cond = orderCond(NDX_COND_MIX, 1, "1");
    cond.mix_elem = &elem;
    Conversion c;
    ASSERT_EQ(c.run(cond, true), Outcome{});
    EXPECT_EQ(std::memcmp(&c.out(), &cond, sizeof cond), 0);
}

// Creating the switch file in the scratch directory turns the trace on for the next call.
// Afterwards the file is removed and the switch re-read, so later tests run without tracing.
TEST(ConvertTrace, TracesTheCallAndTheCondition) {
    ScratchDir dir(/*enter=*/true);
    std::ofstream(dir.file(trace::kSwitchFile)).put('\n');
    NDXStructWord w{};
    w.type = 'W';
    w.wordp = "w";
    w.word_len = 1;
    w.precision = 100;
    NDXSearchCond cond = orderCond(NDX_COND_STRUCT, 1, "1");
    cond.struct_word = &w;
    Conversion c;
    ::testing::internal::CaptureStderr();
    c.run(cond);  // the call turns the trace on
    const std::string out = ::testing::internal::GetCapturedStderr();
    std::filesystem::remove(dir.file(trace::kSwitchFile));
    trace::refreshSwitch();
    for (const char *name : {"=== NDXconvertSearchCond start ===", " hdlpp (", " cond (", "(char *)cond.query",
                             "cond.simple_option.Operator.op (", " cond.struct_num (", " wx (",
                             " cond.struct_word[wx].wordp (", " cond.item_num (", " new_cond_ptr (",
                             "=== NDXconvertSearchCond end ===", " *hdlpp ("}) {
        EXPECT_NE(out.find(name), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace ndx::testing
