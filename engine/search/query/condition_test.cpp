// Validation of search conditions: the order of the checks and every rule.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "search/search_test_util.h"

namespace ndx::testing {
namespace {

// Runs steps 1 to 8 as a search does (code page errcode 1603, type errcode 1605) and records the
// outcome; a condition that passes gives Outcome{}, as the tests below expect.
Outcome validateOutcome(const NDXSearchCond &cond) {
    return outcomeOf([&] { validateSearchCondition(cond); });
}

// A numeric item condition on item 4 with an inclusive lower bound ('I') and an exclusive upper
// one ('X'); it passes every item rule until a test changes one field.
NDXItemCond numItem() {
    NDXItemCond i{};
    i.item_number = 4;
    i.item_type = 'N';
    i.num_min_equal = 'I';
    i.num_max_equal = 'X';
    return i;
}

// A struct condition of two words and an item condition of two items,
// each valid until a test spoils one field.
struct Fixture {
    // The conditions built below point into these vectors, so a Fixture must outlive its
    // conditions and any later change to words or items reaches them.
    std::vector<NDXStructWord> words{structWord("alpha"), structWord("beta")};
    std::vector<NDXItemCond> items{numItem(), numItem()};
    std::vector<NDXMixElem> mix = std::vector<NDXMixElem>(2);
    // The scope and skip records stay unattached until a case points the condition at them.
    NDXResult scope{};
    NDXSkipInfo skip{};

    // The returned condition holds words.data(), so spoiling a word after this call still shows in
    // it.
    NDXSearchCond structCond(const char *order = "1 * 2") const {
        NDXSearchCond c = orderCond(NDX_COND_STRUCT, 2, order);
        c.struct_word = words.data();
        return c;
    }
    NDXSearchCond itemCond(const char *order = "1 + 2") const {
        NDXSearchCond c = orderCond(NDX_COND_ITEM, 2, order);
        c.item = items.data();
        return c;
    }
    // Copies words[0] and items[1] into mix by value, so later changes to words or items miss the
    // condition; tests spoil mix itself or spoil before calling this.
    NDXSearchCond mixCond() {
        mix[0].kind = NDX_MIX_WORD;
        mix[0].elem.word = words[0];
        mix[1].kind = NDX_MIX_ITEM;
        mix[1].elem.item = items[1];
        NDXSearchCond c = orderCond(NDX_COND_MIX, 2, "1 - 2");
        c.mix_elem = mix.data();
        return c;
    }
};

TEST(ConditionValid, EveryFormPassesWhenItsFieldsAreRight) {
    Fixture f;
    EXPECT_EQ(validateOutcome(f.structCond()), Outcome{});
    EXPECT_EQ(validateOutcome(f.itemCond()), Outcome{});
    EXPECT_EQ(validateOutcome(f.mixCond()), Outcome{});
    EXPECT_EQ(validateOutcome(queryCond("a * `T1=b`", NDX_COND_QUERY_ITEM)), Outcome{});
    EXPECT_EQ(validateOutcome(queryCond("'res' + !a@2_1-3 + b@F4")), Outcome{});
}

// Sets the last byte of a reserved member.
template <std::size_t N>
void spoil(uint8_t (&member)[N]) {
    // The last byte is set so that a check which only looked at the first byte would fail the
    // test.
    member[N - 1] = 1;
}

// Each case spoils one reserved area of a fresh, valid struct condition; every case gives return
// code 128 with the area's errcode: 1700 for the condition, 1701 for simple options, 1751 for
// skip, 1703 for scope, 1709 for a struct word.
TEST(ConditionReserved, EveryReservedAreaOfTheConditionAndItsRecords) {
    using Spoil = std::function<void(Fixture &, NDXSearchCond &)>;
    const struct {
        const char *what;
        Spoil spoil_it;
        int32_t errcode;
    } cases[] = {
        {"cond.reserved1", [](Fixture &, NDXSearchCond &c) { spoil(c.reserved1); }, 1700},
        {"cond.reserved2", [](Fixture &, NDXSearchCond &c) { spoil(c.reserved2); }, 1700},
        {"cond.reserved3", [](Fixture &, NDXSearchCond &c) { spoil(c.reserved3); }, 1700},
        {"cond.reserved4", [](Fixture &, NDXSearchCond &c) { spoil(c.reserved4); }, 1700},
        {"cond.reserved6", [](Fixture &, NDXSearchCond &c) { c.reserved6[0] = 1; }, 1700},
        {"Operator.reserved1", [](Fixture &, NDXSearchCond &c) { spoil(c.simple_option.Operator.reserved1); }, 1701},
        {"Operator.reserved2", [](Fixture &, NDXSearchCond &c) { spoil(c.simple_option.Operator.reserved2); }, 1701},
        {"simple_option.reserved1", [](Fixture &, NDXSearchCond &c) { spoil(c.simple_option.reserved1); }, 1701},
        {"simple_option.reserved2", [](Fixture &, NDXSearchCond &c) { spoil(c.simple_option.reserved2); }, 1701},
        {"skip.reserved",
         [](Fixture &f, NDXSearchCond &c) {
             spoil(f.skip.reserved);
             // The record is attached so that the check can reach it.
             c.skip_info = &f.skip;
         },
         1751},
        {"scope.reserved4",
         [](Fixture &f, NDXSearchCond &c) {
             spoil(f.scope.reserved4);
             c.scope = &f.scope;
         },
         1703},
        {"struct_word.reserved3", [](Fixture &f, NDXSearchCond &) { spoil(f.words[1].reserved3); }, 1709},
        {"struct_word.reserved4", [](Fixture &f, NDXSearchCond &) { spoil(f.words[0].reserved4); }, 1709},
    };
    // A fresh Fixture per case keeps one spoiled byte from leaking into the next case.
    for (const auto &c : cases) {
        Fixture f;
        NDXSearchCond cond = f.structCond();
        // Spoiling after structCond still works for words, since the condition points into
        // f.words.
        c.spoil_it(f, cond);
        EXPECT_EQ(validateOutcome(cond), (Outcome{128, c.errcode})) << c.what;
    }
}

// An item element's reserved bytes give 1710 and a mixed element's own give 1754, but a word
// inside a mixed element gives 1709, as a struct word does.
TEST(ConditionReserved, ItemAndMixedElements) {
    Fixture f;
    spoil(f.items[1].reserved2);
    EXPECT_EQ(validateOutcome(f.itemCond()), (Outcome{128, 1710}));
    Fixture g;
    NDXSearchCond mix = g.mixCond();
    spoil(g.mix[1].reserved2);
    EXPECT_EQ(validateOutcome(mix), (Outcome{128, 1754}));
    // Clears the byte spoil set, so the next expectation shows only the word's reserved byte.
    g.mix[1].reserved2[23] = 0;
    spoil(g.mix[0].elem.word.reserved1);
    EXPECT_EQ(validateOutcome(mix), (Outcome{128, 1709}));
}

TEST(ConditionReserved, TheFourBytesAfterTheItemOrderAreNotChecked) {
    Fixture f;
    NDXSearchCond cond = f.structCond();
    // Every byte of reserved5 is set, yet the condition passes, so step 1 leaves reserved5 alone.
    std::memset(cond.reserved5, 0xFF, sizeof cond.reserved5);
    EXPECT_EQ(validateOutcome(cond), Outcome{});
}

// Three faults at once (type 99, code page 0, reserved6); each step reports only after the earlier
// ones pass. Code page 36 is the top of 1-36 and passes, and cond_type 0 is also refused.
TEST(ConditionOrder, ReservedBytesComeFirstThenCodePageThenType) {
    NDXSearchCond cond{};
    cond.cond_type = 99;
    cond.codepage = 0;
    spoil(cond.reserved6);
    EXPECT_EQ(validateOutcome(cond), (Outcome{128, 1700}));
    cond.reserved6[47] = 0;
    EXPECT_EQ(validateOutcome(cond), (Outcome{108, 1603}));
    cond.codepage = 37;
    EXPECT_EQ(validateOutcome(cond), (Outcome{108, 1603}));
    cond.codepage = 36;
    EXPECT_EQ(validateOutcome(cond), (Outcome{2, 1605}));
    cond.cond_type = 0;
    EXPECT_EQ(validateOutcome(cond), (Outcome{2, 1605}));
}

// Each case spoils words[1] of the two-word struct condition; an outcome pairs the return code
// with the errcode.
TEST(ConditionTerms, EveryWordRule) {
    using Spoil = std::function<void(NDXStructWord &)>;
    const struct {
        const char *what;
        Spoil spoil_it;
        Outcome outcome;
    } cases[] = {
        {"kind", [](NDXStructWord &w) { w.type = 'X'; }, {2, 109}},
        {"mask_priority", [](NDXStructWord &w) { w.mask_priority = 2; }, {2, 159}},
        {"no text", [](NDXStructWord &w) { w.wordp = nullptr; }, {2, 110}},
        {"empty text", [](NDXStructWord &w) { w.word_len = 0; }, {2, 110}},
        {"backref of 224 bytes",
         [](NDXStructWord &w) {
             // A 'B' word of 224 bytes fails with 35/110, while 223 passes below, so 223 is the
             // longest length taken.
             w.type = 'B';
             w.word_len = 224;
         },
         {35, 110}},
        {"precision 0", [](NDXStructWord &w) { w.precision = 0; }, {26, 111}},
        {"precision 101", [](NDXStructWord &w) { w.precision = 101; }, {26, 111}},
        {"rangenum -2", [](NDXStructWord &w) { w.rangenum = -2; }, {27, 112}},
        {"separator 33",
         [](NDXStructWord &w) {
             // rangenum -1 on its own passes the range rule (see the next case but one); with
             // separator 33 it fails with 27/112.
             w.rangenum = -1;
             w.range_dlmno = 33;
         },
         {27, 112}},
        {"ranges missing", [](NDXStructWord &w) { w.rangenum = 2; }, {27, 112}},
        {"start option", [](NDXStructWord &w) { w.start_option = 's'; }, {32, 113}},
        {"field and ranges",
         [](NDXStructWord &w) {
             // fld_number 3 alone passes in AcceptedVariants; with rangenum -1 as well it fails
             // with 120/1.
             w.fld_number = 3;
             w.rangenum = -1;
         },
         {120, 1}},
        {"mask characters equal", [](NDXStructWord &w) { w.mask[0] = w.mask[1] = 'x'; }, {111, 1109}},
        {"mask character without a form", [](NDXStructWord &w) { w.mask[1] = 0x01; }, {111, 1110}},
    };
    for (const auto &c : cases) {
        Fixture f;
        c.spoil_it(f.words[1]);
        EXPECT_EQ(validateOutcome(f.structCond()), c.outcome) << c.what;
    }
}

// Each change here is one that passes every word rule.
TEST(ConditionTerms, AcceptedVariants) {
    Fixture f;
    f.words[0].type = 'B';
    f.words[0].word_len = 223;  // the text is shorter, but only the length counts here
    // 'S' passes while 's' fails with 32/113, so the start option is case-sensitive.
    f.words[1].start_option = 'S';
    f.words[1].fld_number = 3;
    // A zero first mask character with '?' in the second passes the mask rules.
    f.words[1].mask[0] = 0;
    f.words[1].mask[1] = '?';
    EXPECT_EQ(validateOutcome(f.structCond()), Outcome{});
}

// The separator number 33 fails with 28/108 and 32 passes; the order "1 * () * ()" fails the
// operator count with 28/134. A simple condition's operator code 'X' gives 28/107, and 'D' then
// follows the same separator rule.
TEST(ConditionOperators, CodeSeparatorAndCount) {
    Fixture f;
    EXPECT_EQ(validateOutcome(f.structCond("1 *33 2")), (Outcome{28, 108}));
    EXPECT_EQ(validateOutcome(f.structCond("1 *32 2")), Outcome{});
    EXPECT_EQ(validateOutcome(f.structCond("1 * () * ()")), (Outcome{28, 134}));

    NDXSearchCond simple = simpleCond("a b", 'X');
    EXPECT_EQ(validateOutcome(simple), (Outcome{28, 107}));
    simple.simple_option.Operator.op = 'D';
    simple.simple_option.Operator.op_dlmno = 33;
    EXPECT_EQ(validateOutcome(simple), (Outcome{28, 108}));
    simple.simple_option.Operator.op_dlmno = 32;
    EXPECT_EQ(validateOutcome(simple), Outcome{});
}

// Every case spoils items[1]; most rules then give errcode 1, while precision, case and result
// path length use their fixed errcodes 5210, 5211 and 5212.
TEST(ConditionItems, EveryItemRuleWithTheElementIndex) {
    using Spoil = std::function<void(NDXItemCond &)>;
    // Static, so that the captureless lambdas below can point at it.
    static const double kValues[] = {1.5};
    const struct {
        const char *what;
        Spoil spoil_it;
        Outcome outcome;
    } cases[] = {
        {"numeric number 0", [](NDXItemCond &i) { i.item_number = 0; }, {114, 1}},
        {"min equal", [](NDXItemCond &i) { i.num_min_equal = 'i'; }, {116, 1}},
        {"max equal", [](NDXItemCond &i) { i.num_max_equal = 0; }, {116, 1}},
        {"character number 255", [](NDXItemCond &i) { i = charItem(255, "v"); }, {114, 1}},
        {"character number 0", [](NDXItemCond &i) { i = charItem(0, "v"); }, {114, 1}},
        {"character without text", [](NDXItemCond &i) { i = charItem(254, ""); }, {116, 1}},
        {"character precision",
         [](NDXItemCond &i) {
             i = charItem(1, "v");
             i.char_precision = 101;
         },
         {26, 5210}},
        {"character case",
         [](NDXItemCond &i) {
             i = charItem(1, "v");
             i.char_casesens = 'c';
         },
         {106, 5211}},
        {"empty set",
         [](NDXItemCond &i) {
             // A set with values but a count of 0 fails, as does a count of 1 with no values (next
             // case); both together pass at the end.
             i.item_type = 'S';
             i.values = kValues;
         },
         {116, 1}},
        {"set without values",
         [](NDXItemCond &i) {
             i.item_type = 'S';
             i.value_count = 1;
         },
         {116, 1}},
        {"result file of 225 bytes",
         [](NDXItemCond &i) {
             // A result path of 225 bytes fails with 107/5212.
             i.item_type = 'B';
             i.backref_path = "p";
             i.backref_len = 225;
         },
         {107, 5212}},
        {"unknown type", [](NDXItemCond &i) { i.item_type = 'Q'; }, {117, 1}},
    };
    for (const auto &c : cases) {
        Fixture f;
        c.spoil_it(f.items[1]);
        EXPECT_EQ(validateOutcome(f.itemCond()), c.outcome) << c.what;
    }
    // A set item with one value and its values array passes.
    Fixture f;
    f.items[1].item_type = 'S';
    f.items[1].value_count = 1;
    f.items[1].values = kValues;
    EXPECT_EQ(validateOutcome(f.itemCond()), Outcome{});
}

// items[1] is spoiled before mixCond copies it into the mixed element, so the item rule applies to
// mixed elements too.
TEST(ConditionItems, MixedElementsOfItemKindAreChecked) {
    Fixture f;
    f.items[1].item_type = 'Q';
    EXPECT_EQ(validateOutcome(f.mixCond()), (Outcome{117, 1}));
}

// Type 2 with documents and a handle passes; type 1 fails with 138 and type 2 without a handle
// with 137. With docnum 0 the scope is empty in both types: type 1 still fails with 135, while
// type 2 passes without a handle.
TEST(ConditionScope, MustBeAnInMemoryResult) {
    // Gives the scope a non-null handle address.
    int result_handle = 0;
    const struct {
        char res_type;
        int32_t docnum;
        void *handle;
        Outcome outcome;
        bool empty;
    } cases[] = {
        {2, 5, &result_handle, {}, false}, {1, 5, &result_handle, {127, 138}, false}, {2, 5, nullptr, {127, 137}, false},
        {1, 0, nullptr, {127, 135}, true}, {2, 0, nullptr, {}, true},
    };
    for (const auto &c : cases) {
        NDXResult scope{};
        scope.res_type = c.res_type;
        scope.result_docnum = c.docnum;
        scope.res_handle = c.handle;
        NDXSearchCond cond = queryCond("a");
        cond.scope = &scope;
        EXPECT_EQ(validateOutcome(cond), c.outcome) << int(c.res_type) << " " << c.docnum;
        EXPECT_EQ(scopeIsEmpty(cond), c.empty);
    }
    // A condition with no scope is not empty.
    EXPECT_FALSE(scopeIsEmpty(queryCond("a")));
}

// A skip record with no callback fails with 2/125; a callback returning 0 passes.
TEST(ConditionSkip, NeedsACallback) {
    NDXSkipInfo skip{};
    NDXSearchCond cond = queryCond("a");
    cond.skip_info = &skip;
    EXPECT_EQ(validateOutcome(cond), (Outcome{2, 125}));
    skip.callback = [](NDXSkipDoc *, void *) -> int32_t { return 0; };
    EXPECT_EQ(validateOutcome(cond), Outcome{});
}

}  // namespace
}  // namespace ndx::testing
