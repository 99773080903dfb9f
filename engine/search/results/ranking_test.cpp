// Ranked searches and the frequency file, through the exported calls on
// small indexes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "ndx_search.h"
#include "search/search_test_util.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::Doc;

// The codepage passed with every search condition in these tests.
constexpr uint8_t kPage = 1;

NDXSearchCond query(const char *q) { return ndx::testing::queryCond(q, NDX_COND_QUERY, kPage); }

// The default weight 0 counts as 100 when ranking with NDX_RANK_WEIGHTS.
NDXStructWord word(const char *text, int16_t weight = 0) {
    NDXStructWord w = ndx::testing::structWord(text);
    w.weight = weight;
    return w;
}

// In order, the words are referred to by their 1-based number, as in "1 + 2".
NDXSearchCond structCond(const std::vector<NDXStructWord> &words, const char *order) {
    NDXSearchCond c{};
    c.codepage = kPage;
    c.cond_type = NDX_COND_STRUCT;
    c.struct_num = static_cast<int32_t>(words.size());
    c.struct_word = words.data();
    c.struct_order = order;
    return c;
}

// The record is zero-initialized, so the mode defaults to 'S' and there is no priority record or
// rankdoc. A rankcount of 0 means every document is kept.
NDXRankInfo rankInfo(uint8_t weight_option, int32_t rankcount = 0) {
    NDXRankInfo r{};
    r.rankcount = rankcount;
    r.weight_option = weight_option;
    return r;
}

// The priority callback's user data: a priority per document number.
int32_t priorityFromTable(int32_t docno, void *user_data) {
    // at() throws for a document number past the table, so each table covers every document
    // number, with index 0 unused.
    return static_cast<const std::vector<int32_t> *>(user_data)->at(static_cast<std::size_t>(docno));
}

struct RankedDoc {
    int32_t docno;
    int32_t records;
    float score;
};

class RankTest : public BuildApiTest {
protected:
    void buildText(const std::vector<Doc> &docs) {
        const NDXCreateParm p = ndx::testing::createParm();
        build('N', docs, &p);
    }

    // Handle results stay in memory. Any other result type is written to r.bin in the test
    // directory. The status lands in st_ either way.
    NDXResult search(const NDXSearchCond &cond, const NDXRankInfo *rank, char type = NDX_RESULT_HANDLE) {
        NDXResult r{};
        r.res_type = type;
        r.res_dataform = 1;
        if (type != NDX_RESULT_HANDLE) std::snprintf(r.res_fname, sizeof r.res_fname, "%s", dir_.file("r.bin").c_str());
        NDXsearchIndex(nullptr, "ix", out_.c_str(), nullptr, cond, rank, nullptr, nullptr, &r, &st_);
        return r;
    }

    // The documents of an in-memory result in their stored order, with
    // their scores; releases the result.
    std::vector<RankedDoc> delivered(NDXResult &r) {
        std::vector<RankedDoc> out;
        NDXStatus st{};
        NDXsearchIndex_OpenResult(r.res_handle, nullptr, &st);
        EXPECT_EQ(st.retcode, 0);
        for (int32_t d = 0; d < r.result_docnum; ++d) {
            NDXOcc *occ = nullptr;
            int32_t n = 0;
            float score = -1;
            NDXsearchIndex_LookResult_Doc(r.res_handle, d, &occ, &n, &score, nullptr, &st);
            EXPECT_EQ(st.retcode, 0) << d;
            // A document is identified by its first record's docno. n is its count of records.
            if (occ != nullptr) out.push_back({occ[0].docno, n, score});
        }
        NDXsearchIndex_ReleaseResult(r.res_handle, &st);
        return out;
    }

    std::vector<RankedDoc> ranked(const NDXSearchCond &cond, const NDXRankInfo &rank) {
        NDXResult r = search(cond, &rank);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        return delivered(r);
    }

    static std::vector<int32_t> docnos(const std::vector<RankedDoc> &docs) {
        std::vector<int32_t> out;
        for (const RankedDoc &d : docs) out.push_back(d.docno);
        return out;
    }

    std::vector<char> fileBytes(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// Each case changes a fresh IDF ranking record and expects the listed retcode and errcode. Item
// conditions and a frequency file are refused when ranking, while the last two cases must pass.
TEST_F(RankTest, RankingRecordIsCheckedBeforeTheSearch) {
    buildText({{1, "cat"}});
    NDXRankPriority priority{};
    priority.callback = priorityFromTable;
    NDXRankDoc entries[2] = {};
    const std::vector<NDXStructWord> words = {word("cat")};
    NDXSearchCond with_frequencies = structCond(words, "1");
    with_frequencies.frqfn = "freq.bin";
    NDXSearchCond items{};
    items.codepage = kPage;
    items.cond_type = NDX_COND_ITEM;
    struct Case {
        const char *what;
        void (*change)(NDXRankInfo &, NDXRankPriority *, NDXRankDoc *);
        const NDXSearchCond *cond;
        int32_t retcode;
        int32_t errcode;
    };
    const NDXSearchCond plain = query("cat");
    // The lambdas cannot capture, so the priority record and rankdoc array they use come in as
    // parameters.
    const Case cases[] = {
        {"negative rankcount", [](NDXRankInfo &r, NDXRankPriority *, NDXRankDoc *) { r.rankcount = -1; }, &plain, 2,
         1104},
        {"priority bit alone", [](NDXRankInfo &r, NDXRankPriority *, NDXRankDoc *) { r.weight_option = 0x22; },
         &plain, 2, 1105},
        {"unknown mode", [](NDXRankInfo &r, NDXRankPriority *, NDXRankDoc *) { r.howto_operate = 'X'; }, &plain, 2,
         1106},
        {"rankdoc without rankcount", [](NDXRankInfo &r, NDXRankPriority *, NDXRankDoc *e) { r.rankdoc = e; },
         &plain, 2, 1713},
        {"reserved byte", [](NDXRankInfo &r, NDXRankPriority *, NDXRankDoc *) { r.reserved2[15] = 1; }, &plain, 128,
         1702},
        {"priority reserved byte",
         [](NDXRankInfo &r, NDXRankPriority *p, NDXRankDoc *) {
             p->reserved[22] = 1;
             r.priority = p;
         },
         &plain, 128, 1752},
        {"item condition", [](NDXRankInfo &, NDXRankPriority *, NDXRankDoc *) {}, &items, 2, 1604},
        {"frequency file", [](NDXRankInfo &, NDXRankPriority *, NDXRankDoc *) {}, &with_frequencies, 2, 116},
        {"priority bits with a priority record",
         [](NDXRankInfo &r, NDXRankPriority *p, NDXRankDoc *) {
             // The case's name says these bits include priority-only ones, which pass here because
             // a priority record is given.
             r.weight_option = 0xCE;
             r.priority = p;
         },
         &plain, 0, 0},
        {"mode F", [](NDXRankInfo &r, NDXRankPriority *, NDXRankDoc *) { r.howto_operate = 'F'; }, &plain, 0, 0},
    };
    // The table of 4 zeros covers document 1, the only one in the index.
    const std::vector<int32_t> table(4, 0);
    // user_data is a non-const pointer, but priorityFromTable only reads through it.
    priority.user_data = const_cast<std::vector<int32_t> *>(&table);
    for (const Case &c : cases) {
        // Each case works on copies, so one case's changes never reach the next.
        NDXRankPriority p = priority;
        NDXRankInfo r = rankInfo(NDX_RANK_IDF);
        c.change(r, &p, entries);
        NDXResult res = search(*c.cond, &r);
        EXPECT_EQ(st_.retcode, c.retcode) << c.what;
        EXPECT_EQ(st_.errcode, c.errcode) << c.what;
        // The handle is released after every case, including failed ones.
        NDXsearchIndex_ReleaseResult(res.res_handle, &st_);
    }
}

TEST_F(RankTest, WithoutScoringBitsDocumentsComeByPriorityOrNumber) {
    buildText({{1, "cat cat cat"}, {2, "cat"}, {3, "cat"}, {4, "cat"}});
    // With no scoring bits and no priority, every score is 0 and documents come in number order.
    const std::vector<RankedDoc> by_number = ranked(query("cat"), rankInfo(0));
    EXPECT_EQ(docnos(by_number), (std::vector<int32_t>{1, 2, 3, 4}));
    for (const RankedDoc &d : by_number) EXPECT_EQ(d.score, 0.0f) << d.docno;

    std::vector<int32_t> table = {0, 5, 7, 5, 9};
    NDXRankPriority priority{};
    priority.callback = priorityFromTable;
    priority.user_data = &table;
    NDXRankInfo r = rankInfo(0);
    r.priority = &priority;
    // The priorities are 5, 7, 5 and 9 for documents 1 to 4. That gives 4 (9), 2 (7), then 1 and
    // 3, which tie at 5 and go by number.
    EXPECT_EQ(docnos(ranked(query("cat"), r)), (std::vector<int32_t>{4, 2, 1, 3}));
    priority.flags = NDX_PRIORITY_COMPLEMENT;  // ~9 < ~7 < ~5: the order turns round, ties stay by number
    // Complemented, 5 becomes the highest, so the order is 1 and 3 (by number), then 2, then 4.
    EXPECT_EQ(docnos(ranked(query("cat"), r)), (std::vector<int32_t>{1, 3, 2, 4}));
}

TEST_F(RankTest, RankcountKeepsTheBestAndFillsRankdoc) {
    std::vector<Doc> docs;
    // Document d holds "cat" d times: with term frequency more is better.
    for (int32_t d = 1; d <= 10; ++d) {
        std::string text;
        for (int32_t i = 0; i < d; ++i) text += "cat ";
        docs.push_back({d, text});
    }
    buildText(docs);
    NDXRankDoc entries[5];
    // Filling with 0x7F bytes shows which fields the search writes. Entries 3 and 4 lie past
    // rankcount 3.
    std::memset(entries, 0x7F, sizeof entries);
    // The rankcount of 5 set here is overridden to 3 on the next line before the search.
    NDXRankInfo r = rankInfo(NDX_RANK_TF, 5);
    r.rankcount = 3;
    r.rankdoc = entries;
    NDXResult res = search(query("cat"), &r);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    EXPECT_EQ(res.result_docnum, 3);
    // Only the kept documents' records are delivered: 10 + 9 + 8 = 27.
    EXPECT_EQ(res.result_occnum, 10 + 9 + 8);
    EXPECT_EQ(res.res_flags & 0x80, 0) << "10, 9, 8 is not ascending";
    const std::vector<RankedDoc> got = delivered(res);
    EXPECT_EQ(docnos(got), (std::vector<int32_t>{10, 9, 8}));
    // occ_index is the index of each document's first record in the result: 0, then 10, then 10 +
    // 9 = 19.
    const int32_t first[] = {0, 10, 19};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].docno, 10 - i);
        EXPECT_EQ(entries[i].reserved, 0);
        EXPECT_EQ(entries[i].score, got[static_cast<std::size_t>(i)].score);
        EXPECT_EQ(entries[i].occ_index, first[i]);
        EXPECT_EQ(entries[i].occ_count, 10 - i);
    }
    EXPECT_GT(entries[0].score, entries[1].score);
    EXPECT_GT(entries[1].score, entries[2].score);
}

TEST_F(RankTest, RankdocEntriesBeyondTheDeliveredOnesKeepTheirPresetIndex) {
    buildText({{1, "cat"}, {2, "dog"}});
    NDXRankDoc entries[4] = {};
    NDXRankInfo r = rankInfo(NDX_RANK_IDF, 4);
    r.rankdoc = entries;
    // Only document 1 matches, so entries 1 to 3 keep the occ_index that rankSettingsOf preset.
    NDXResult res = search(query("cat"), &r);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    NDXsearchIndex_ReleaseResult(res.res_handle, &st_);
    EXPECT_EQ(entries[0].docno, 1);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(entries[i].occ_index, i);
}

TEST_F(RankTest, EqualScoresRankTheSmallerNumberFirst) {
    buildText({{2, "cat cat"}, {3, "cat"}, {5, "cat"}, {7, "cat"}});
    // Term frequency ranks 2 first; the equal rest by number.
    EXPECT_EQ(docnos(ranked(query("cat"), rankInfo(NDX_RANK_TF | NDX_RANK_IDF))),
              (std::vector<int32_t>{2, 3, 5, 7}));
    // Only 2 places: ties at the boundary go to the smaller number.
    EXPECT_EQ(docnos(ranked(query("cat"), rankInfo(NDX_RANK_IDF, 2))), (std::vector<int32_t>{2, 3}));
}

TEST_F(RankTest, WordScoresFollowDocumentFrequencyAndWeights) {
    buildText({{1, "cat dog"}, {2, "cat"}, {3, "cat"}, {4, "cat bird"}});
    // "cat" is in every document: f = 1/2.
    const float every = 0.35f + 0.65f / 2;
    for (const RankedDoc &d : ranked(query("cat"), rankInfo(NDX_RANK_IDF))) {
        EXPECT_NEAR(d.score, every, 1e-6) << d.docno;
    }
    // "dog" is in one of four: f = 4/5.
    const std::vector<RankedDoc> dog = ranked(query("dog"), rankInfo(NDX_RANK_IDF));
    ASSERT_EQ(dog.size(), 1u);
    // Here f = 4/5, so 0.35 + 0.52 = 0.87.
    EXPECT_NEAR(dog[0].score, 0.35 + 0.65 * 0.8, 1e-6);
    // Without IDF every found word scores 0.35 + 0.65.
    EXPECT_NEAR(ranked(query("dog"), rankInfo(NDX_RANK_WEIGHTS))[0].score, 1.0, 1e-6);

    // NOT: the absent second operand counts as 1 - 0.
    const std::vector<RankedDoc> without = ranked(query("cat - dog"), rankInfo(NDX_RANK_IDF));
    ASSERT_EQ(docnos(without), (std::vector<int32_t>{2, 3, 4}));
    // The factors are 1 + 1, so A = (0.675 + 1)/2 and the minimum is 0.675.
    EXPECT_NEAR(without[0].score, 0.99 * (every + 1.0) / 2 + 0.01 * every, 1e-6);

    // OR: 0.01 A + 0.99 MAX with weights: dog (weight 300) counts more than bird (100).
    const std::vector<NDXStructWord> words = {word("dog", 300), word("bird")};
    // Weights 300 and 100 normalize to 1 and 1/3, and each present word scores its weight.
    // Document 1 holds dog (1, 0) and document 4 holds bird (0, 1/3). Both divide by 4/3.
    const std::vector<RankedDoc> either = ranked(structCond(words, "1 + 2"), rankInfo(NDX_RANK_WEIGHTS));
    ASSERT_EQ(docnos(either), (std::vector<int32_t>{1, 4}));
    EXPECT_NEAR(either[0].score, 0.01 * (1.0 / (1.0 + 1.0 / 3)) + 0.99, 1e-5);
    EXPECT_NEAR(either[1].score, 0.01 * ((1.0 / 3) / (1.0 + 1.0 / 3)) + 0.99 / 3, 1e-5);
}

TEST_F(RankTest, TermFrequencyScoreUsesTheDocumentsLastRecord) {
    buildText({{1, "cat dog cat"}});
    NDXRankInfo r = rankInfo(NDX_RANK_TF);
    NDXResult res = search(query("cat"), &r);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    NDXsearchIndex_OpenResult(res.res_handle, nullptr, &st_);
    NDXOcc *occ = nullptr;
    int32_t n = 0;
    float score = 0;
    NDXsearchIndex_LookResult_Doc(res.res_handle, 0, &occ, &n, &score, nullptr, &st_);
    ASSERT_EQ(n, 2);
    // L is the end of the second "cat", the document's last record.
    const double last_end = occ[1].position + occ[1].length;
    const double t = 2.0;  // two exact occurrences of quality 100, times 0.01
    const double k = 0.3 * (last_end + 1024) / 1024;
    EXPECT_NEAR(score, 0.35 + 0.65 * (0.3 + 0.7 * t / (k + t)), 1e-6);
    NDXsearchIndex_ReleaseResult(res.res_handle, &st_);
}

TEST_F(RankTest, ModeFLetsAnAndMatchOnPartOfItsOperands) {
    buildText({{1, "cat dog"}, {2, "cat"}, {3, "bird"}});
    NDXRankInfo r = rankInfo(NDX_RANK_WEIGHTS);
    // In the default mode 'S', the AND needs both words, so only document 1 matches.
    EXPECT_EQ(docnos(ranked(query("cat * dog"), r)), (std::vector<int32_t>{1}));
    r.howto_operate = 'F';
    const std::vector<RankedDoc> got = ranked(query("cat * dog"), r);
    ASSERT_EQ(docnos(got), (std::vector<int32_t>{1, 2}));
    // Both words are present: A = 1 and min = 1.
    EXPECT_NEAR(got[0].score, 1.0, 1e-6);
    EXPECT_NEAR(got[1].score, 0.99 * 0.5, 1e-6);  // A = (1 + 0) / 2, MIN = 0
}

TEST_F(RankTest, ModeFWithinUnitsScoresTheBestUnitsShare) {
    buildText({{1, "cat dog. bird"}, {2, "cat. dog"}, {3, "bird"}});
    NDXRankInfo r = rankInfo(NDX_RANK_WEIGHTS);
    // In mode 'S', only document 1 has a unit holding both words.
    EXPECT_EQ(docnos(ranked(query("cat *0 dog"), r)), (std::vector<int32_t>{1}));
    r.howto_operate = 'F';
    // Document 2: no sentence holds both words; the best holds one of two.
    const std::vector<RankedDoc> units = ranked(query("cat *0 dog"), r);
    ASSERT_EQ(docnos(units), (std::vector<int32_t>{1, 2}));
    EXPECT_NEAR(units[0].score, 1.0, 1e-6);
    // Both words are in document 2, so A = 1. Its best unit holds 1 of 2, giving (1 + 1·1/2)/2.
    EXPECT_NEAR(units[1].score, (1.0 + 0.5) / 2, 1e-6);
}

TEST_F(RankTest, RankedFilesHoldTheRecordsInRankOrder) {
    buildText({{1, "cat"}, {2, "cat cat"}, {3, "cat cat cat"}});
    NDXRankInfo r = rankInfo(NDX_RANK_TF);
    NDXResult res = search(query("cat"), &r, NDX_RESULT_FILE_HEADER);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    const std::vector<char> bytes = fileBytes(dir_.file("r.bin"));
    // A 128-byte header is followed by six 16-byte records, one per "cat" occurrence.
    ASSERT_EQ(bytes.size(), 128u + 6 * 16);
    int32_t header[3];
    std::memcpy(header, bytes.data(), sizeof header);
    // header[1] is the document count and header[2] the record count.
    EXPECT_EQ(header[1], 3);
    EXPECT_EQ(header[2], 6);
    EXPECT_EQ(static_cast<uint8_t>(bytes[12]), 0) << "descending document order";
    // The records come in rank order: document 3's three, then 2's two, then 1's one.
    const int32_t expected[] = {3, 3, 3, 2, 2, 1};
    for (std::size_t i = 0; i < 6; ++i) {
        NDXOcc o;
        std::memcpy(&o, bytes.data() + 128 + 16 * i, sizeof o);
        EXPECT_EQ(o.docno, expected[i]) << i;
    }
    // A single document is in ascending order by chance.
    res = search(query("cat"), &r, NDX_RESULT_FILE);
    ASSERT_EQ(st_.retcode, 0);
    // Here the flag 0x80 is clear, because documents 3, 2, 1 are not in ascending order.
    EXPECT_EQ(res.res_flags & 0x80, 0);
    NDXRankInfo one = rankInfo(NDX_RANK_TF, 1);
    // Keeping one document leaves only document 3. Its three records are trivially ascending, so
    // 0x80 is set, and the file without a header holds 3·16 bytes.
    res = search(query("cat"), &one, NDX_RESULT_FILE);
    EXPECT_EQ(res.result_docnum, 1);
    EXPECT_EQ(res.res_flags & 0x80, 0x80);
    EXPECT_EQ(fileBytes(dir_.file("r.bin")).size(), 3u * 16);
}

TEST_F(RankTest, OlderEntryPointsPassTheRankingRecord) {
    buildText({{1, "cat"}, {2, "cat cat"}});
    NDXRankDoc entries[1] = {};
    NDXRankInfo r = rankInfo(NDX_RANK_TF, 1);
    r.rankdoc = entries;
    int32_t docs = 0;
    int32_t occs = 0;
    // With term frequency, the single kept place goes to document 2 and its 2 records.
    NDXsearchQuery("cat", "ix", out_.c_str(), "q.bin", dir_.path().c_str(), kPage, &r, 0, &docs, &occs, &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    EXPECT_EQ(docs, 1);
    EXPECT_EQ(occs, 2);
    EXPECT_EQ(entries[0].docno, 2);
}

TEST_F(RankTest, FrequencyFileListsEveryDeliveredDocument) {
    buildText({{2, "cat dog cat"}, {5, "dog"}, {9, "bird"}});
    std::vector<NDXStructWord> words = {word("cat"), word("dog"), word("bird")};
    // Word 3 is not in the expression "1 + 2". Its preset hit_count of 77 is expected to come back
    // as 0.
    words[2].hit_count = 77;
    NDXSearchCond c = structCond(words, "1 + 2");
    const std::string freq = dir_.file("freq.bin");
    c.frqfn = freq.c_str();
    NDXResult res = search(c, nullptr, NDX_RESULT_FILE);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    // Only documents 2 and 5 match. Document 9 holds only bird, which is not searched.
    EXPECT_EQ(res.result_docnum, 2);
    // Document 2: cat twice, dog once; document 5: dog once.
    const int32_t ints[] = {2, 0, 0, 0, 2, 1, 0, 2, 0, 5, 0, 0, 0, 1, 2, 0};
    const float floats[] = {0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    const bool is_float[] = {false, false, false, false, false, false, true, false, true,
                             false, false, false, false, false, false, true};
    const std::vector<char> bytes = fileBytes(freq);
    // The file must match the sixteen 4-byte values exactly. Positions 6, 8 and 15 are read as
    // floats.
    ASSERT_EQ(bytes.size(), sizeof ints);
    for (std::size_t i = 0; i < 16; ++i) {
        if (is_float[i]) {
            float f;
            std::memcpy(&f, bytes.data() + 4 * i, 4);
            EXPECT_EQ(f, floats[i]) << i;
        } else {
            int32_t v;
            std::memcpy(&v, bytes.data() + 4 * i, 4);
            EXPECT_EQ(v, ints[i]) << i;
        }
    }
    // hit_count counts occurrences in the delivered documents: cat twice in document 2, dog once
    // each in 2 and 5.
    EXPECT_EQ(words[0].hit_count, 2);
    EXPECT_EQ(words[1].hit_count, 2);
    EXPECT_EQ(words[2].hit_count, 0);
}

TEST_F(RankTest, FrequencyFileFailures) {
    buildText({{1, "cat"}});
    std::vector<NDXStructWord> words = {word("cat")};
    NDXSearchCond c = structCond(words, "1");
    const std::string missing_dir = dir_.file("no/such/dir/freq.bin");
    c.frqfn = missing_dir.c_str();
    search(c, nullptr, NDX_RESULT_FILE);
    // An unopenable path gives retcode 3 and names the file in errfname1.
    EXPECT_EQ(st_.retcode, 3);
    EXPECT_STREQ(st_.errfname1, missing_dir.c_str());
    // A 224-character name is refused with 35/105.
    const std::string too_long(224, 'f');
    c.frqfn = too_long.c_str();
    search(c, nullptr, NDX_RESULT_FILE);
    EXPECT_EQ(st_.retcode, 35);
    EXPECT_EQ(st_.errcode, 105);
    // A full device makes the write fail.
    if (std::ifstream("/dev/full").good()) {
        c.frqfn = "/dev/full";
        search(c, nullptr, NDX_RESULT_FILE);
        EXPECT_EQ(st_.retcode, 5);
        EXPECT_EQ(st_.errcode, 705);
        EXPECT_STREQ(st_.errfname1, "FREQUENCY_FILE");
    }
}

TEST_F(RankTest, OlderStructSearchWritesResultAndFrequenciesInOutpath) {
    buildText({{1, "cat"}, {2, "dog"}, {3, "cat cat"}});
    std::vector<NDXStructWord> words = {word("cat")};
    int32_t docs = 0;
    int32_t occs = 0;
    NDXsearch(1, words.data(), "1", "ix", out_.c_str(), "res.bin", "frq.bin", dir_.path().c_str(), kPage, nullptr, 0,
              nullptr, &docs, &occs, &st_);
    ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    EXPECT_EQ(docs, 2);
    // Documents 1 and 3 give three 16-byte records in res.bin, without a header.
    EXPECT_EQ(fileBytes(dir_.file("res.bin")).size(), 3u * 16);
    EXPECT_EQ(fileBytes(dir_.file("frq.bin")).size(), 2 * (20u + 8));
    // hit_count is 3, from one "cat" in document 1 and two in document 3.
    EXPECT_EQ(words[0].hit_count, 3);
    // Ranking and frequencies exclude each other.
    NDXRankInfo r = rankInfo(NDX_RANK_IDF);
    NDXsearch(1, words.data(), "1", "ix", out_.c_str(), "res.bin", "frq.bin", dir_.path().c_str(), kPage, &r, 0,
              nullptr, &docs, &occs, &st_);
    EXPECT_EQ(st_.retcode, 2);
    EXPECT_EQ(st_.errcode, 116);
}

}  // namespace
