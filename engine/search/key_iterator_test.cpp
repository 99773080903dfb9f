/*
 * Checks the key iterator, the position iterator and the key-information call against small
 * indexes built in each fixture's SetUp. The word part's vocabulary and postings are compared with
 * a model computed from the document texts, before and after deletions. The item part's keys are
 * checked for their item numbers, values and stored bytes. The helpers open an iterator, ask
 * HasMoreKeys before each GetNextKey, and terminate it. Every call reports through the shared
 * status st_, and null handles and bad arguments are checked for the codes each call sets there.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "ndx_storage.h"
#include "storage/item_keys.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::Doc;

// Document numbers need not be contiguous: 4 is skipped. By the model below, APPLE is in documents
// 1 and 3 with three hits, BANANA and CHERRY each in two documents, and DATE and FIG in one.
const std::vector<Doc> kDocs = {
    {1, "apple banana apple"}, {2, "banana cherry"}, {3, "cherry apple date"}, {5, "fig"}};

// A key's document and hit counts, compared whole through the defaulted equality, so a map of them
// can be checked in one EXPECT_EQ.
struct KeyCounts {
    int32_t documents = 0;
    int32_t hits = 0;
    bool operator==(const KeyCounts &) const = default;
};

// Lets gtest print KeyCounts values in failure messages.
std::ostream &operator<<(std::ostream &os, const KeyCounts &c) {
    return os << "(" << c.documents << " documents, " << c.hits << " hits)";
}

class KeyIteratorTest : public BuildApiTest {
protected:
    void SetUp() override {
        const NDXCreateParm p = ndx::testing::createParm(1, 2, 1);
        build('N', kDocs, &p);
    }

    // Deletes one document, then completes the deletion by passing the handle that NDXdeleteDoc
    // fills in to NDXdeleteDocFinish; iterators opened afterwards see the deletion.
    void deleteDocument(int32_t docno) {
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), &docno, 1, nullptr, &st_);
        ASSERT_EQ(st_.retcode, 0);
        NDXdeleteDocFinish(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0);
    }

    NDXKeyIterator *open() {
        NDXKeyIterator *it = nullptr;
        // EXPECT_EQ rather than ASSERT_EQ, because gtest's fatal assertions can only be used in
        // functions returning void; on failure the errcode is printed and a null iterator is
        // returned.
        EXPECT_EQ(NDXkeyIteratorInit("ix", out_.c_str(), 1, &it, &st_), 0) << st_.errcode;
        return it;
    }

    std::string keyString(NDXKeyIterator *it) {
        char text[256];
        int32_t length = 0;
        // The key comes back with its length and is not read as NUL-terminated, so the string is
        // built from exactly length bytes.
        NDXkeyIterator_GetKeyString(it, text, sizeof text, &length, &st_);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        return std::string(text, static_cast<std::size_t>(length));
    }

    // Every key of the vocabulary with its document and hit counts.
    std::map<std::string, KeyCounts> vocabulary() {
        NDXKeyIterator *it = open();
        std::map<std::string, KeyCounts> keys;
        // The iterator starts before the first key, so each round asks HasMoreKeys and only then
        // moves with GetNextKey before reading the key and its counts.
        while (NDXkeyIterator_HasMoreKeys(it, &st_) != 0) {
            NDXkeyIterator_GetNextKey(it, &st_);
            EXPECT_EQ(st_.retcode, 0) << st_.errcode;
            const std::string key = keyString(it);
            // Keys are stored as the iterator spells them, so the map equals the model only if
            // every key string is the upper-case word.
            keys[key] = {NDXkeyIterator_GetDocumentCount(it, &st_), NDXkeyIterator_GetHitCount(it, &st_)};
        }
        NDXkeyIteratorTerm(it, &st_);
        EXPECT_EQ(st_.retcode, 0);
        return keys;
    }

    // The (document, position) postings of the first key not below word.
    std::vector<std::pair<int32_t, int32_t>> postingsOf(const std::string &word) {
        NDXKeyIterator *it = open();
        // The following GetNextKey lands on the first key not below word; checking that key
        // against word in upper case makes a missing word fail here rather than yield another
        // key's postings.
        NDXkeyIterator_SearchKeyString(it, word.c_str(), static_cast<int32_t>(word.size()), &st_);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        NDXkeyIterator_GetNextKey(it, &st_);
        std::string upper = word;
        for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(keyString(it), upper);
        NDXPosIterator *pos = nullptr;
        // The position iterator is opened on the key the key iterator stands on, and it is
        // terminated before that key iterator.
        NDXposIteratorInit(&pos, it, &st_);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        std::vector<std::pair<int32_t, int32_t>> out;
        // Unlike the key loop, this loop reads each posting before GetNextPos moves on, so the
        // iterator stands on its first posting once opened.
        while (NDXposIterator_HasMorePoss(pos, &st_) != 0) {
            out.emplace_back(NDXposIterator_GetDocumentNumber(pos, &st_), NDXposIterator_GetDocumentPosition(pos, &st_));
            NDXposIterator_GetNextPos(pos, &st_);
        }
        // Once exhausted, the position iterator reports document number -1.
        EXPECT_EQ(NDXposIterator_GetDocumentNumber(pos, &st_), -1);
        NDXposIteratorTerm(pos, &st_);
        NDXkeyIteratorTerm(it, &st_);
        return out;
    }
};

// The model: every word of the documents (as unnormalization gives it back:
// letters in upper case) with the documents holding it and its occurrences
// in documents not deleted.
std::map<std::string, KeyCounts> model(const std::vector<Doc> &docs, int32_t deleted) {
    // Occurrences are counted per document first, so a word repeated in one document, such as
    // APPLE in document 1, adds one document and two hits. The value -1 for deleted matches no
    // document number, so nothing is left out.
    std::map<std::string, KeyCounts> keys;
    for (const Doc &d : docs) {
        std::istringstream words(d.text);
        std::map<std::string, int32_t> in_doc;
        for (std::string w; words >> w;) {
            for (char &c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            ++in_doc[w];
        }
        for (const auto &[w, n] : in_doc) {
            ++keys[w].documents;
            // The deleted document still counts as a document of the word; only its hits are
            // dropped, which is what the index must report after NDXdeleteDoc.
            if (d.docno != deleted) keys[w].hits += n;
        }
    }
    return keys;
}

TEST_F(KeyIteratorTest, TheVocabularyEqualsAModelOfTheDocuments) {
    // Before any deletion APPLE is (2 documents, 3 hits). After document 3 is deleted, APPLE is (2
    // documents, 2 hits) and DATE is (1 document, 0 hits).
    EXPECT_EQ(vocabulary(), model(kDocs, -1));
    deleteDocument(3);
    EXPECT_EQ(vocabulary(), model(kDocs, 3)) << "document counts keep the deleted document, hit counts do not";
}

TEST_F(KeyIteratorTest, PositionsAreThoseOfTheWordsInTheirDocuments) {
    // Word runs take as many positions as they have characters; blanks none.
    EXPECT_EQ(postingsOf("apple"), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 12}, {3, 7}}));
    deleteDocument(3);
    EXPECT_EQ(postingsOf("apple"), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 12}}));
    deleteDocument(5);
    // FIG's key is still found after document 5, its only document, is deleted, but it has no
    // postings left.
    EXPECT_EQ(postingsOf("fig"), (std::vector<std::pair<int32_t, int32_t>>{}));
}

TEST_F(KeyIteratorTest, KeyInformationEstimatesDocumentsFromTheWindowsOfAWord) {
    const struct {
        const char *word;
        int32_t windows;
        int32_t main_documents;
    } cases[] = {
        {"apple", 3, 2},   // windows APP, PPL, PLE: each held by APPLE only
        {"fig", 1, 1},
        {"kiwi", 2, 0},
        {"   ", 0, 4},     // nothing looked up: the half's document count
    };
    for (const auto &c : cases) {
        NDXKeyInfo info{c.word, -1, 1};
        // Both counts start at -1, so the expectation that docs[1] is 0 shows that the call writes
        // both entries.
        int32_t docs[2] = {-1, -1};
        NDXgetKeyInfo("ix", out_.c_str(), &info, docs, &st_);
        ASSERT_EQ(st_.retcode, 0) << c.word << ": " << st_.errcode;
        // The windows count is the word's length less two for words of three letters or more:
        // APPLE 3, KIWI 2, FIG 1. The blank string has none.
        EXPECT_EQ(info.lNumKeyRec, c.windows) << c.word;
        // KIWI is in no document, so none of its windows is held and its estimate is 0.
        EXPECT_EQ(docs[0], c.main_documents) << c.word;
        EXPECT_EQ(docs[1], 0) << c.word;
    }
    NDXKeyInfo other_page{"apple", 0, 7};
    int32_t docs[2];
    NDXgetKeyInfo("ix", out_.c_str(), &other_page, docs, &st_);
    EXPECT_EQ(st_.retcode, 108);
    EXPECT_EQ(st_.errcode, 1652);
}

TEST_F(KeyIteratorTest, NullHandlesAreRefusedWithTheirCodes) {
    const struct {
        const char *call;
        std::function<void()> run;
        int32_t errcode;
    } cases[] = {
        {"Init", [&] { NDXkeyIteratorInit("ix", out_.c_str(), 1, nullptr, &st_); }, 1660},
        {"Term", [&] { NDXkeyIteratorTerm(nullptr, &st_); }, 1662},
        {"HasMoreKeys", [&] { NDXkeyIterator_HasMoreKeys(nullptr, &st_); }, 1663},
        {"GetNextKey", [&] { NDXkeyIterator_GetNextKey(nullptr, &st_); }, 1664},
        {"SearchKeyString", [&] { NDXkeyIterator_SearchKeyString(nullptr, "a", 1, &st_); }, 1665},
        {"GetKeyString", [&] { NDXkeyIterator_GetKeyString(nullptr, nullptr, 0, nullptr, &st_); }, 1666},
        {"GetDocumentCount", [&] { NDXkeyIterator_GetDocumentCount(nullptr, &st_); }, 1667},
        {"GetHitCount", [&] { NDXkeyIterator_GetHitCount(nullptr, &st_); }, 1668},
        {"GetItemString", [&] { NDXkeyIterator_GetItemString(nullptr, nullptr, 0, nullptr, &st_); }, 1686},
        {"GetItem", [&] { NDXkeyIterator_GetItem(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, &st_); }, 1686},
        {"PosInit", [&] { NDXposIteratorInit(nullptr, nullptr, &st_); }, 1680},
        {"PosTerm", [&] { NDXposIteratorTerm(nullptr, &st_); }, 1681},
        {"HasMorePoss", [&] { NDXposIterator_HasMorePoss(nullptr, &st_); }, 1682},
        {"GetNextPos", [&] { NDXposIterator_GetNextPos(nullptr, &st_); }, 1683},
        {"GetDocumentNumber", [&] { NDXposIterator_GetDocumentNumber(nullptr, &st_); }, 1684},
        {"GetDocumentPosition", [&] { NDXposIterator_GetDocumentPosition(nullptr, &st_); }, 1685},
        {"GetKeyInfo", [&] { NDXgetKeyInfo("ix", out_.c_str(), nullptr, nullptr, &st_); }, 1650},
    };
    // All calls share st_, so each case's codes are read right after it runs, before the next call
    // overwrites them. Every null handle gives retcode 2, each with its own errcode, except
    // GetItemString and GetItem, which share 1686.
    for (const auto &c : cases) {
        c.run();
        EXPECT_EQ(st_.retcode, 2) << c.call;
        EXPECT_EQ(st_.errcode, c.errcode) << c.call;
    }
    NDXKeyIterator *it = nullptr;
    EXPECT_EQ(NDXkeyIteratorInit("", out_.c_str(), 1, &it, &st_), 29);
    EXPECT_EQ(st_.errcode, 1661);
    // Part 2 is asked for on this index, which has no item part; the call returns 20 and leaves
    // the handle null.
    EXPECT_EQ(NDXkeyIteratorInit("ix", out_.c_str(), 2, &it, &st_), 20) << "no item part";
    EXPECT_EQ(it, nullptr);
}

// What the key iterator reports of the keys of an item part.
class ItemKeyIteratorTest : public BuildApiTest {
protected:
    // One key as items() reads it: the type, item number, value and text from GetItem, and the raw
    // bytes from GetItemString.
    struct Item {
        char type;
        int32_t number;
        double value;
        std::string text;
        std::vector<uint8_t> bytes;
    };

    void SetUp() override {
        // Builds the item part by hand: init returns the build handle, each document is added with
        // its items, then NDXcreateIndexLast and NDXcreateIndexTerm complete the index in that
        // order.
        NDXCreateParm p = ndx::testing::createParm(2);
        void *h = init('N', &p);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        // Document 1 holds numeric item 3 = -2.5 and character item 7 = 12345; document 2 holds
        // numeric item 300 = 1e6 and character item 8 = RED.
        const std::vector<std::vector<NDXItem>> docs = {
            {ndx::testing::numericItem(3, -2.5), ndx::testing::characterItem(7, "12345")},
            {ndx::testing::numericItem(300, 1e6), ndx::testing::characterItem(8, "RED")}};
        for (int32_t d = 0; d < 2; ++d) {
            // Document numbers are d + 1, so 1 and 2; the 2 is the count of items passed from
            // docs[d].
            NDXcreateItemIndexOneDoc(h, d + 1, 2, docs[d].data(), &st_);
            ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        }
        NDXcreateIndexLast(h, &st_);
        NDXcreateIndexTerm(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    std::vector<Item> items() {
        NDXKeyIterator *it = nullptr;
        EXPECT_EQ(NDXkeyIteratorInit("ix", out_.c_str(), 2, &it, &st_), 0) << st_.errcode;
        std::vector<Item> out;
        while (NDXkeyIterator_HasMoreKeys(it, &st_) != 0) {
            NDXkeyIterator_GetNextKey(it, &st_);
            Item item{};
            char area[64];
            int32_t length = -1;
            NDXkeyIterator_GetItem(it, &item.type, &item.number, &item.value, area, sizeof area, &length, &st_);
            EXPECT_EQ(st_.retcode, 0) << st_.errcode;
            // The text is copied out of area before GetItemString reuses the same buffer for the
            // stored key bytes.
            item.text.assign(area, static_cast<std::size_t>(length));
            NDXkeyIterator_GetItemString(it, area, sizeof area, &length, &st_);
            EXPECT_EQ(st_.retcode, 0) << st_.errcode;
            item.bytes.assign(area, area + length);
            out.push_back(item);
        }
        NDXkeyIteratorTerm(it, &st_);
        return out;
    }
};

TEST_F(ItemKeyIteratorTest, NumericKeysGiveTheirItemNumberAndValue) {
    std::set<std::pair<int32_t, double>> numeric;
    for (const Item &i : items()) {
        if (i.type != 'N') continue;
        numeric.emplace(i.number, i.value);
        EXPECT_EQ(i.text, "");
    }
    // The set collapses repeated keys of one item, so the check needs exactly these two items,
    // each with its own value.
    EXPECT_EQ(numeric, (std::set<std::pair<int32_t, double>>{{3, -2.5}, {300, 1e6}}));
}

TEST_F(ItemKeyIteratorTest, ItemStringsAreTheStoredKeys) {
    std::set<std::vector<uint8_t>> stored;
    // The stored bytes of every key go into one set, and the encoding of item 3 = -2.5 must be
    // among them.
    for (const Item &i : items()) stored.insert(i.bytes);
    // -2.5 encodes without zero bytes, so its key is stored whole.
    EXPECT_TRUE(stored.contains(ndx::numericItemKey(3, -2.5)));
}

// Digits are one run with the marks around them, so their grams carry the
// marks; the letters of "RED" are a word run of their own, without marks.
TEST_F(ItemKeyIteratorTest, CharacterKeysGiveTheTextBetweenTheirMarks) {
    bool starts = false;
    bool ends = false;
    bool word = false;
    for (const Item &i : items()) {
        if (i.type != 'C') continue;
        // Each character key's text must be a piece of "12345 RED"; no key may give text found in
        // neither value.
        EXPECT_NE(std::string("12345 RED").find(i.text), std::string::npos) << i.text;
        if (i.number == 7 && !i.text.empty() && std::string("12345").starts_with(i.text)) starts = true;
        if (i.number == 7 && !i.text.empty() && std::string("12345").ends_with(i.text)) ends = true;
        // The RED key is expected to carry item number 0, not 8.
        if (i.number == 0 && i.text == "RED") word = true;
    }
    EXPECT_TRUE(starts);
    EXPECT_TRUE(ends);
    EXPECT_TRUE(word);
}

}  // namespace
