/*
 * Runs item conditions end to end: each test builds a small index through the build API, then
 * searches it through the search API and compares the sets of documents found. buildItems makes
 * the index, giving each document its text first (purpose 3 only) and then its items, and then
 * makes the two finishing calls. docs gathers the document numbers of the result records. itemDocs
 * puts one item condition into a search whose order "1" names it. The cases cover numeric
 * intervals, numeric sets, character items with masks and case, items combined with words, and
 * refused mask characters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "ndx_build.h"
#include "ndx_search.h"
#include "search/search_test_util.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::characterItem;
using ndx::testing::numericItem;

// Used as a stored value (documents 1 and 8) and as an interval bound, so the walk's treatment of
// the infinities at both ends of key order is checked.
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ItemDoc {
    int32_t docno;
    std::vector<NDXItem> items;
    std::string text = {};  // indexed too when the index has a text part
};

class ItemSearchTest : public BuildApiTest {
protected:
    // Builds an index of purpose 2 (items) or 3 (text and items).
    void buildItems(const std::vector<ItemDoc> &docs, uint8_t purpose = 2) {
        NDXCreateParm p = ndx::testing::createParm(purpose);
        void *h = init('N', &p);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        for (const ItemDoc &d : docs) {
            // With a text part the document's words are added before its items, in the same
            // document loop.
            if (purpose == 3) {
                addDoc(h, {d.docno, d.text});
                ASSERT_EQ(st_.retcode, 0) << d.docno << ": " << st_.errcode;
            }
            NDXcreateItemIndexOneDoc(h, d.docno, static_cast<int32_t>(d.items.size()), d.items.data(), &st_);
            ASSERT_EQ(st_.retcode, 0) << d.docno << ": " << st_.errcode;
        }
        // Both finishing calls must succeed before the index is searched.
        NDXcreateIndexLast(h, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXcreateIndexTerm(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    // The documents a condition finds; the search must succeed. Without
    // words every record is (1, 0).
    std::set<int32_t> docs(const NDXSearchCond &cond, const std::string &what, bool positionless = true) {
        std::set<int32_t> found;
        for (const NDXOcc &o : ndx::testing::searchRecords(out_, cond, st_)) {
            found.insert(o.docno);
            // Searches that also hold words return records with real positions, so only pure item
            // searches check for the (1, 0) record.
            if (!positionless) continue;
            EXPECT_EQ(o.position, 1) << what;
            EXPECT_EQ(o.length, 0) << what;
        }
        // Checked after the loop, so a failing search shows up as a failure here and an empty set.
        EXPECT_EQ(st_.retcode, 0) << what << ": " << st_.errcode;
        return found;
    }

    std::set<int32_t> itemDocs(const NDXItemCond &item, const std::string &what) {
        // One condition element, and the order "1" that refers to it; the code page is set
        // separately.
        NDXSearchCond cond = ndx::testing::orderCond(NDX_COND_ITEM, 1, "1");
        cond.codepage = 1;
        cond.item = &item;
        return docs(cond, what);
    }
};

// A bound marked 'I' is included and one marked 'X' excluded; for example (-1 'X', 2 'X') finds
// only the values 0 and 0.5, documents 4 and 5.
NDXItemCond interval(int16_t number, double low, char low_equal, double high, char high_equal) {
    NDXItemCond c{};
    c.item_number = number;
    c.item_type = NDX_ITEM_NUMBER;
    c.num_min_value = low;
    c.num_min_equal = low_equal;
    c.num_max_value = high;
    c.num_max_equal = high_equal;
    return c;
}

TEST_F(ItemSearchTest, NumericIntervalsWalkTheKeysInValueOrder) {
    buildItems({
        {1, {numericItem(1, -kInf)}},
        {2, {numericItem(1, -5.5)}},
        {3, {numericItem(1, -1.0)}},
        {4, {numericItem(1, 0.0)}},
        {5, {numericItem(1, 0.5)}},
        {6, {numericItem(1, 2.0), numericItem(2, 7.0)}},
        {7, {numericItem(1, 100.0)}},
        {8, {numericItem(1, kInf)}},
        {9, {numericItem(2, 1.0)}},
        {10, {numericItem(300, 1.0)}},
    });
    // DBL_MAX serves as an open end that still leaves out the stored infinities: [-big, 0) finds
    // documents 2 and 3 but not document 1 (-inf), and [1, big] finds 6 and 7 but not 8 (+inf).
    const double big = std::numeric_limits<double>::max();
    const struct {
        NDXItemCond cond;
        std::set<int32_t> expected;
        const char *what;
    } cases[] = {
        {interval(1, -1.0, 'I', 2.0, 'I'), {3, 4, 5, 6}, "closed"},
        {interval(1, -1.0, 'X', 2.0, 'X'), {4, 5}, "open"},
        {interval(1, -1.0, 'X', 2.0, 'I'), {4, 5, 6}, "exclusive low"},
        {interval(1, 0.0, 'I', 0.0, 'I'), {4}, "zero only"},
        {interval(1, 0.0, 'X', 0.0, 'I'), {}, "empty: excluded zero"},
        {interval(1, 0.0, 'X', 1.0, 'I'), {5}, "above zero"},
        {interval(1, -6.0, 'I', -5.0, 'I'), {2}, "negative"},
        {interval(1, -big, 'I', 0.0, 'X'), {2, 3}, "open low end"},
        {interval(1, 1.0, 'I', big, 'I'), {6, 7}, "open high end"},
        {interval(1, -kInf, 'I', kInf, 'I'), {1, 2, 3, 4, 5, 6, 7, 8}, "every value"},
        {interval(1, -kInf, 'X', kInf, 'X'), {2, 3, 4, 5, 6, 7}, "infinities excluded"},
        {interval(1, 3.0, 'I', 1.0, 'I'), {}, "reversed"},
        {interval(2, 0.0, 'I', 10.0, 'I'), {6, 9}, "another item"},
        {interval(300, 1.0, 'I', 1.0, 'I'), {10}, "three-byte item number"},
        {interval(3, -kInf, 'I', kInf, 'I'), {}, "no such item"},
    };
    // Every case searches the same index; "reversed" (3 to 1) is empty because the walk starts at
    // the key of 3 and the first key it meets, 100, is already above 1.
    for (const auto &c : cases) EXPECT_EQ(itemDocs(c.cond, c.what), c.expected) << c.what;
}

TEST_F(ItemSearchTest, NumericSetsUniteExactValues) {
    // Value 3.0 is stored only under item 2, so it adds nothing to an item 1 set; 2.4999 finds
    // nothing since only exact keys count; a repeated 2.0 still reports document 2 once.
    buildItems({{1, {numericItem(1, -1.0)}}, {2, {numericItem(1, 2.0)}}, {3, {numericItem(1, 2.5)}}, {4, {numericItem(2, 3.0)}}});
    const struct {
        std::vector<double> values;
        std::set<int32_t> expected;
    } cases[] = {
        {{-1.0, 2.0, 3.0}, {1, 2}},
        {{2.5}, {3}},
        {{2.4999}, {}},
        {{2.0, 2.0}, {2}},
    };
    for (const auto &c : cases) {
        NDXItemCond s{};
        s.item_number = 1;
        s.item_type = NDX_ITEM_SET;
        s.value_count = static_cast<int32_t>(c.values.size());
        s.values = c.values.data();
        EXPECT_EQ(itemDocs(s, std::to_string(c.values[0])), c.expected) << c.values[0];
    }
}

TEST_F(ItemSearchTest, CharacterItemsMatchTheWholeValueWithMasksAndCase) {
    buildItems({
        {1, {characterItem(1, "Red apple")}},
        {2, {characterItem(1, "red")}},
        {3, {characterItem(1, "green")}},
        {4, {characterItem(2, "red")}},
        {5, {characterItem(1, "Reddish")}},
        {6, {characterItem(1, "rod"), characterItem(1, "blue")}},
    });
    // 'N' folds case and 'C' keeps it; masks {0, 0} mean no mask characters, so "r?d" is then a
    // literal and matches nothing.
    const struct {
        const char *value;
        char casesens;
        char masks[2];
        std::set<int32_t> expected;
    } cases[] = {
        {"red", 'N', {0, 0}, {2}},
        {"RED", 'N', {0, 0}, {2}},
        {"red", 'C', {0, 0}, {2}},
        {"Red", 'C', {0, 0}, {}},
        {"red*", 'N', {'*', '?'}, {2, 5}},
        {"Red*", 'C', {'*', '?'}, {5}},
        {"r?d", 'N', {'*', '?'}, {2, 6}},
        {"r?d", 'N', {0, 0}, {}},
        {"red apple", 'N', {0, 0}, {1}},
        {"red a*", 'N', {'*', '?'}, {1}},
        {"*ue", 'N', {'*', '?'}, {6}},
        {"apple", 'N', {0, 0}, {}},
    };
    for (const auto &c : cases) {
        // Only case and masks change between cases; the item number is always 1.
        NDXItemCond item = ndx::testing::charItem(1, c.value);
        item.char_casesens = c.casesens;
        item.char_mask[0] = c.masks[0];
        item.char_mask[1] = c.masks[1];
        EXPECT_EQ(itemDocs(item, c.value), c.expected) << c.value << " " << c.casesens;
    }
    // Item number 2 holds "red" only in document 4, while documents 2 and others keep item 1.
    NDXItemCond other = ndx::testing::charItem(2, "red");
    EXPECT_EQ(itemDocs(other, "item 2"), (std::set<int32_t>{4}));
}

// Item conditions in a query and in a mixed condition combine with words
// of the text part of the same documents.
TEST_F(ItemSearchTest, ItemsAndWordsCombineInOneSearch) {
    // Purpose 3, so each document also gets its text: alpha is in documents 1 and 2, beta in 1,
    // gamma in 3.
    buildItems({{1, {numericItem(1, 5.0), characterItem(2, "oak")}, "alpha beta"},
                {2, {numericItem(1, 50.0)}, "alpha"},
                {3, {numericItem(1, 7.0), characterItem(2, "elm")}, "gamma"}},
               3);
    // alpha (1, 2) combined by '*' with item 1 in [1, 10] (1, 3) leaves document 1; elm (3) joined
    // by '+' with beta (1) gives 1 and 3.
    NDXSearchCond q = ndx::testing::queryCond("alpha * `N1=[1,10]`", NDX_COND_QUERY_ITEM, 1);
    EXPECT_EQ(docs(q, q.query, false), (std::set<int32_t>{1}));
    q.query = "`T2=elm` + beta";
    EXPECT_EQ(docs(q, q.query, false), (std::set<int32_t>{1, 3}));

    // Element 1 is the word alpha (documents 1, 2) and element 2 is item 1 above 10 (document 2,
    // value 50), so "1 * 2" gives {2} and "1 - 2" gives {1}.
    NDXMixElem elems[2]{};
    elems[0].kind = NDX_MIX_WORD;
    elems[0].elem.word = ndx::testing::structWord("alpha");
    elems[1].kind = NDX_MIX_ITEM;
    elems[1].elem.item = interval(1, 10.0, 'X', kInf, 'I');
    NDXSearchCond mix = ndx::testing::orderCond(NDX_COND_MIX, 2, "1 * 2");
    mix.codepage = 1;
    mix.mix_elem = elems;
    EXPECT_EQ(docs(mix, mix.mix_order, false), (std::set<int32_t>{2}));
    mix.mix_order = "1 - 2";
    EXPECT_EQ(docs(mix, mix.mix_order, false), (std::set<int32_t>{1}));
}

TEST_F(ItemSearchTest, ItemMaskCharactersAreChecked) {
    buildItems({{1, {characterItem(1, "red")}}});
    NDXItemCond item = ndx::testing::charItem(1, "r*");
    // Both masks are the same byte, which normalizedMasks refuses with 111/1109.
    item.char_mask[0] = '*';
    item.char_mask[1] = '*';
    NDXSearchCond cond = ndx::testing::orderCond(NDX_COND_ITEM, 1, "1");
    cond.codepage = 1;
    cond.item = &item;
    // Called directly, and only for a count, because docs() expects the search to succeed.
    NDXResult r{};
    r.res_type = NDX_RESULT_COUNT;
    NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, cond, nullptr, nullptr, nullptr, &r, &st_);
    EXPECT_EQ(st_.retcode, 111);
    EXPECT_EQ(st_.errcode, 1109);
}

}  // namespace
