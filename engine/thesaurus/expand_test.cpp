// Query expansion: the rewritten condition (elements, weights, order
// expression, summary), its search results against the union of the
// related words' own results, ranking by the weights, and the checks.
#include <gtest/gtest.h>

#include <set>

#include "thesaurus/cnet_status.h"
#include "thesaurus/expand.h"
#include "thesaurus/thesaurus_test_support.h"

namespace ndx::testing {
namespace {

// CAR 80 AUTOMOBILE; CAR and BICYCLE (60) narrower than VEHICLE.
const char kThesaurus[] = ":WORDS:SYNONYM\ncar\nautomobile :80\n:WORDS\n.LOWER_THAN vehicle\ncar\nbicycle :60\n";
const char *const kDocuments[] = {
    "the car is red", "an automobile drove by", "a vehicle of some kind", "a bicycle in the park",
    "nothing relevant here", "car and automobile together",
};

class ExpandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(dir_.compileText(kThesaurus).retcode, 0);
        NDXCreateParm parm{};
        parm.index_type = 2;
        parm.codepage = 8;
        parm.index_purpose = 1;
        parm.disable = 1;
        NDXStatus st;
        void *h = nullptr;
        int32_t currmax = 0;
        ndxCreate(&h, parm, &st, &currmax);
        for (int32_t n = 0; n < static_cast<int32_t>(std::size(kDocuments)); ++n) {
            NDXDocInfo info{};
            info.usDocType = NDX_DOC_NEW;
            int32_t start = 0;
            NDXcreateIndexOneDocExt(h, kDocuments[n], static_cast<int32_t>(std::strlen(kDocuments[n])), n, &start,
                                    nullptr, &info, &st);
            ASSERT_EQ(st.retcode, 0);
        }
        NDXcreateIndexLast(h, &st);
        ASSERT_EQ(st.retcode, 0);
        NDXcreateIndexTerm(h, 'G', &st);
        ASSERT_EQ(st.retcode, 0);
    }

    void ndxCreate(void **h, const NDXCreateParm &parm, NDXStatus *st, int32_t *currmax) {
        NDXSysParm sys{};
        sys.displaylog = 'N';
        NDXcreateIndexInit(h, "docs", dir_.path().c_str(), dir_.path().c_str(), 'N', 'B', &parm, &sys, currmax, st);
        ASSERT_EQ(st->retcode, 0);
    }

    void TearDown() override {
        CnetStatus st;
        ndxCNETexpandSearchCond_Release(handle_, &st);
        EXPECT_EQ(st.retcode, 0);
    }

    CnetStatus expand(const NDXSearchCond &cond, NDXSearchCond &out, CnetReferRequest request) {
        CnetExpandOptions options{};
        options.mode = CNET_EXPAND_OR;
        CnetStatus st;
        ndxCNETexpandSearchCond(&handle_, "th", dir_.path().c_str(), &cond, &request, &options, 0, &out, &summary_,
                                &st);
        return st;
    }

    // Documents found, with their scores when ranked.
    std::map<int32_t, float> search(const NDXSearchCond &cond, bool ranked = false) {
        NDXResult resp{};
        resp.res_type = NDX_RESULT_HANDLE;
        resp.res_dataform = 1;
        NDXRankInfo rank{};
        rank.weight_option = NDX_RANK_WEIGHTS;
        NDXStatus st;
        NDXsearchIndex(nullptr, "docs", dir_.path().c_str(), nullptr, cond, ranked ? &rank : nullptr, nullptr,
                       nullptr, &resp, &st);
        EXPECT_EQ(st.retcode, 0) << st.errcode;
        std::map<int32_t, float> docs;
        NDXsearchIndex_OpenResult(resp.res_handle, nullptr, &st);
        for (int32_t d = 0; d < resp.result_docnum; ++d) {
            NDXOcc *occ = nullptr;
            int32_t occnum = 0;
            float score = 0;
            NDXsearchIndex_LookResult_Doc(resp.res_handle, d, &occ, &occnum, &score, nullptr, &st);
            docs[occ[0].docno] = score;
        }
        NDXsearchIndex_CloseResult(resp.res_handle, nullptr, &st);
        NDXsearchIndex_ReleaseResult(resp.res_handle, &st);
        return docs;
    }

    std::set<int32_t> documents(const char *query) {
        std::set<int32_t> out;
        for (const auto &[doc, score] : search(queryCondition(query))) out.insert(doc);
        return out;
    }

    static NDXSearchCond queryCondition(const char *query) {
        NDXSearchCond c{};
        c.codepage = 8;
        c.cond_type = NDX_COND_QUERY;
        c.query = query;
        return c;
    }

    static CnetReferRequest synonymsAndBroader() {
        CnetReferRequest r{};
        r.select = CNET_SELECT_SYNONYM | CNET_SELECT_BROADER;
        r.max_results = 10;
        r.max_depth = 1;
        return r;
    }

    ThesaurusDir dir_;
    CnetExpandHandle *handle_ = nullptr;
    const CnetExpandSummary *summary_ = nullptr;
};

std::string wordText(const NDXStructWord &w) { return std::string(w.wordp, static_cast<std::size_t>(w.word_len)); }

TEST_F(ExpandTest, AnExpandedQueryFindsTheUnionOfItsRelatedWords) {
    NDXSearchCond out;
    const CnetStatus st = expand(queryCondition("car"), out, synonymsAndBroader());
    ASSERT_EQ(st.retcode, 0) << st.errcode;
    ASSERT_EQ(out.cond_type, NDX_COND_STRUCT);
    ASSERT_EQ(out.struct_num, 3);
    EXPECT_EQ(wordText(out.struct_word[0]), "CAR");  // converted back from the normalized form
    EXPECT_EQ(wordText(out.struct_word[1]), "AUTOMOBILE");
    EXPECT_EQ(wordText(out.struct_word[2]), "VEHICLE");
    EXPECT_EQ(out.struct_word[0].weight, 100);
    EXPECT_EQ(out.struct_word[1].weight, 80);
    EXPECT_EQ(out.struct_word[2].weight, 100);
    EXPECT_STREQ(out.struct_order, "( 1 + 2 + 3 ) ");
    std::set<int32_t> expected = documents("car");
    for (const char *related : {"automobile", "vehicle"}) expected.merge(documents(related));
    std::set<int32_t> found;
    for (const auto &[doc, score] : search(out)) found.insert(doc);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(found, (std::set<int32_t>{0, 1, 2, 5}));
    // The summary: the query's own word, then its related words.
    ASSERT_NE(summary_, nullptr);
    ASSERT_EQ(summary_->count, 3);
    EXPECT_EQ(summary_->items[1].parent, 0);
    EXPECT_EQ(summary_->items[2].relation.type, CNET_REL_BROADER);
}

TEST_F(ExpandTest, RankingFollowsTheRelationsStrengths) {
    NDXSearchCond out;
    ASSERT_EQ(expand(queryCondition("car"), out, synonymsAndBroader()).retcode, 0);
    const std::map<int32_t, float> ranked = search(out, true);
    ASSERT_EQ(ranked.size(), 4u);
    // "car" (weight 100) outranks "automobile" (weight 80).
    EXPECT_GT(ranked.at(0), ranked.at(1));
    EXPECT_GT(ranked.at(5), ranked.at(0));
}

TEST_F(ExpandTest, OnlyExpandedWordsChangeTheOrderExpression) {
    NDXStructWord words[2]{};
    const char *texts[] = {"zebra", "car"};
    for (int i = 0; i < 2; ++i) {
        words[i].type = NDX_WORD_TEXT;
        words[i].casesens = 'C';
        words[i].wordp = texts[i];
        words[i].word_len = static_cast<int16_t>(std::strlen(texts[i]));
        words[i].precision = 100;
    }
    words[1].weight = 50;
    NDXSearchCond cond{};
    cond.codepage = 8;
    cond.cond_type = NDX_COND_STRUCT;
    cond.struct_num = 2;
    cond.struct_word = words;
    cond.struct_order = "1 * 2";
    NDXSearchCond out;
    const CnetStatus st = expand(cond, out, synonymsAndBroader());
    ASSERT_EQ(st.retcode, 0) << st.errcode;
    ASSERT_EQ(out.struct_num, 4);
    EXPECT_STREQ(out.struct_order, "1 * ( 2 + 3 + 4 )");
    EXPECT_EQ(out.struct_word[0].casesens, 'N');
    EXPECT_EQ(out.struct_word[0].weight, 100);
    EXPECT_EQ(out.struct_word[2].weight, 40);  // 50 x 80 x 0.01
    EXPECT_EQ(out.struct_word[3].weight, 50);
    ASSERT_EQ(summary_->count, 4);
    EXPECT_EQ(std::string(summary_->items[0].word, 5), "zebra");
    EXPECT_EQ(summary_->items[2].parent, 1);
    EXPECT_EQ(summary_->items[3].parent, 1);
}

TEST_F(ExpandTest, MixedConditionsKeepTheirItems) {
    NDXSearchCond cond = queryCondition("car * `T3=abc`");
    cond.cond_type = NDX_COND_QUERY_ITEM;
    NDXSearchCond out;
    const CnetStatus st = expand(cond, out, synonymsAndBroader());
    ASSERT_EQ(st.retcode, 0) << st.errcode;
    ASSERT_EQ(out.cond_type, NDX_COND_MIX);
    ASSERT_EQ(out.mix_num, 4);
    EXPECT_EQ(out.mix_elem[1].kind, NDX_MIX_ITEM);
    EXPECT_EQ(out.mix_elem[2].kind, NDX_MIX_WORD);
    EXPECT_EQ(out.mix_elem[3].elem.word.weight, 100);
    EXPECT_STREQ(out.mix_order, "( 1 + 3 + 4 ) * 2 ");
}

TEST_F(ExpandTest, FailuresClearTheOutput) {
    NDXSearchCond out;
    CnetReferRequest request = synonymsAndBroader();
    request.max_results = 65;
    CnetStatus st = expand(queryCondition("car"), out, request);
    EXPECT_EQ(st.retcode, 503);
    EXPECT_EQ(st.errcode, 605);
    EXPECT_EQ(summary_, nullptr);
    EXPECT_EQ(out.cond_type, 0);
    request = synonymsAndBroader();
    CnetExpandOptions options{};
    options.mode = 2;
    const NDXSearchCond cond = queryCondition("car");
    ndxCNETexpandSearchCond(&handle_, "th", dir_.path().c_str(), &cond, &request, &options, 0, &out, &summary_, &st);
    EXPECT_EQ(st.errcode, 606);
    options.mode = 1;
    ndxCNETexpandSearchCond(&handle_, "none", dir_.path().c_str(), &cond, &request, &options, 0, &out, &summary_,
                            &st);
    EXPECT_EQ(st.retcode, 543);
    EXPECT_EQ(st.errcode, 601);
    ndxCNETexpandSearchCond(&handle_, "ninechars", dir_.path().c_str(), &cond, &request, &options, 0, &out,
                            &summary_, &st);
    EXPECT_EQ(st.errcode, 602);
    const NDXSearchCond bad = queryCondition("car +");
    ndxCNETexpandSearchCond(&handle_, "th", dir_.path().c_str(), &bad, &request, &options, 0, &out, &summary_, &st);
    EXPECT_GT(st.retcode, 10000);
    // A word the thesaurus does not know is left alone.
    ASSERT_EQ(expand(queryCondition("park"), out, request).retcode, 0);
    EXPECT_EQ(out.struct_num, 1);
    EXPECT_STREQ(out.struct_order, "1 ");
}

TEST(ExpandOrderTest, NumbersAreReplacedAndOperatorArgumentsKept) {
    const std::vector<std::vector<int32_t>> expanded = {{}, {4, 5}, {}};
    EXPECT_EQ(cnet::expandOrder("1*3(2+3)", 3, expanded), "1*3(( 2 + 4 + 5 )+3)");
    EXPECT_EQ(cnet::expandOrder("!S 2 ", 3, expanded), "!S ( 2 + 4 + 5 ) ");
    for (const char *bad : {"1 + 4", "0", "99999999999"}) {
        try {
            cnet::expandOrder(bad, 3, expanded);
            ADD_FAILURE() << bad;
        } catch (const cnet::CnetError &e) {
            EXPECT_EQ(e.status().errcode, cnet::errcode::kExpandOrderNumber);
        }
    }
}

}  // namespace
}  // namespace ndx::testing
