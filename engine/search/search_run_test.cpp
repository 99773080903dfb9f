/*
 * Tests the exported search call end to end: each test builds a small index in the fixture's
 * output directory, runs NDXsearchIndex (or an older entry point) with a query or struct
 * condition, and reads the answer back through the result-handle calls or the bytes of a result
 * file. SearchTest supplies the builders (textParm, query, oneWord) and readers (search, records,
 * docs, countedDocuments) the tests chain together. RestrictionTest adds documents with separator
 * marks and a field, and KeptHandleTest adds writers that change an index under a kept search
 * handle. The random tests compare each answer with Oracle, a brute-force scan of the documents'
 * words, in both posting storage forms. A search's status lands in the fixture's st_, so each
 * check reads st_ right after the call it belongs to.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include "indexing/build_api_fixture.h"
#include "frame/test_support.h"
#include "frame/trace.h"
#include "ndx_search.h"
#include "ndx_storage.h"
#include "search/search_test_util.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::Doc;

// The code page of every index and condition here unless a test sets another; an index and the
// conditions searching it must agree on it, as the UTF-8 test shows by setting 34 on both sides.
constexpr uint8_t kPage = 1;

// Creation parameters of a full-text index. disable and word_rule pass through so that tests can
// build a case-folded index (disable 1) or one under separating rule 1, where digits are word
// characters. With block_threshold -1 the postings stay in the sequential file, which
// StorageFormTest asserts; block storage is chosen by overriding the threshold.
NDXCreateParm textParm(uint8_t disable = 0, uint8_t word_rule = 0) {
    NDXCreateParm p{};
    p.index_type = 2;
    p.codepage = kPage;
    p.index_purpose = 1;
    p.disable = disable;
    p.word_rule = word_rule;
    p.block_threshold = -1;
    p.block_size = 0xFFFF;
    return p;
}

// A query-type condition in kPage. Only the pointer to the query text is stored, so the text must
// stay alive until the search that uses the condition has returned.
NDXSearchCond query(const char *q) {
    NDXSearchCond c{};
    c.codepage = kPage;
    c.cond_type = NDX_COND_QUERY;
    c.query = q;
    return c;
}

// Fixture of the search tests; every helper leaves the last call's status in st_ for the test to
// check.
class SearchTest : public BuildApiTest {
protected:
    // Builds a new index named by the fixture ('N') from the given documents.
    void buildText(const std::vector<Doc> &docs, uint8_t disable = 0, uint8_t word_rule = 0) {
        const NDXCreateParm p = textParm(disable, word_rule);
        build('N', docs, &p);
    }

    // Runs a search into an in-memory result; the caller releases it.
    NDXResult search(const NDXSearchCond &cond, const char *idxname = "ix") {
        // An in-memory result (a result handle) in data form 1, so one record per occurrence is
        // kept.
        NDXResult r{};
        r.res_type = NDX_RESULT_HANDLE;
        r.res_dataform = 1;
        // A null search handle lets the call use a private one. The result is returned even when
        // the search fails, so callers check st_ and release the handle themselves.
        NDXsearchIndex(nullptr, idxname, out_.c_str(), nullptr, cond, nullptr, nullptr, nullptr, &r, &st_);
        return r;
    }

    // Every record of an in-memory result, read by position.
    std::vector<NDXOcc> records(NDXResult &r) {
        // Sized from result_occnum, so the buffer holds exactly the records the search reported.
        std::vector<NDXOcc> occs(static_cast<std::size_t>(r.result_occnum));
        NDXStatus st{};
        // A result must be opened before it is read; GetResult on an unopened result fails, as
        // ResultHandleReadsByPositionAndByDocument shows.
        NDXsearchIndex_OpenResult(r.res_handle, nullptr, &st);
        EXPECT_EQ(st.retcode, 0);
        // Reads from record 0 for result_occnum records; the returned cursor is the offset after
        // the last record read, so it equals the count when every record arrived.
        const int32_t cursor =
            NDXsearchIndex_GetResult(r.res_handle, 0, r.result_occnum, occs.data(), nullptr, nullptr, &st);
        EXPECT_EQ(cursor, r.result_occnum);
        // Closing does not release: the caller still owns the handle and must call ReleaseResult.
        NDXsearchIndex_CloseResult(r.res_handle, nullptr, &st);
        return occs;
    }

    // The documents a condition finds; the search must succeed.
    std::set<int32_t> docs(const NDXSearchCond &cond, const char *what) {
        // Succeeds only if the search does; the set of distinct document numbers must equal
        // result_docnum, which catches a count that disagrees with the records.
        NDXResult r = search(cond);
        EXPECT_EQ(st_.retcode, 0) << what << ": " << st_.errcode;
        std::set<int32_t> found;
        for (const NDXOcc &o : records(r)) found.insert(o.docno);
        EXPECT_EQ(static_cast<int32_t>(found.size()), r.result_docnum) << what;
        // Released here, so a caller of docs never holds a result handle.
        NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
        return found;
    }

    // The query text doubles as the label in failure messages.
    std::set<int32_t> docs(const char *q) { return docs(query(q), q); }

    // The documents a condition finds, counted only in data form 2: a
    // search that reads no positions of its own.
    int32_t countedDocuments(const char *q) {
        NDXResult r{};
        r.res_type = NDX_RESULT_COUNT;
        r.res_dataform = 2;
        NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query(q), nullptr, nullptr, nullptr, &r, &st_);
        EXPECT_EQ(st_.retcode, 0) << q << ": " << st_.errcode;
        EXPECT_EQ(r.result_occnum, r.result_docnum) << q;
        return r.result_docnum;
    }
};

// A struct condition of one word record.
NDXSearchCond oneWord(const NDXStructWord &w) {
    NDXSearchCond c{};
    c.codepage = kPage;
    c.cond_type = NDX_COND_STRUCT;
    c.struct_num = 1;
    c.struct_word = &w;
    c.struct_order = "1";
    return c;
}

// * keeps documents with both words, + either, - the first without the second, and ! the index's
// documents without the word: "!alpha" gives 2 and 4. A quoted phrase needs its words adjacent and
// in order, so "beta alpha" finds nothing although document 1 holds both. A word in no document
// gives an empty set, not an error.
TEST_F(SearchTest, OperatorsCombineDocumentSets) {
    buildText({{1, "alpha beta"}, {2, "beta gamma"}, {3, "alpha gamma"}, {4, "delta"}});
    const struct {
        const char *query;
        std::set<int32_t> expected;
    } cases[] = {
        {"alpha", {1, 3}},
        {"alpha * beta", {1}},
        {"alpha + delta", {1, 3, 4}},
        {"gamma - alpha", {2}},
        {"(alpha + beta) * gamma", {2, 3}},
        {"!alpha", {2, 4}},
        {"omega", {}},
        {"\"alpha beta\"", {1}},
        {"\"beta alpha\"", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(docs(c.query), c.expected) << c.query;
}

// Masked words are patterns over the word keys: the first mask character
// stands for any run, the second for one character; an end that is a mask
// is open.
TEST_F(SearchTest, MaskedWordsExpandOverTheWordKeys) {
    // Worked cases: "al?ha" fits alpha and aloha but not alphabet, whose end is not a mask;
    // "alph?" ends in a mask and so is open, taking in alphabet. "al*e" fits Alpine in document 4
    // through case folding. With "<x?>" the letter x becomes the one-character mask, so
    // "alphx<x?>" behaves like "alph?"; with "<x!>" it is '!' instead, so "alp!a" fits only alpha.
    buildText({{1, "alphabet"}, {2, "alpha"}, {3, "aloha"}, {4, "Alpine ridge"}, {5, "beta alpha"}, {6, "al"}});
    const struct {
        const char *query;
        std::set<int32_t> expected;
    } cases[] = {
        {"alpha*", {1, 2, 5}},
        {"al*", {1, 2, 3, 4, 5, 6}},
        {"*pha", {2, 5}},
        {"*ph*", {1, 2, 5}},
        {"al?ha", {2, 3, 5}},
        {"al??a", {2, 3, 5}},
        {"a*a", {2, 3, 5}},
        {"al*e", {4}},
        {"alph?", {1, 2, 5}},  // an open end: any run may follow the one character
        {"?lpine", {4}},
        {"alphx<x?>", {1, 2, 5}},  // the option names the masks
        {"alp!a<x!>", {2, 5}},
        {"\"beta al*\"", {5}},
        {"\"al* ridge\"", {4}},
        {"\"al?ha ridge\"", {}},
        {"zz*", {}},
        {"alpha<x?>", {2, 5}},  // a mask option the word does not use changes nothing
    };
    for (const auto &c : cases) EXPECT_EQ(docs(c.query), c.expected) << c.query;
    // Case counts when asked for: the pattern then fits only keys of its case.
    EXPECT_EQ(docs("Al*#C"), (std::set<int32_t>{4}));
}

// The occurrence of a masked word carries the length of the key it fits,
// so that the next word of a phrase is expected right after it.
TEST_F(SearchTest, MaskedOccurrencesHaveTheLengthOfTheirKey) {
    // Blanks take no position: x is at 1, alphabet at 2 and y at 10 = 2 + 8. The phrase record
    // starts at 2 with length 9, alphabet's 8 letters plus y's 1, so y is looked for right after
    // the key the mask fitted.
    buildText({{1, "x alphabet y"}});
    NDXResult r = search(query("\"al* y\""));
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    const std::vector<NDXOcc> occs = records(r);
    ASSERT_EQ(occs.size(), 1u);
    EXPECT_EQ(occs[0].position, 2);
    EXPECT_EQ(occs[0].length, 9);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
}

// Stop words are keys without postings: a masked word that fits one skips
// it and says so in bit 1 of retrieve_status.
TEST_F(SearchTest, MaskedWordsSkipKeysWithoutPostings) {
    // "then" is made a stop word: its key exists but has no postings.
    std::ofstream(dir_.file("stop.txt")) << "then\n";
    const NDXStopWordList list{"stop.txt"};
    NDXCreateParm p = textParm();
    p.stop_word_list_num = 1;
    p.paStopWordList = &list;
    // Worked cases: "the*" fits then, there and theme; then is skipped, so documents 1 (there) and
    // 2 (theme) are found, document 3 (only then) is not, and bit value 2 is set. "th?n" fits only
    // then and so finds nothing, yet still sets the bit; words that fit no stop word leave it
    // clear.
    build('N', {{1, "then there"}, {2, "theme"}, {3, "then"}}, &p);
    const struct {
        const char *query;
        std::set<int32_t> expected;
        uint8_t status;
    } cases[] = {{"the*", {1, 2}, 2}, {"th?n", {}, 2}, {"there", {1}, 0}, {"*eme", {2}, 0}};
    for (const auto &c : cases) {
        NDXResult r = search(query(c.query));
        ASSERT_EQ(st_.retcode, 0) << c.query << ": " << st_.errcode;
        std::set<int32_t> found;
        for (const NDXOcc &o : records(r)) found.insert(o.docno);
        EXPECT_EQ(found, c.expected) << c.query;
        // Only bit value 2 is compared; other bits of retrieve_status are left unchecked here.
        EXPECT_EQ(st_.retrieve_status & 2, c.status) << c.query;
        NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
    }
}

// With stemming a word finds the keys of its inflected forms; a word too
// long to stem is refused.
TEST_F(SearchTest, StemmingFindsInflectedForms) {
    // making%STEM finds make, makes, maker and Making (folded) but not mat; plain "making" finds
    // only document 9.
    buildText({{1, "make"}, {2, "makes"}, {3, "maker"}, {4, "mat"}, {5, "box"}, {6, "knife"}, {7, "stop"},
               {8, "store"}, {9, "Making"}});
    const struct {
        const char *query;
        std::set<int32_t> expected;
    } cases[] = {
        {"making%STEM", {1, 2, 3, 9}},
        {"making", {9}},
        {"boxes%STEM", {5}},
        {"knives%STEM", {6}},
        {"stopped%STEM", {7}},
    };
    for (const auto &c : cases) EXPECT_EQ(docs(c.query), c.expected) << c.query;
    // With stemming and case kept, MAKING finds nothing while Making finds document 9 alone.
    NDXStructWord w = ndx::testing::structWord("MAKING");
    w.stemming = 1;
    w.casesens = 'C';
    EXPECT_EQ(docs(oneWord(w), "MAKING#C"), (std::set<int32_t>{}));
    w.wordp = "Making";
    EXPECT_EQ(docs(oneWord(w), "Making#C"), (std::set<int32_t>{9}));
    // A word of 385 letters is refused with retcode 17 and kStemmedWordTooLong when stemming is
    // asked for; without stemming the same word is looked up normally and simply found in no
    // document.
    const std::string long_word(385, 'a');
    w = ndx::testing::structWord(long_word.c_str());
    w.stemming = 1;
    search(oneWord(w));
    EXPECT_EQ(st_.retcode, 17);
    EXPECT_EQ(st_.errcode, 1308);
    w.stemming = 0;
    EXPECT_EQ(docs(oneWord(w), "long word without stemming"), (std::set<int32_t>{}));
}

// More than mask_limit occurrences of one masked word: the list is cut in
// document order and bit 0 of retrieve_status says so; limits below 1000
// count as 1000.
TEST_F(SearchTest, MaskLimitCutsTheMergedList) {
    // 1200 documents, each holding one word "w" plus a letter, so every document fits "w*" with
    // exactly one occurrence and counts of documents equal counts of occurrences.
    std::vector<Doc> corpus;
    for (int32_t d = 1; d <= 1200; ++d) corpus.push_back({d, "w" + std::string(1, static_cast<char>('a' + d % 26))});
    buildText(corpus);
    const struct {
        int32_t mask_limit;
        int32_t documents;
        uint8_t status;
    } cases[] = {{0, 1000, 1}, {999, 1000, 1}, {1100, 1100, 1}, {1200, 1200, 0}, {5000, 1200, 0}};
    for (const auto &c : cases) {
        NDXSearchCond cond = query("w*");
        cond.mask_limit = c.mask_limit;
        NDXResult r = search(cond);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        EXPECT_EQ(r.result_docnum, c.documents) << c.mask_limit;
        EXPECT_EQ(st_.retrieve_status & 1, c.status) << c.mask_limit;
        const std::vector<NDXOcc> occs = records(r);
        ASSERT_FALSE(occs.empty());
        // The last record's document equals the count because the cut keeps the list's beginning
        // in ascending document order, and documents are numbered from 1.
        EXPECT_EQ(occs.back().docno, c.documents) << "the first documents are kept";
        NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
    }
}

// Mask characters are checked when the word is prepared: they must differ
// and have a normalized form in the page.
TEST_F(SearchTest, MaskCharactersAreChecked) {
    buildText({{1, "alpha"}});
    NDXStructWord w = ndx::testing::structWord("al*");
    const struct {
        char masks[2];
        int32_t retcode;
        int32_t errcode;
    } cases[] = {{{'*', '*'}, 111, 1109}, {{'*', 0}, 0, 0}};
    for (const auto &c : cases) {
        w.mask[0] = c.masks[0];
        w.mask[1] = c.masks[1];
        NDXResult r = search(oneWord(w));
        EXPECT_EQ(st_.retcode, c.retcode) << static_cast<int>(c.masks[1]);
        EXPECT_EQ(st_.errcode, c.errcode) << static_cast<int>(c.masks[1]);
        // A result handle is released only when the search succeeded, since only then is one
        // expected.
        if (st_.retcode == 0) NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
    }
}

TEST_F(SearchTest, OccurrencesCarryPositionAndLengthInWordOrder) {
    // "one two one": each word has 3 letters and blanks take no position, so the words stand at 1,
    // 4 and 7.
    buildText({{7, "one two one"}});
    NDXResult r = search(query("one + two"));
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    // A query condition searches the full-text part, and processed_index says so.
    EXPECT_EQ(st_.processed_index, NDX_PROCESSED_FULL);
    const std::vector<NDXOcc> occs = records(r);
    ASSERT_EQ(occs.size(), 3u);
    const std::pair<int32_t, uint16_t> expected[] = {{1, 3}, {4, 3}, {7, 3}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(occs[i].docno, 7);
        EXPECT_EQ(occs[i].position, expected[i].first);
        EXPECT_EQ(occs[i].length, expected[i].second);
        EXPECT_EQ(occs[i].quality, 100);
    }
    // 0x80 is the flag a result file's header uses to mark its records ascending by document (a
    // file marked so whose documents descend is refused in MalformedResultFilesAreRefused).
    EXPECT_EQ(r.res_flags & 0x80, 0x80);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
}

TEST_F(SearchTest, CaseSensitivityAndFoldedIndexes) {
    buildText({{1, "Word"}, {2, "word"}});
    // Without #C a word finds both spellings; with #C only the exact one.
    EXPECT_EQ(docs("word"), (std::set<int32_t>{1, 2}));
    EXPECT_EQ(docs("Word#C"), (std::set<int32_t>{1}));
    std::filesystem::remove_all(out_ + "/ix");
    // Built anew with disable 1: the keys are folded, so even "WORD#C" finds both documents,
    // because case is no longer there to tell them apart.
    buildText({{1, "Word"}, {2, "word"}}, 1);
    EXPECT_EQ(docs("WORD#C"), (std::set<int32_t>{1, 2}));
}

// Word keys of a UTF-8 index are stored in 16-bit units: words of Latin,
// Greek and Cyrillic letters are found in every lookup form, folded or not.
TEST_F(SearchTest, Utf8IndexesFindTheirWordKeys) {
    const std::vector<Doc> texts = {{1, "Making boxes"}, {2, "the maker stopped"},
                                    {3, "\xCE\xB1\xCE\xBB\xCF\x86\xCE\xB1 \xD0\xBC\xD0\xB8\xD1\x80"},
                                    {4, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E word"}};
    const struct {
        const char *query;
        std::set<int32_t> expected;
    } cases[] = {
        {"making", {1}},
        {"MAKER", {2}},
        {"\"maker stopped\"", {2}},
        {"mak*", {1, 2}},
        {"st?pped", {2}},
        {"making%STEM", {1, 2}},
        {"\xCE\x91\xCE\x9B\xCE\xA6\xCE\x91", {3}},  // upper-case Greek
        {"\xD0\xBC\xD0\xB8\xD1\x80", {3}},
        {"\xE6\x97\xA5\xE6\x9C\xAC", {4}},  // grams stay as they were
        {"word * \xE8\xAA\x9E", {4}},
    };
    // Every case must hold whether or not the index folds its keys, and with the condition in the
    // same code page 34 as the index.
    for (const uint8_t disable : {uint8_t{0}, uint8_t{1}}) {
        std::filesystem::remove_all(out_ + "/ix");
        NDXCreateParm p = textParm(disable);
        p.codepage = 34;
        build('N', texts, &p);
        for (const auto &c : cases) {
            NDXSearchCond cond = query(c.query);
            cond.codepage = 34;
            EXPECT_EQ(docs(cond, c.query), c.expected) << c.query << " disable " << int{disable};
        }
    }
}

TEST_F(SearchTest, GramsCoverOtherRunsOfEveryLength) {
    // Digits are not word characters under rule 0: they are indexed as grams.
    buildText({{1, "ab 12345"}, {2, "ab 1234"}, {3, "ab 2345"}, {4, "x 9"}});
    const struct {
        const char *query;
        std::set<int32_t> expected;
    } cases[] = {
        {"12", {1, 2}},        // one gram
        {"123", {1, 2}},       // two overlapping pieces
        {"2345", {1, 3}},      // two pieces
        {"12345", {1}},        // three pieces, the last overlapping
        {"1", {1, 2}},         // prefix scan
        {"9", {4}},            // prefix scan of a one-character run
        {"\"ab 2345\"", {3}},  // phrase of a word run and an other run
        {"135", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(docs(c.query), c.expected) << c.query;
}

TEST_F(SearchTest, BothHalvesAndDeletedOrReplacedDocuments) {
    // The first build makes the main half; 'A' adds a supplementary half in which document 2 is
    // replaced and document 4 added.
    buildText({{1, "red"}, {2, "red blue"}, {3, "blue"}});
    const NDXCreateParm p = textParm();
    build('A', {{2, "green", NDX_DOC_REPLACEMENT}, {4, "red"}}, &p);
    // The replacement hides document 2's old words: red is found in 1 and 4, blue only in 3, and
    // green in 2.
    EXPECT_EQ(docs("red"), (std::set<int32_t>{1, 4}));
    EXPECT_EQ(docs("green"), (std::set<int32_t>{2}));
    EXPECT_EQ(docs("blue"), (std::set<int32_t>{3}));
}

TEST_F(SearchTest, WithinUnitAndUsesSeparatorMarks) {
    // Full stops before a blank end sentences (separator 0).
    buildText({{1, "cat dog. bird"}, {2, "cat. dog"}});
    // "*0" joins two words only inside one unit of separator 0; plain "*" joins them anywhere in
    // the document.
    EXPECT_EQ(docs("cat * dog"), (std::set<int32_t>{1, 2}));
    EXPECT_EQ(docs("cat *0 dog"), (std::set<int32_t>{1}));
    EXPECT_EQ(docs("dog *0 bird"), (std::set<int32_t>{}));
}

TEST_F(SearchTest, DocumentLimitStopsTheSearchAndSaysSo) {
    std::vector<Doc> many;
    for (int32_t d = 1; d <= 50; ++d) many.push_back({d, "match"});
    buildText(many);
    NDXSearchCond c = query("match");
    // A negative discon_count stops the search after that many documents (10 here) and sets
    // NDX_RETRIEVE_CUT_SHORT; 0 sets no limit, finding all 50 with retrieve_status 0.
    c.discon_count = -10;
    NDXResult r = search(c);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    EXPECT_EQ(r.result_docnum, 10);
    EXPECT_EQ(st_.retrieve_status & NDX_RETRIEVE_CUT_SHORT, NDX_RETRIEVE_CUT_SHORT);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
    c.discon_count = 0;
    r = search(c);
    EXPECT_EQ(r.result_docnum, 50);
    EXPECT_EQ(st_.retrieve_status, 0);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
}

// A document whose separator marks and one field stand before the words
// whose indexes are given (words separated by single blanks).
struct MarkedDoc {
    int32_t docno;
    std::string text;
    int16_t separator;
    std::vector<int> marked_words;
    int field_word = -1;  // the field covers this word
};

class RestrictionTest : public SearchTest {
protected:
    // Skips index blanks to reach the start of word index; the text must use single blanks and
    // index must be less than its number of words.
    static const char *wordStart(const std::string &text, int index) {
        const char *p = text.data();
        for (int i = 0; i < index; ++i) p = std::strchr(p, ' ') + 1;
        return p;
    }

    // Builds through the fixture's init handle one document at a time, so each document can carry
    // boundary information.
    void buildMarked(const std::vector<MarkedDoc> &docs) {
        const NDXCreateParm p = textParm();
        void *h = init('N', &p);
        ASSERT_EQ(st_.retcode, 0);
        for (const MarkedDoc &d : docs) {
            // Every mark of a document gets the same separator number; where holds the matching
            // start pointers.
            std::vector<int16_t> numbers(d.marked_words.size(), d.separator);
            std::vector<const char *> where;
            // The pointers point into d.text itself, the same buffer passed to
            // NDXcreateIndexOneDoc, so the build can place each mark within the text.
            for (int w : d.marked_words) where.push_back(wordStart(d.text, w));
            NDXFieldBoundary field{};
            NDXBoundaryInfo b{};
            b.delimiter_count = static_cast<int32_t>(numbers.size());
            b.delimiter_NO = numbers.data();
            b.boundary_ptr = where.data();
            if (d.field_word >= 0) {
                field.fld_number = 258;
                field.fld_start_ptr = wordStart(d.text, d.field_word);
                // The field ends at the blank after its word: for "bb" in "aa bb x" it covers
                // exactly bb.
                field.fld_end_ptr = field.fld_start_ptr + std::strcspn(field.fld_start_ptr, " ");
                b.fld_count = 1;
                b.fld_boundary = &field;
            }
            int32_t start = 0;
            NDXcreateIndexOneDoc(h, d.text.data(), static_cast<int32_t>(d.text.size()), d.docno, &start, &b, &st_);
            ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        }
        // The build is completed and committed ('G') before any search may see the index.
        NDXcreateIndexLast(h, &st_);
        NDXcreateIndexTerm(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0);
    }

    std::set<int32_t> structDocs(const NDXStructWord &w) { return docs(oneWord(w), "struct word"); }

    static NDXStructWord word(const char *text) { return ndx::testing::structWord(text); }
};

TEST_F(RestrictionTest, EvenUnitsOfASeparator) {
    // x stands in unit 3 of document 1 and in unit 4 of document 2.
    buildMarked({{1, "aa bb x", 3, {1, 2}}, {2, "aa bb cc x", 3, {1, 2, 3}}, {3, "x", 3, {}}});
    NDXStructWord w = word("x");
    EXPECT_EQ(structDocs(w), (std::set<int32_t>{1, 2, 3}));
    // rangenum -1 with range_dlmno 3 restricts to even units of separator 3, leaving only document
    // 2.
    w.rangenum = -1;
    w.range_dlmno = 3;
    EXPECT_EQ(structDocs(w), (std::set<int32_t>{2}));
}

TEST_F(RestrictionTest, UnitIntervalsAndFields) {
    // Document 1: x in unit 3, field over bb. Document 2: x in unit 1 (before any mark), field
    // over cc.
    buildMarked({{1, "aa bb x", 3, {1, 2}, 1}, {2, "x bb cc", 3, {1, 2}, 2}});
    const struct {
        std::vector<NDXRange> ranges;
        std::set<int32_t> expected;
    } cases[] = {
        {{{1, 1}}, {2}},
        {{{2, 3}}, {1}},
        {{{4, 9}, {1, 1}}, {2}},
        {{{4, 9}}, {}},
    };
    for (const auto &c : cases) {
        NDXStructWord w = word("x");
        w.rangenum = static_cast<int32_t>(c.ranges.size());
        w.range = c.ranges.data();
        w.range_dlmno = 3;
        EXPECT_EQ(structDocs(w), c.expected) << c.ranges[0].start;
    }
    NDXStructWord bb = word("bb");
    // A field number restricts a word to the text the field covers: bb only in document 1's field,
    // cc only in document 2's, and x in neither.
    bb.fld_number = 258;
    EXPECT_EQ(structDocs(bb), (std::set<int32_t>{1}));
    NDXStructWord cc = word("cc");
    cc.fld_number = 258;
    EXPECT_EQ(structDocs(cc), (std::set<int32_t>{2}));
    NDXStructWord x = word("x");
    x.fld_number = 258;
    EXPECT_EQ(structDocs(x), (std::set<int32_t>{}));
}

// What the skip callback does: drop is rejected, at jump_from the search is told to go on at
// jump_to, and at fail_at the callback fails; -1 matches no document and so turns an entry off.
struct SkipPlan {
    int32_t drop;
    int32_t jump_from;
    int32_t jump_to;
    int32_t fail_at;
};

// Returning non-zero stops the search; clearing accept drops the current document; setting
// next_wanted asks for a later document next.
int32_t skipper(NDXSkipDoc *d, void *user) {
    const auto *plan = static_cast<const SkipPlan *>(user);
    if (d->doc_number == plan->fail_at) return 77;
    if (d->doc_number == plan->drop) d->accept = 0;
    if (d->doc_number == plan->jump_from) d->next_wanted = plan->jump_to;
    return 0;
}

TEST_F(SearchTest, SkipCallbackDropsSkipsAheadAndStops) {
    std::vector<Doc> docs10;
    for (int32_t d = 1; d <= 10; ++d) docs10.push_back({d, "item"});
    buildText(docs10);
    // Worked: document 2 is dropped; at document 4 the next wanted is 8, so 5 to 7 are never
    // offered; 4 itself is still accepted, giving 1, 3, 4, 8, 9, 10.
    SkipPlan plan{2, 4, 8, -1};
    NDXSkipInfo skip{};
    skip.callback = skipper;
    skip.flags = NDX_SKIP_CALL;
    skip.user_data = &plan;
    NDXSearchCond c = query("item");
    c.skip_info = &skip;
    EXPECT_EQ(docs(c, "skipping"), (std::set<int32_t>{1, 3, 4, 8, 9, 10}));
    // Now document 5 is reached (no jump) and the callback returns 77: the search fails with
    // retcode 150 and the callback's value as errcode.
    plan.fail_at = 5;
    plan.jump_from = -1;
    search(c);
    EXPECT_EQ(st_.retcode, 150);
    EXPECT_EQ(st_.errcode, 77);
}

TEST_F(SearchTest, ScopeRestrictsToAnEarlierResult) {
    buildText({{1, "sun moon"}, {2, "sun"}, {3, "moon"}});
    // The scope must be a result handle; the first result is searched inside of, so it stays alive
    // until after the second search.
    NDXResult first = search(query("moon"));
    ASSERT_EQ(st_.retcode, 0);
    NDXSearchCond c = query("sun");
    c.scope = &first;
    // "sun" restricted to the documents of "moon" (1 and 3) leaves only document 1.
    NDXResult r = search(c);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    ASSERT_EQ(r.result_docnum, 1);
    EXPECT_EQ(records(r)[0].docno, 1);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
    NDXsearchIndex_ReleaseResult(first.res_handle, &st_);
}

// Reads a whole file.
std::vector<char> slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SearchTest, ResultFilesOfBothTypesAndCountsOnly) {
    // fox occurs once in document 3 and twice in document 5: 3 occurrences in 2 documents.
    buildText({{3, "fox"}, {5, "fox fox"}});
    const struct {
        char type;
        char dataform;
        std::size_t size;
        uint8_t flags;
        // Worked sizes: a file without header holds 3 records of 16 bytes; a header adds 128
        // bytes; data form 2 keeps one 4-byte document number per document, 2 here, and its header
        // flags add 0x40 to 0x80. A count writes no file at all.
        int32_t occs;  // data form 2 keeps one record per document
    } cases[] = {
        {NDX_RESULT_FILE, 1, 3 * 16, 0, 3},
        {NDX_RESULT_FILE_HEADER, 1, 128 + 3 * 16, 0x80, 3},
        {NDX_RESULT_FILE_HEADER, 2, 128 + 2 * 4, 0xC0, 2},
        {NDX_RESULT_COUNT, 0, 0, 0, 3},
        {NDX_RESULT_COUNT, 2, 0, 0, 2},
    };
    for (const auto &c : cases) {
        const std::string path = dir_.file("result.bin");
        std::filesystem::remove(path);
        NDXResult r{};
        r.res_type = c.type;
        r.res_dataform = c.dataform;
        std::snprintf(r.res_fname, sizeof r.res_fname, "%s", path.c_str());
        NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query("fox"), nullptr, nullptr, nullptr, &r, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        EXPECT_EQ(r.result_docnum, 2);
        EXPECT_EQ(r.result_occnum, c.occs);
        if (c.type == NDX_RESULT_COUNT) {
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        const std::vector<char> bytes = slurp(path);
        ASSERT_EQ(bytes.size(), c.size) << int(c.type);
        if (c.type != NDX_RESULT_FILE_HEADER) {
            NDXOcc last{};
            // The third record, at byte 32, is document 5's second fox: the first fox covers
            // positions 1 to 3, so the second starts at 4.
            std::memcpy(&last, bytes.data() + 32, 16);
            EXPECT_EQ(last.docno, 5);
            EXPECT_EQ(last.position, 4);  // blanks take no position
            continue;
        }
        // The header begins with -1, the document count and the record count as int32 values; its
        // flags are byte 12.
        int32_t header[3];
        std::memcpy(header, bytes.data(), sizeof header);
        EXPECT_EQ(header[0], -1);
        EXPECT_EQ(header[1], 2);
        EXPECT_EQ(header[2], c.occs);
        EXPECT_EQ(static_cast<uint8_t>(bytes[12]), c.flags);
    }
}

// A word named more than once with the same options is looked up once and
// its list shared by the terms; a word that differs in an option is looked
// up apart. Either way every term reports its own documents, and a count
// counts a document's records once.
TEST_F(SearchTest, RepeatedWordsShareTheirListOnlyWithTheSameOptions) {
    // wordcnt receives, per term of the query, the number of documents that term found;
    // wordcnt_num says how many entries were written.
    buildText({{1, "Word alpha"}, {2, "word word"}, {3, "alpha"}, {4, "make"}, {5, "makes"}});
    const struct {
        const char *query;
        std::set<int32_t> expected;
        std::vector<int32_t> term_documents;
    } cases[] = {
        {"word * word", {1, 2}, {2, 2}},
        {"word - word", {}, {2, 2}},
        {"word - Word#C", {2}, {2, 1}},
        {"word - word#C", {1}, {2, 1}},
        {"makes%STEM - makes", {4}, {2, 1}},
        {"Word#C + word#C", {1, 2}, {1, 1}},
        {"(word + alpha) * word#C", {2}, {2, 2, 1}},
        {"\"word word\" - word", {}, {1, 2}},
    };
    for (const auto &c : cases) {
        // Entries start at -1 so an entry the search did not write would show.
        int32_t counts[4] = {-1, -1, -1, -1};
        NDXResult r{};
        r.res_type = NDX_RESULT_HANDLE;
        r.res_dataform = 1;
        r.wordcnt = counts;
        r.wordcnt_max = 4;
        NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query(c.query), nullptr, nullptr, nullptr, &r, &st_);
        ASSERT_EQ(st_.retcode, 0) << c.query << ": " << st_.errcode;
        std::set<int32_t> found;
        for (const NDXOcc &o : records(r)) found.insert(o.docno);
        NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
        EXPECT_EQ(found, c.expected) << c.query;
        EXPECT_EQ(std::vector<int32_t>(counts, counts + r.wordcnt_num), c.term_documents) << c.query;
    }
    // The records of "word + word" in document 2 are its two words, once
    // each, whether kept or only counted.
    for (const int type : {NDX_RESULT_HANDLE, NDX_RESULT_COUNT}) {
        NDXResult r{};
        r.res_type = static_cast<char>(type);
        r.res_dataform = 1;
        NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query("word + word"), nullptr, nullptr, nullptr, &r,
                       &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        EXPECT_EQ(r.result_docnum, 2) << type;
        EXPECT_EQ(r.result_occnum, 3) << type;
        if (r.res_handle != nullptr) NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
    }
}

// Writes raw bytes to a file.
void spit(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Byte image of NDXOcc records; the brace order is docno, position, then the remaining fields, as
// the records' readers use them.
std::vector<uint8_t> occBytes(std::vector<NDXOcc> occs) {
    std::vector<uint8_t> out(occs.size() * sizeof(NDXOcc));
    std::memcpy(out.data(), occs.data(), out.size());
    return out;
}

// A 128-byte result header with the -1 marker at byte 0, zero counts and the given flags at byte
// 12.
std::vector<uint8_t> headerBytes(uint8_t flags) {
    std::vector<uint8_t> h(128, 0);
    const int32_t marker = -1;
    std::memcpy(h.data(), &marker, 4);
    h[12] = flags;
    return h;
}

// Concatenates byte vectors so a header and records can be joined in a case table.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(SearchTest, EarlierResultFilesAreOperands) {
    buildText({{1, "dog fox"}, {2, "dog"}, {3, "fox"}, {4, "cat"}});
    // A mixed-case name: a name written in a query is used as written.
    const std::string path = dir_.file("Dogs.bin");
    NDXResult r{};
    r.res_type = NDX_RESULT_FILE_HEADER;
    r.res_dataform = 2;
    std::snprintf(r.res_fname, sizeof r.res_fname, "%s", path.c_str());
    NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query("dog"), nullptr, nullptr, nullptr, &r, &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    // A result file named in quotes is an operand: its documents (1 and 2, holding dog) combine
    // with other terms like a word's, giving {1} with fox and {1, 2, 4} with cat.
    EXPECT_EQ(docs(("'" + path + "' * fox").c_str()), (std::set<int32_t>{1}));
    EXPECT_EQ(docs(("cat + '" + path + "'").c_str()), (std::set<int32_t>{1, 2, 4}));
    // A type-1 file in any document order; document 9 is not in the index.
    const std::string plain = dir_.file("plain.bin");
    // Records of a file without header may come in any document order; document 9 has no entry in
    // the index and is left out of the answer.
    spit(plain, occBytes({{9, 1, 0, 100, 0, {}}, {3, 2, 1, 100, 0, {}}, {4, 1, 0, 100, 0, {}}}));
    EXPECT_EQ(docs(("'" + plain + "'").c_str()), (std::set<int32_t>{3, 4}));
}

TEST_F(SearchTest, MalformedResultFilesAreRefused) {
    buildText({{1, "dog"}});
    const NDXOcc good{1, 1, 0, 100, 0, {}};
    const struct {
        std::vector<uint8_t> bytes;
        int32_t retcode;
        int32_t errcode;
    } cases[] = {
        {std::vector<uint8_t>(20, 0), 107, 810},
        {headerBytes(0x40) + std::vector<uint8_t>(6, 0), 107, 808},
        {headerBytes(0) + std::vector<uint8_t>(20, 0), 107, 809},
        {occBytes({{-5, 1, 0, 100, 0, {}}}), 22, 153},
        {occBytes({{1, 0, 0, 100, 0, {}}}), 22, 153},
        {occBytes({{1, 5, 0, 100, 0, {}}, {1, 2, 0, 100, 0, {}}}), 22, 154},
        // The same, with another document between the two records.
        {occBytes({{1, 5, 0, 100, 0, {}}, {3, 1, 0, 100, 0, {}}, {1, 2, 0, 100, 0, {}}}), 22, 154},
        {headerBytes(0x80) + occBytes({{3, 1, 0, 100, 0, {}}, good}), 107, 814},
        {headerBytes(0) + occBytes({{3, 1, 0, 100, 0, {}}, good}), 0, 0},
    };
    const std::string path = dir_.file("bad.bin");
    for (const auto &c : cases) {
        spit(path, c.bytes);
        NDXStructWord w = ndx::testing::structWord(path.c_str());
        w.type = NDX_WORD_BACKREF;
        NDXResult res = search(oneWord(w));
        // The release goes to its own status so st_ keeps the search's codes for the checks below.
        NDXStatus released{};
        NDXsearchIndex_ReleaseResult(res.res_handle, &released);
        EXPECT_EQ(st_.retcode, c.retcode) << c.errcode;
        EXPECT_EQ(st_.errcode, c.errcode);
    }
    NDXResult res{};
    res.res_type = NDX_RESULT_COUNT;
    NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query(("'" + dir_.file("none.bin") + "'").c_str()), nullptr,
                   nullptr, nullptr, &res, &st_);
    // A result file that does not exist is an open error, retcode 3.
    EXPECT_EQ(st_.retcode, 3);
    // Only a regular file is a result: a FIFO (which would block) and a
    // device (which reads as endless zeros) are refused as open errors.
    const std::string fifo = dir_.file("fifo.bin");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, /dev/zero and a directory are each refused with kSearchBackrefOpen before being
    // read.
    for (const std::string &special : {fifo, std::string("/dev/zero"), dir_.path()}) {
        NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query(("'" + special + "'").c_str()), nullptr, nullptr,
                       nullptr, &res, &st_);
        EXPECT_EQ(st_.retcode, 3) << special;
        EXPECT_EQ(st_.errcode, 5409) << special;
    }
}

TEST_F(SearchTest, OlderEntryPointsWriteATypeOneFileAndReturnCounts) {
    buildText({{1, "red fish"}, {2, "blue fish"}, {3, "red"}});
    const std::string outpath = dir_.file("older");
    std::filesystem::create_directories(outpath);
    const std::string result = outpath + "/r.bin";
    // The older calls write a file of 16-byte records without header and return the document and
    // record counts through d and o.
    NDXStructWord words[2] = {ndx::testing::structWord("RED"), ndx::testing::structWord("fish")};
    words[0].casesens = 'C';
    NDXSimpleOption options{};
    options.Operator.op = 'O';
    options.casesens = 'N';
    options.precision = 100;
    // Two words joined by op ('A' for all, 'O' for any), with one case option for the whole call.
    const auto retrieve = [&](char op, char casesens, int32_t *d, int32_t *o) {
        NDXOperator oper{};
        oper.op = op;
        NDXretrieve(2, words, oper, casesens, "ix", out_.c_str(), "r.bin", outpath.c_str(), kPage, d, o, &st_);
    };
    const struct {
        const char *name;
        std::function<void(int32_t *, int32_t *)> call;
        int32_t docs;
        int32_t occs;
    } cases[] = {
        {"query",
         [&](int32_t *d, int32_t *o) {
             NDXsearchQuery("red * fish", "ix", out_.c_str(), "r.bin", outpath.c_str(), kPage, nullptr, 0, d, o, &st_);
         },
         1, 2},
        {"simple",
         [&](int32_t *d, int32_t *o) {
             NDXsimpleSearch("red fish", options, "ix", out_.c_str(), "r.bin", outpath.c_str(), kPage, nullptr, d, o,
                             &st_);
         },
         3, 4},
        {"struct",
         [&](int32_t *d, int32_t *o) {
             // Set to 'N' inside the lambda, so this and every later case search red without
             // regard to case; the retrieve cases pass their own case option.
             words[0].casesens = 'N';
             NDXsearch(2, words, "1 - 2", "ix", out_.c_str(), "r.bin", nullptr, outpath.c_str(), kPage, nullptr, 0,
                       nullptr, d, o, &st_);
         },
         1, 1},
        {"retrieve and, case ignored", [&](int32_t *d, int32_t *o) { retrieve('A', 'N', d, o); }, 1, 2},
        {"retrieve and, case kept", [&](int32_t *d, int32_t *o) { retrieve('A', 'C', d, o); }, 0, 0},
        {"retrieve or", [&](int32_t *d, int32_t *o) { retrieve('O', 'N', d, o); }, 3, 4},
    };
    for (const auto &c : cases) {
        std::filesystem::remove(result);
        int32_t d = -1;
        int32_t o = -1;
        c.call(&d, &o);
        ASSERT_EQ(st_.retcode, 0) << c.name << ": " << st_.errcode;
        EXPECT_EQ(d, c.docs) << c.name;
        EXPECT_EQ(o, c.occs) << c.name;
        // Each file holds exactly the records counted, 16 bytes each.
        EXPECT_EQ(slurp(result).size(), static_cast<std::size_t>(c.occs) * 16) << c.name;
    }
    int32_t d = 0;
    int32_t o = 0;
    // A null result file name gives kSearchQueryResultName; a 230-character name makes the path
    // too long, giving kSearchQueryResultPath.
    NDXsearchQuery("red", "ix", out_.c_str(), nullptr, outpath.c_str(), kPage, nullptr, 0, &d, &o, &st_);
    EXPECT_EQ(st_.errcode, 1610);
    const std::string long_name(230, 'f');
    NDXsearchQuery("red", "ix", out_.c_str(), long_name.c_str(), outpath.c_str(), kPage, nullptr, 0, &d, &o, &st_);
    EXPECT_EQ(st_.errcode, 1611);
    // A case option other than 'C' or 'N' is refused with kRetrieveCase.
    retrieve('A', 'x', &d, &o);
    EXPECT_EQ(st_.retcode, 106);
    EXPECT_EQ(st_.errcode, 1084);
    int marker = 0;
    // A non-null reserved pointer of NDXsearch gives kOlderSearchReserved.
    NDXsearch(2, words, "1", "ix", out_.c_str(), "r.bin", nullptr, outpath.c_str(), kPage, nullptr, 0, &marker, &d, &o,
              &st_);
    EXPECT_EQ(st_.retcode, 115);
    EXPECT_EQ(st_.errcode, 1086);
}

// A word with a mask character and mask_priority 1 is matched exactly, with
// its masks, whatever its matching level; without either it is matched
// approximately, its mask characters taken as they are.
TEST_F(SearchTest, MaskPriorityMatchesAMaskedWordExactlyBelowFullPrecision) {
    buildText({{1, "fish"}, {2, "fist"}, {3, "dish"}, {4, "fis?"}});
    const struct {
        const char *word;
        int32_t mask_priority;
        int32_t retcode;
        std::set<int32_t> expected;
    } cases[] = {
        {"fis?", 1, 0, {1, 2}},
        {"*ish", 1, 0, {1, 3}},
        {"fis?", 0, 0, {4}},
        {"fish", 1, 0, {1}},
    };
    for (const auto &c : cases) {
        NDXStructWord w = ndx::testing::structWord(c.word);
        // A precision of 80 puts every word below full precision.
        w.precision = 80;
        w.mask_priority = c.mask_priority;
        w.mask[0] = '*';
        w.mask[1] = '?';
        const NDXSearchCond cond = oneWord(w);
        NDXResult r = search(cond);
        EXPECT_EQ(st_.retcode, c.retcode) << c.word << " " << c.mask_priority;
        if (c.retcode != 0) {
            EXPECT_EQ(st_.errcode, 5400) << c.word;
            continue;
        }
        std::set<int32_t> found;
        for (const NDXOcc &o : records(r)) found.insert(o.docno);
        EXPECT_EQ(found, c.expected) << c.word;
        NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
    }
}

TEST_F(SearchTest, MissingIndexStillLeavesAnEmptyResult) {
    NDXResult r{};
    r.res_type = NDX_RESULT_FILE_HEADER;
    r.res_dataform = 1;
    const std::string path = dir_.file("empty.bin");
    std::snprintf(r.res_fname, sizeof r.res_fname, "%s", path.c_str());
    // No index "nothing" exists: retcode 20, yet the result file is written as a bare 128-byte
    // header with a document count of 0.
    NDXsearchIndex(nullptr, "nothing", out_.c_str(), nullptr, query("x"), nullptr, nullptr, nullptr, &r, &st_);
    EXPECT_EQ(st_.retcode, 20);
    EXPECT_EQ(r.result_docnum, 0);
    EXPECT_EQ(slurp(path).size(), 128u);
    // A handle result is still made for the failed search, and it opens and reads like an empty
    // one.
    NDXResult h = search(query("x"), "nothing");
    EXPECT_EQ(st_.retcode, 20);
    ASSERT_NE(h.res_handle, nullptr);
    NDXStatus st{};
    NDXsearchIndex_OpenResult(h.res_handle, nullptr, &st);
    EXPECT_EQ(st.retcode, 0);
    NDXOcc *occ = nullptr;
    int32_t n = 0;
    NDXsearchIndex_LookResult_Doc(h.res_handle, -1, &occ, &n, nullptr, nullptr, &st);
    // 123 is the code ResultHandleReadsByPositionAndByDocument gets when reading past the last
    // record.
    EXPECT_EQ(st.retcode, 123);
    NDXsearchIndex_ReleaseResult(h.res_handle, &st);
}

TEST_F(SearchTest, CallChecksComeInOrder) {
    buildText({{1, "a"}});
    const std::string long_name(64, 'n');
    const std::string long_dir(128, 'd');
    NDXSearchCond bad_page = query("a");
    bad_page.codepage = 37;
    int marker = 0;
    // Worked cases: a non-null reserved pointer gives 115/1601; a null index name 2/1602; a
    // 64-character name 29/1231; a 128-character directory 35/1232; code page 37 gives retcode 108
    // with errcode 1603.
    const struct {
        const char *idxname;
        const char *idxdir;
        NDXSearchCond cond;
        const void *rsv;
        int32_t retcode;
        int32_t errcode;
    } cases[] = {
        {"ix", out_.c_str(), query("a"), &marker, 115, 1601},
        {nullptr, out_.c_str(), query("a"), nullptr, 2, 1602},
        {long_name.c_str(), out_.c_str(), query("a"), nullptr, 29, 1231},
        {"ix", long_dir.c_str(), query("a"), nullptr, 35, 1232},
        {"ix", out_.c_str(), bad_page, nullptr, 108, 1603},
    };
    for (const auto &c : cases) {
        NDXResult r{};
        r.res_type = NDX_RESULT_COUNT;
        NDXsearchIndex(nullptr, c.idxname, c.idxdir, nullptr, c.cond, nullptr, c.rsv, nullptr, &r, &st_);
        EXPECT_EQ(st_.retcode, c.retcode) << c.errcode;
        EXPECT_EQ(st_.errcode, c.errcode);
        // processed_index is reported even when a call check fails; for a query condition it names
        // the full-text part.
        EXPECT_EQ(st_.processed_index, NDX_PROCESSED_FULL) << c.errcode;
    }
    // An item condition with no items fails, yet reports the item part as processed.
    NDXSearchCond items{};
    items.codepage = kPage;
    items.cond_type = NDX_COND_ITEM;
    NDXResult r{};
    r.res_type = NDX_RESULT_COUNT;
    NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, items, nullptr, nullptr, nullptr, &r, &st_);
    EXPECT_NE(st_.retcode, 0);
    EXPECT_EQ(st_.processed_index, NDX_PROCESSED_ITEM);
    // A null result record is refused with kSearchResultMissing.
    NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query("a"), nullptr, nullptr, nullptr, nullptr, &st_);
    EXPECT_EQ(st_.retcode, 2);
    EXPECT_EQ(st_.errcode, 1600);
}

TEST_F(SearchTest, ANonZeroReservedByteOfTheResultRecordIsRefused) {
    buildText({{1, "a"}});
    const struct {
        const char *member;
        // One non-zero byte in any of the four reserved members is enough to refuse the call with
        // retcode 128 and errcode 1703.
        std::function<void(NDXResult &)> spoil;
    } cases[] = {
        {"reserved1", [](NDXResult &r) { r.reserved1[12] = 1; }},
        {"reserved2", [](NDXResult &r) { r.reserved2[0] = 1; }},
        {"reserved3", [](NDXResult &r) { r.reserved3[7] = 0x80; }},
        {"reserved4", [](NDXResult &r) { r.reserved4[51] = 1; }},
    };
    for (const auto &c : cases) {
        NDXResult r{};
        r.res_type = NDX_RESULT_COUNT;
        c.spoil(r);
        NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query("a"), nullptr, nullptr, nullptr, &r, &st_);
        EXPECT_EQ(st_.retcode, 128) << c.member;
        EXPECT_EQ(st_.errcode, 1703) << c.member;
    }
    // The same call with all reserved bytes zero succeeds and finds document 1.
    NDXResult clean{};
    clean.res_type = NDX_RESULT_COUNT;
    NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query("a"), nullptr, nullptr, nullptr, &clean, &st_);
    EXPECT_EQ(st_.retcode, 0);
    EXPECT_EQ(clean.result_docnum, 1);
}

// The trace of a search: the result record's fields at the start, the
// search run's own titles, and at the end the status as the caller gets it
// (processed part included) and the whole result record.
TEST_F(SearchTest, TraceShowsTheResultRecordAndTheProcessedPart) {
    buildText({{1, "a"}});
    // The switch file is created in a working directory the scratch directory enters, which turns
    // tracing on for the searches below; stderr is captured around each search.
    ndx::testing::ScratchDir cwd(/*enter=*/true);
    std::ofstream(cwd.file(ndx::trace::kSwitchFile)).put('\n');
    const auto traced = [&](char res_type) {
        NDXResult r{};
        r.res_type = res_type;
        ::testing::internal::CaptureStderr();
        NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query("a"), nullptr, nullptr, nullptr, &r, &st_);
        return ::testing::internal::GetCapturedStderr();
    };
    const std::string ok = traced(NDX_RESULT_COUNT);
    // res_type 9 makes the search fail, so its trace shows what a failing call still prints.
    const std::string failed = traced(9);
    // The switch file is removed and the switch reread so that later tests run untraced.
    std::filesystem::remove(cwd.file(ndx::trace::kSwitchFile));
    ndx::trace::refreshSwitch();

    const auto after = [](const std::string &text, const std::string &mark) {
        const std::size_t at = text.find(mark);
        return at == std::string::npos ? std::string() : text.substr(at);
    };
    const std::string ok_end = after(ok, "=== NDXsearchIndex end ===");
    for (const char *line : {" resp->res_type (", " resp->res_fname (", " resp->wordcnt_max ("}) {
        EXPECT_NE(ok.find(line), std::string::npos) << line;
    }
    // The search run's start title comes before its end title, and the result counts are printed
    // after the end title.
    EXPECT_LT(ok.find("=== Start of NDX_Search ==="), ok.find("=== End of NDX_Search ==="));
    EXPECT_NE(after(ok, "=== End of NDX_Search ===").find(" resp->result_docnum ("), std::string::npos);
    EXPECT_NE(ok_end.find(" *resp ("), std::string::npos);
    // In the closing section of both calls the processed part is printed with the same value, "
    // -128", whether the search succeeded or failed.
    for (const std::string &end : {ok_end, after(failed, "=== NDXsearchIndex end ===")}) {
        const std::string processed = after(end, " (gsp)->processed_index (");
        ASSERT_FALSE(processed.empty());
        EXPECT_EQ(processed.substr(processed.find('=') + 1, processed.find('\n') - processed.find('=') - 1),
                  "   -128");
    }
    // The failed search never reaches the search run's end title.
    EXPECT_EQ(failed.find("=== End of NDX_Search ==="), std::string::npos);
}

// Query size limits: operators nested past the limit and queries of too
// many operands are refused with a code before anything is evaluated, in a
// search and in a conversion alike; chains of one operator flatten and stay
// within the depth however long they are.
TEST_F(SearchTest, QueriesBeyondTheSizeLimitsAreRefused) {
    buildText({{1, "alpha beta"}, {2, "beta"}});
    // repeated(first, each, n) appends each n times: "alpha" plus 255 " - x" is a chain of 255
    // NOTs.
    const auto repeated = [](const std::string &first, const std::string &each, std::size_t times) {
        std::string q = first;
        for (std::size_t i = 0; i < times; ++i) q += each;
        return q;
    };
    // nested(n) wraps the query n times, alternating "+ x" and "* beta", so every level is a
    // different operator and no chain can flatten: the depth is n.
    const auto nested = [](std::size_t depth) {
        std::string q = "alpha";
        for (std::size_t i = 0; i < depth; ++i) q = "(" + q + (i % 2 == 0 ? " + x)" : " * beta)");
        return q;
    };
    const struct {
        const char *what;
        std::string query;
        int32_t retcode;
        int32_t errcode;
        int32_t docs;
    } cases[] = {
        {"8000 NOTs in a chain", repeated("alpha", " - x", 8000), 129, 5451, 0},
        {"255 NOTs in a chain", repeated("alpha", " - x", 255), 0, 0, 1},
        {"256 alternating operators", nested(256), 0, 0, 1},
        {"257 alternating operators", nested(257), 129, 5451, 0},
        {"10000 ORs of one word", repeated("alpha", " + alpha", 9999), 0, 0, 1},
        {"10001 ORs of one word", repeated("alpha", " + alpha", 10000), 129, 5450, 0},
    };
    for (const auto &c : cases) {
        NDXResult r{};
        r.res_type = NDX_RESULT_COUNT;
        NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, query(c.query.c_str()), nullptr, nullptr, nullptr, &r,
                       &st_);
        EXPECT_EQ(st_.retcode, c.retcode) << c.what;
        EXPECT_EQ(st_.errcode, c.errcode) << c.what;
        // Accepted queries still answer: every case that passes finds document 1, which holds
        // alpha and beta.
        if (c.retcode == 0) {
            EXPECT_EQ(r.result_docnum, c.docs) << c.what;
        }
        NDXCondHandle *handle = nullptr;
        NDXSearchCond converted{};
        // The same query is converted without searching; the conversion must refuse it with the
        // same retcode.
        NDXconvertSearchCond(&handle, query(c.query.c_str()), &converted, &st_);
        EXPECT_EQ(st_.retcode, c.retcode) << c.what << " in a conversion";
        NDXconvertSearchCond_Release(&handle);
    }
}

TEST_F(SearchTest, OneSearchHandleServesTwoIndexes) {
    const NDXCreateParm p = textParm();
    build('N', {{1, "left"}}, &p);
    // A second index "iy" beside "ix", holding "right" in document 2.
    void *h = init('N', &p, nullptr, "iy");
    ASSERT_EQ(st_.retcode, 0);
    addDoc(h, {2, "right"});
    NDXcreateIndexLast(h, &st_);
    NDXcreateIndexTerm(h, 'G', &st_);
    ASSERT_EQ(st_.retcode, 0);
    void *sh = nullptr;
    // One handle searches ix, then iy, then ix again; the third search finds no "right" in ix, so
    // the handle answered from ix and not from the index it held last.
    const std::pair<const char *, const char *> searches[] = {{"ix", "left"}, {"iy", "right"}, {"ix", "right"}};
    const int32_t expected[] = {1, 1, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        NDXResult r{};
        r.res_type = NDX_RESULT_COUNT;
        NDXsearchIndex(&sh, searches[i].first, out_.c_str(), nullptr, query(searches[i].second), nullptr, nullptr,
                       nullptr, &r, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        EXPECT_EQ(r.result_docnum, expected[i]);
        EXPECT_NE(sh, nullptr);
    }
    // Release closes what the handle kept and sets the caller's pointer to null.
    NDXsearchIndex_Release(&sh, &st_);
    EXPECT_EQ(sh, nullptr);
}

// The documents holding a word, found through a search handle kept by the caller.
std::set<int32_t> docsThrough(void **handle, const std::string &out, const char *word, NDXStatus &st) {
    NDXResult r{};
    r.res_type = NDX_RESULT_HANDLE;
    r.res_dataform = 1;
    NDXsearchIndex(handle, "ix", out.c_str(), nullptr, query(word), nullptr, nullptr, nullptr, &r, &st);
    EXPECT_EQ(st.retcode, 0) << word << ": " << st.errcode;
    // A negative count is clamped to 0 so the buffer size cannot wrap.
    std::vector<NDXOcc> occs(static_cast<std::size_t>(std::max(r.result_occnum, 0)));
    NDXStatus result_st{};
    NDXsearchIndex_OpenResult(r.res_handle, nullptr, &result_st);
    NDXsearchIndex_GetResult(r.res_handle, 0, r.result_occnum, occs.data(), nullptr, nullptr, &result_st);
    NDXsearchIndex_CloseResult(r.res_handle, nullptr, &result_st);
    NDXsearchIndex_ReleaseResult(r.res_handle, &result_st);
    std::set<int32_t> found;
    for (const NDXOcc &o : occs) found.insert(o.docno);
    return found;
}

class KeptHandleTest : public SearchTest {
protected:
    // A block threshold of 1 with a block size of 4 builds block storage; inBlocks checks that the
    // build chose it.
    static NDXCreateParm parmFor(bool blocks) {
        NDXCreateParm p = textParm();
        if (blocks) {
            p.block_threshold = 1;
            p.block_size = 4;
        }
        return p;
    }

    // Deletes the given documents and commits ('G'); the deletion must succeed before the test
    // goes on.
    void deleteDocs(std::vector<int32_t> gone) {
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), gone.data(), static_cast<int32_t>(gone.size()), nullptr,
                     &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXdeleteDocFinish(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    // Merges the index's halves with the log display turned off and commits.
    void mergeHalves() {
        void *h = nullptr;
        NDXSysParm quiet{};
        quiet.displaylog = 'N';
        NDX_mergeIndex(&h, "ix", out_.c_str(), work_.c_str(), &quiet, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDX_mergeIndexFinish(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    // Reads the storage flags of the main half's primary file to tell block from sequential
    // storage.
    bool inBlocks() {
        ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
        return (reader.mainHalf().primary.header.storage_flags & ndx::kStoredInBlocks) != 0;
    }

    // Counts this process's open descriptors under /proc/self/fd; the iterator's own descriptor is
    // in every count, so it cancels in the differences the tests take.
    static std::size_t openDescriptors() {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                      std::filesystem::directory_iterator{}));
    }
};

// A handle keeps its index open between searches; whatever a writer
// commits, the next search with the same handle finds the new version, as
// a search without a handle does, in sequential and in block storage.
TEST_F(KeptHandleTest, TheNextSearchSeesWhatAWriterCommitted) {
    struct Writer {
        const char *what;
        std::function<void(const NDXCreateParm &)> run;
        std::set<int32_t> alpha;  // the documents holding "alpha" afterwards
    };
    // Worked: adding document 4 gives alpha in 1, 2, 4; deleting 2 leaves 1; adding 4 and 5,
    // deleting 1 and merging leaves 2 and 4; building anew with only document 7 leaves 7.
    const Writer writers[] = {
        {"documents added", [this](const NDXCreateParm &p) { build('A', {{4, "alpha"}}, &p); }, {1, 2, 4}},
        {"a document deleted", [this](const NDXCreateParm &) { deleteDocs({2}); }, {1}},
        {"documents added and the halves merged",
         [this](const NDXCreateParm &p) {
             build('A', {{4, "alpha delta"}, {5, "beta"}}, &p);
             deleteDocs({1});
             mergeHalves();
         },
         {2, 4}},
        {"the index built anew", [this](const NDXCreateParm &p) { build('N', {{7, "alpha"}}, &p); }, {7}},
    };
    for (const bool blocks : {false, true}) {
        for (const Writer &w : writers) {
            SCOPED_TRACE(std::string(w.what) + (blocks ? " (block storage)" : " (sequential storage)"));
            const NDXCreateParm p = parmFor(blocks);
            // The index is built anew for each writer, so every case starts from documents 1 to 3.
            build('N', {{1, "alpha"}, {2, "alpha beta"}, {3, "gamma"}}, &p);
            ASSERT_EQ(inBlocks(), blocks);
            void *handle = nullptr;
            // Two searches first, so the handle holds the index open before the writer changes it.
            EXPECT_EQ(docsThrough(&handle, out_, "alpha", st_), (std::set<int32_t>{1, 2}));
            EXPECT_EQ(docsThrough(&handle, out_, "gamma", st_), (std::set<int32_t>{3}));
            ASSERT_NO_FATAL_FAILURE(w.run(p));
            // The kept handle must answer like a search without one; gamma is checked the same
            // way.
            EXPECT_EQ(docsThrough(&handle, out_, "alpha", st_), w.alpha);
            EXPECT_EQ(docs("alpha"), w.alpha);
            EXPECT_EQ(docsThrough(&handle, out_, "gamma", st_), docs("gamma"));
            NDXsearchIndex_Release(&handle, &st_);
        }
    }
}

// A handle kept over many searches and commits holds the descriptors of
// one opened index: as many as a new handle's first search leaves open,
// and none once released.
TEST_F(KeptHandleTest, AKeptHandleHoldsTheDescriptorsOfOneOpenedIndex) {
    const NDXCreateParm p = parmFor(true);
    build('N', {{1, "alpha"}, {2, "alpha beta"}, {3, "gamma"}}, &p);
    const std::size_t before = openDescriptors();
    void *kept = nullptr;
    for (int32_t i = 0; i < 60; ++i) {
        docsThrough(&kept, out_, "alpha", st_);
        // Documents 15, 35 and 55 are added and deleted again.
        if (i % 20 == 5) {
            ASSERT_NO_FATAL_FAILURE(build('A', {{10 + i, "alpha"}}, &p));
        }
        if (i % 20 == 15) {
            ASSERT_NO_FATAL_FAILURE(deleteDocs({i}));
        }
    }
    EXPECT_EQ(docsThrough(&kept, out_, "alpha", st_), docs("alpha"));
    // The kept handle's descriptors are measured while it is the only one held.
    const std::size_t held = openDescriptors() - before;
    void *fresh = nullptr;
    // A new handle's first search must add exactly as many descriptors again, so the kept handle
    // holds one opened index and not one more per commit it saw.
    docsThrough(&fresh, out_, "alpha", st_);
    EXPECT_GT(held, 0u);
    EXPECT_EQ(openDescriptors() - before - held, held);
    NDXsearchIndex_Release(&kept, &st_);
    NDXsearchIndex_Release(&fresh, &st_);
    // With both released the count returns to where it started.
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(SearchTest, ResultHandleReadsByPositionAndByDocument) {
    // Occurrences: 2 in document 1, 1 in document 2, 3 in document 3: 6 records in 3 documents.
    buildText({{1, "k k"}, {2, "k"}, {3, "k k k"}});
    NDXResult r = search(query("k"));
    ASSERT_EQ(r.result_occnum, 6);
    NDXStatus st{};
    NDXOcc buf[6];
    // Reading before opening fails with -1 and 126; opening twice gives 125.
    EXPECT_EQ(NDXsearchIndex_GetResult(r.res_handle, 0, 1, buf, nullptr, nullptr, &st), -1);
    EXPECT_EQ(st.retcode, 126);
    NDXsearchIndex_OpenResult(r.res_handle, nullptr, &st);
    NDXsearchIndex_OpenResult(r.res_handle, nullptr, &st);
    EXPECT_EQ(st.retcode, 125);
    EXPECT_EQ(NDXsearchIndex_GetResult(r.res_handle, 0, 2, buf, nullptr, nullptr, &st), 2);
    NDXOcc *occ = nullptr;
    int32_t n = 0;
    // Continuing after two records: the document holding record 2 is document 2.
    EXPECT_EQ(NDXsearchIndex_LookResult_Doc(r.res_handle, -1, &occ, &n, nullptr, nullptr, &st), 2);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(occ[0].docno, 2);
    EXPECT_EQ(NDXsearchIndex_LookResult_Doc(r.res_handle, 2, &occ, &n, nullptr, nullptr, &st), 3);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(NDXsearchIndex_LookResult_Doc(r.res_handle, 3, &occ, &n, nullptr, nullptr, &st), 3);
    EXPECT_EQ(st.retcode, 123);
    // Reading from record 6, just past the last one, returns 6 and sets 123.
    EXPECT_EQ(NDXsearchIndex_GetResult(r.res_handle, 6, 1, buf, nullptr, nullptr, &st), 6);
    EXPECT_EQ(st.retcode, 123);
    // A closed result can be opened again.
    NDXsearchIndex_CloseResult(r.res_handle, nullptr, &st);
    NDXsearchIndex_OpenResult(r.res_handle, nullptr, &st);
    EXPECT_EQ(st.retcode, 0);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st);
}

// The oracle: documents of random words; queries of random words and
// two-word phrases joined by random operators are answered by scanning
// the documents' words.
class Oracle {
public:
    // Splits each document's text on whitespace, keeping its words in order by document number.
    explicit Oracle(const std::vector<Doc> &docs) {
        for (const Doc &d : docs) {
            std::istringstream in(d.text);
            std::vector<std::string> words;
            for (std::string w; in >> w;) words.push_back(w);
            words_[d.docno] = words;
        }
    }

    // A document fits a phrase when some run of consecutive words fits the phrase's words one by
    // one.
    std::set<int32_t> matching(const std::vector<std::string> &phrase) const {
        std::set<int32_t> out;
        for (const auto &[docno, words] : words_) {
            for (std::size_t i = 0; i + phrase.size() <= words.size(); ++i) {
                if (std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<std::ptrdiff_t>(i), fits)) {
                    out.insert(docno);
                    break;
                }
            }
        }
        return out;
    }

    // Per document, the records of a phrase: the position of its first
    // word (blanks take no position, the first word is at 1) and the
    // length of all its words.
    using Records = std::map<int32_t, std::set<std::pair<int32_t, int32_t>>>;
    // Worked: in "ant bee cat" the positions are 1, 4 and 7; the phrase "bee cat" gives the record
    // (4, 6).
    Records records(const std::vector<std::string> &phrase) const {
        Records out;
        for (const auto &[docno, words] : words_) {
            int32_t position = 1;
            // position advances by each word's length, as blanks take no position.
            for (std::size_t i = 0; i < words.size(); position += static_cast<int32_t>(words[i].size()), ++i) {
                if (i + phrase.size() > words.size()) break;
                if (!std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<std::ptrdiff_t>(i), fits)) {
                    continue;
                }
                int32_t length = 0;
                for (std::size_t k = 0; k < phrase.size(); ++k) length += static_cast<int32_t>(words[i + k].size());
                out[docno].insert({position, length});
            }
        }
        return out;
    }

private:
    // A word of the query fits a word of the text: '*' any run, '?' one
    // letter, an end that is a mask open.
    static bool fits(const std::string &pattern, const std::string &word) {
        // A mask at either end gets a '*' added beyond it, so the end is open: "?lpine" becomes
        // "*?lpine" and also fits words with letters before "lpine".
        std::string p = pattern;
        if (!p.empty() && (p.front() == '*' || p.front() == '?')) p.insert(p.begin(), '*');
        if (!p.empty() && (p.back() == '*' || p.back() == '?')) p.push_back('*');
        const std::function<bool(std::size_t, std::size_t)> match = [&](std::size_t i, std::size_t k) {
            if (i == p.size()) return k == word.size();
            // '*' either matches nothing or takes one more character and stays; this recursion
            // tries both.
            if (p[i] == '*') return match(i + 1, k) || (k < word.size() && match(i, k + 1));
            return k < word.size() && (p[i] == '?' || p[i] == word[k]) && match(i + 1, k + 1);
        };
        return match(0, 0);
    }

    std::map<int32_t, std::vector<std::string>> words_;
};

// Eight words of three letters; none is a prefix of another.
const std::vector<std::string> kVocabulary = {"ant", "bee", "cat", "dog", "eel", "fox", "gnu", "hen"};

// Under separating rule 1 digits are word characters: these are whole words
// there, and would be cut into letter words and digit grams under rule 0.
const std::vector<std::string> kAlphanumericVocabulary = {"ant1", "2bee", "c4t", "dog", "55", "e7l", "fox9", "8"};

// Documents 1..count (numbered d * step) of 1 to wordsUpTo(d) random words.
std::vector<Doc> randomCorpus(std::mt19937 &rng, int32_t count, int32_t step,
                              const std::function<std::size_t(int32_t)> &wordsUpTo,
                              const std::vector<std::string> &vocabulary = kVocabulary) {
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::vector<Doc> corpus;
    for (int32_t d = 1; d <= count; ++d) {
        std::string text;
        const std::size_t length = 1 + pick(wordsUpTo(d));
        for (std::size_t i = 0; i < length; ++i) text += (i ? " " : "") + vocabulary[pick(vocabulary.size())];
        corpus.push_back({d * step, text});
    }
    return corpus;
}

// The oracle tests run over an index whose postings are in the sequential
// posting file and over one whose postings are in block files (a block
// threshold of 1 and a small pool, so that the build merges sections and
// decides for block storage).
class StorageFormTest : public SearchTest, public ::testing::WithParamInterface<bool> {
protected:
    // When the parameter is true a block threshold of 1 selects block storage.
    NDXCreateParm parm(uint8_t word_rule = 0) const {
        NDXCreateParm p = textParm(0, word_rule);
        if (GetParam()) p.block_threshold = 1;
        return p;
    }
    void buildText(const std::vector<Doc> &docs, uint8_t word_rule = 0) {
        const NDXCreateParm p = parm(word_rule);
        NDXSysParm sys{};
        // A small pool makes the build merge sections, so the block form is actually chosen; the
        // assertion below checks the storage flags either way.
        if (GetParam()) sys.poolsize = 8192;
        build('N', docs, &p, &sys);
        ndx::IndexReader reader = ndx::IndexReader::open("ix", out_, ndx::kTextPart);
        ASSERT_EQ(reader.mainHalf().primary.header.storage_flags, GetParam() ? ndx::kStoredInBlocks : 0);
    }
};

// Names the instantiated tests after the storage form.
std::string storageFormName(const ::testing::TestParamInfo<bool> &i) { return i.param ? "Blocks" : "Sequential"; }

INSTANTIATE_TEST_SUITE_P(Storage, StorageFormTest, ::testing::Values(false, true),
                         storageFormName);

// A blocked main half extended by a supplementary half (with a replacement
// document) and with a document deleted afterwards.
TEST_P(StorageFormTest, ExtendedAndDeletedIndexesAreSearched) {
    std::vector<Doc> corpus;
    for (int32_t d = 0; d < 60; ++d) {
        // 60 documents, 0 to 59: even ones start with red, odd ones with blue, and each adds 20
        // letter words numbered d * 20 + w, unique to it.
        std::string text = d % 2 == 0 ? "red" : "blue";
        for (int w = 0; w < 20; ++w) text += " " + ndx::testing::letterWord(d * 20 + w);
        corpus.push_back({d, text});
    }
    buildText(corpus);
    const NDXCreateParm p = parm();
    // Document 2 is replaced by "green" and document 100 added in a supplementary half; document 4
    // is then deleted.
    build('A', {{2, "green", NDX_DOC_REPLACEMENT}, {100, "red"}}, &p);
    const int32_t gone[] = {4};
    void *h = nullptr;
    NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), gone, 1, nullptr, &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    NDXdeleteDocFinish(h, 'G', &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    // red is expected in every even document except 2 (replaced) and 4 (deleted), plus 100.
    std::set<int32_t> red{100};
    for (int32_t d = 0; d < 60; d += 2) {
        if (d != 2 && d != 4) red.insert(d);
    }
    EXPECT_EQ(docs("red"), red);
    EXPECT_EQ(docs("green"), (std::set<int32_t>{2}));
    // Word 103 belongs only to document 5, found whichever half and storage form holds it.
    EXPECT_EQ(docs(ndx::testing::letterWord(5 * 20 + 3).c_str()), (std::set<int32_t>{5}));
}

TEST_P(StorageFormTest, RandomQueriesAgreeWithABruteForceScan) {
    const std::vector<std::string> &vocabulary = kVocabulary;
    std::mt19937 rng(20261215);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // 120 documents numbered 3 to 360 in steps of 3, each of 1 to 8 random words.
    const std::vector<Doc> corpus = randomCorpus(rng, 120, 3, [](int32_t) { return std::size_t{8}; });
    buildText(corpus);
    const Oracle oracle(corpus);
    for (int round = 0; round < 150; ++round) {
        // Now and then a word is masked: a letter replaced by '?', or the
        // word cut to one letter before or after a '*'.
        const auto masked = [&](std::string w) {
            // Of the six choices, three leave the word as it is; the others put '?' in place of
            // one letter, keep only the first letter before '*', or keep only the last letter
            // after '*'.
            switch (pick(6)) {
            case 0: w[pick(w.size())] = '?'; break;
            case 1: w = w.substr(0, 1) + "*"; break;
            case 2: w = "*" + w.substr(w.size() - 1); break;
            default: break;
            }
            return w;
        };
        std::vector<std::string> a{masked(vocabulary[pick(vocabulary.size())])};
        if (pick(2) == 0) a.push_back(masked(vocabulary[pick(vocabulary.size())]));
        const std::vector<std::string> b{masked(vocabulary[pick(vocabulary.size())])};
        const auto text = [](const std::vector<std::string> &p) {
            return p.size() == 1 ? p[0] : "\"" + p[0] + " " + p[1] + "\"";
        };
        const std::set<int32_t> sa = oracle.matching(a);
        const std::set<int32_t> sb = oracle.matching(b);
        std::set<int32_t> expected;
        const char *ops[] = {" * ", " + ", " - "};
        const std::size_t op = pick(3);
        // The expected set follows the operator: intersection for *, union for +, difference for
        // -.
        if (op == 0)
            std::set_intersection(sa.begin(), sa.end(), sb.begin(), sb.end(), std::inserter(expected, expected.end()));
        if (op == 1)
            std::set_union(sa.begin(), sa.end(), sb.begin(), sb.end(), std::inserter(expected, expected.end()));
        if (op == 2)
            std::set_difference(sa.begin(), sa.end(), sb.begin(), sb.end(), std::inserter(expected, expected.end()));
        const std::string q = text(a) + ops[op] + text(b);
        EXPECT_EQ(docs(q.c_str()), expected) << q;
        // The count-only search in data form 2 must agree with the oracle as well.
        EXPECT_EQ(countedDocuments(q.c_str()), static_cast<int32_t>(expected.size())) << q;
    }
}

}  // namespace

namespace {

// Every record of every document, checked against the scan: an OR or an AND
// of two operands gives the records of both, a NOT those of its first; in
// each document ascending by position, then length. Documents of different
// lengths follow each other, so records left over from an earlier document
// would show. Every record counts in the index's unit: its unit kind is the
// separating rule.
class RecordScanTest : public StorageFormTest {
protected:
    // Documents 1 to 60; every third holds up to 40 words, the others up to 6, so long and short
    // documents alternate. Only the last word of a phrase may be masked, cut to its first letter
    // before '*'.
    void checkRandomQueries(const std::vector<std::string> &vocabulary, uint8_t word_rule, unsigned seed) {
        std::mt19937 rng(seed);
        const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        const std::vector<Doc> corpus =
            randomCorpus(rng, 60, 1, [](int32_t d) { return std::size_t{d % 3 == 0 ? 40u : 6u}; }, vocabulary);
        buildText(corpus, word_rule);
        const Oracle oracle(corpus);
        for (int round = 0; round < 80; ++round) {
            std::vector<std::string> a{vocabulary[pick(vocabulary.size())]};
            if (pick(2) == 0) a.push_back(vocabulary[pick(vocabulary.size())]);
            if (pick(4) == 0) a.back() = a.back().substr(0, 1) + "*";
            const std::vector<std::string> b{vocabulary[pick(vocabulary.size())]};
            const auto text = [](const std::vector<std::string> &p) {
                return p.size() == 1 ? p[0] : "\"" + p[0] + " " + p[1] + "\"";
            };
            const Oracle::Records ra = oracle.records(a);
            const Oracle::Records rb = oracle.records(b);
            const char *ops[] = {" * ", " + ", " - "};
            const std::size_t op = pick(3);
            Oracle::Records expected;
            for (const Oracle::Records *side : {&ra, &rb}) {
                for (const auto &[docno, recs] : *side) {
                    const bool in_a = ra.contains(docno);
                    const bool in_b = rb.contains(docno);
                    // Worked: with * a document keeps the records of both sides only if both found
                    // it; with + every record of either side; with - only the first side's
                    // records, and only in documents the second side did not find.
                    const bool kept = op == 0 ? in_a && in_b : op == 1 ? true : side == &ra && !in_b;
                    if (kept) expected[docno].insert(recs.begin(), recs.end());
                }
            }
            // The map and sets are ordered, so want lists records by document, then position, then
            // length, the order the search must give.
            std::vector<std::tuple<int32_t, int32_t, int32_t, int>> want;
            for (const auto &[docno, recs] : expected) {
                // Every expected record carries the build's separating rule as its unit kind.
                for (const auto &[position, length] : recs) want.emplace_back(docno, position, length, word_rule);
            }
            const std::string q = text(a) + ops[op] + text(b);
            NDXResult r = search(query(q.c_str()));
            ASSERT_EQ(st_.retcode, 0) << q << ": " << st_.errcode;
            std::vector<std::tuple<int32_t, int32_t, int32_t, int>> got;
            for (const NDXOcc &o : records(r)) got.emplace_back(o.docno, o.position, o.length, o.unit_kind);
            NDXsearchIndex_ReleaseResult(r.res_handle, &st_);
            EXPECT_EQ(got, want) << q;
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Storage, RecordScanTest, ::testing::Values(false, true),
                         storageFormName);

// Separating rule 0 over the letters-only vocabulary.
TEST_P(RecordScanTest, RandomQueriesGiveTheRecordsOfABruteForceScan) { checkRandomQueries(kVocabulary, 0, 1512); }

// Under rule 1 digits are word characters, so words like "c4t" and "55" are whole words and the
// oracle's words still match the index's.
TEST_P(RecordScanTest, LettersAndDigitsIndexesCountWordsOfBoth) {
    checkRandomQueries(kAlphanumericVocabulary, 1, 2718);
}

}  // namespace
