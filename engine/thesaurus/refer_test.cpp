// Lookups through the C interface on a small network whose breadth-first
// walks are worked out by hand below.
#include <gtest/gtest.h>

#include "thesaurus/thesaurus_test_support.h"

namespace ndx::testing {
namespace {

// Words by number: AUTOMOBILE 0, CAR 1, LORRY 2, MACHINE 3, TRUCK 4,
// VEHICLE 5. CAR and AUTOMOBILE are synonyms (80); CAR and TRUCK (70) are
// narrower than VEHICLE, VEHICLE narrower than MACHINE (60); TRUCK and
// LORRY are related by user relation 4.
const char kNetwork[] =
    ":WORDS:SYNONYM\ncar\nautomobile :80\n"
    ":WORDS\n.LOWER_THAN vehicle\ncar\ntruck :70\n"
    ":WORDS\n.LOWER_THAN machine :60\nvehicle\n"
    ":WORDS:RELATED(4)\ntruck\nlorry\n";

// A result as "WORD level strength type/user parent".
std::vector<std::string> describe(const CnetResultItem *items, uint32_t count) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < count; ++i) {
        const CnetResultItem &r = items[i];
        out.push_back(std::string(r.word, static_cast<std::size_t>(r.length)) + " " + std::to_string(r.level) + " " +
                      std::to_string(r.strength) + " " + std::to_string(r.relation.type) + "/" +
                      std::to_string(r.relation.user_number) + " " + std::to_string(r.parent));
    }
    return out;
}

class ReferTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(dir_.compileText(kNetwork).retcode, 0); }

    std::vector<std::string> refer(const CnetBaseWord *word, const CnetReferRequest &request) {
        items_.assign(request.max_results + 1, CnetResultItem{});
        CnetResultList results{items_.data(), 0};
        ndxCNETrefer(&lookup_, "th", dir_.path().c_str(), word, &request, 0, &results, &status_);
        return describe(items_.data(), results.count);
    }

    void TearDown() override {
        CnetStatus status;
        ndxCNETrefer_Release(lookup_, &status);
        EXPECT_EQ(status.retcode, 0);
    }

    ThesaurusDir dir_;
    void *lookup_ = nullptr;
    std::vector<CnetResultItem> items_;
    CnetStatus status_{};
};

TEST_F(ReferTest, TheWalkIsBreadthFirstWithParents) {
    const CnetBaseWord car = baseWord("car");
    EXPECT_EQ(refer(&car, everyRelation(10, 3)),
              (std::vector<std::string>{"AUTOMOBILE 1 80 1/0 -1", "VEHICLE 1 100 3/0 -1", "MACHINE 2 60 3/0 1",
                                        "TRUCK 2 70 4/0 1", "LORRY 3 100 5/4 3"}));
    EXPECT_EQ(status_.retcode, 0);
    EXPECT_EQ(status_.more, 0);
    EXPECT_NE(lookup_, nullptr);
    EXPECT_EQ(refer(&car, everyRelation(10, 1)),
              (std::vector<std::string>{"AUTOMOBILE 1 80 1/0 -1", "VEHICLE 1 100 3/0 -1"}));
}

TEST_F(ReferTest, RequestsChooseRelationsStrengthsAndSize) {
    const CnetBaseWord car = baseWord("car");
    CnetReferRequest request = everyRelation(3, 3);
    EXPECT_EQ(refer(&car, request).size(), 3u);
    EXPECT_EQ(status_.more, 1);

    request = everyRelation(10, 3);
    request.select = CNET_SELECT_SYNONYM;
    request.user_select = 0;
    EXPECT_EQ(refer(&car, request), (std::vector<std::string>{"AUTOMOBILE 1 80 1/0 -1"}));

    request = everyRelation(10, 3);
    request.min_strength = 75;
    EXPECT_EQ(refer(&car, request), (std::vector<std::string>{"AUTOMOBILE 1 80 1/0 -1", "VEHICLE 1 100 3/0 -1"}));

    request = everyRelation(10, 3);
    request.select = CNET_SELECT_BROADER | CNET_SELECT_NARROWER;
    request.user_select = 0;
    CnetUserRelation single{};
    single.type = CNET_REL_USER_ASSOCIATIVE;
    single.number = 4;
    request.user_count = 1;
    request.user_relations = &single;
    // Without synonyms VEHICLE is result 0: VEHICLE, MACHINE, TRUCK, LORRY.
    EXPECT_EQ(refer(&car, request).back(), "LORRY 3 100 5/4 2");
    single.number = 3;
    EXPECT_EQ(refer(&car, request).back(), "TRUCK 2 70 4/0 0");
    single.number = 0;
    refer(&car, request);
    EXPECT_EQ(status_.errcode, 309);
    single.number = 4;
    single.type = 8;
    refer(&car, request);
    EXPECT_EQ(status_.errcode, 310);
}

TEST_F(ReferTest, MasksFindSeveralRootsAndTheQueryWordIsNeverReturned) {
    const CnetBaseWord masked = baseWord("*r*", '*', '?');
    CnetReferRequest request = everyRelation(10, 0);
    EXPECT_EQ(refer(&masked, request), (std::vector<std::string>{"CAR 0 0 0/0 -1", "LORRY 0 0 0/0 -1",
                                                                  "TRUCK 0 0 0/0 -1"}));
    const CnetBaseWord upper = baseWord("TRUCK");
    EXPECT_EQ(refer(&upper, everyRelation(10, 1)),
              (std::vector<std::string>{"LORRY 1 100 5/4 -1", "VEHICLE 1 70 3/0 -1"}));
}

TEST_F(ReferTest, WordsNotFoundAndBadBaseWordsFail) {
    const CnetBaseWord boat = baseWord("boat");
    EXPECT_TRUE(refer(&boat, everyRelation(10, 1)).empty());
    EXPECT_EQ(status_.retcode, 552);
    EXPECT_EQ(status_.errcode, 212);
    CnetBaseWord fuzzy = baseWord("car");
    fuzzy.precision = 80;
    refer(&fuzzy, everyRelation(10, 1));
    EXPECT_EQ(status_.errcode, 210);
    CnetBaseWord reserved = baseWord("car");
    reserved.reserved[9] = 1;
    refer(&reserved, everyRelation(10, 1));
    EXPECT_EQ(status_.retcode, 504);
    EXPECT_EQ(status_.errcode, 207);
    CnetStatus status;
    ndxCNETrefer(nullptr, "th", dir_.path().c_str(), &boat, nullptr, 0, nullptr, &status);
    EXPECT_EQ(status.errcode, 205);
    ndxCNETrefer(nullptr, "nothere", dir_.path().c_str(), &boat, nullptr, 0, nullptr, &status);
    EXPECT_EQ(status.errcode, 205);
}

TEST_F(ReferTest, WithoutAWordTheTopTermsAreListed) {
    CnetReferRequest request{};
    request.max_results = 10;
    const std::vector<std::string> top = refer(nullptr, request);
    ASSERT_EQ(top.size(), 3u);
    // Stored (normalized) forms: two bytes per character.
    EXPECT_EQ(items_[0].length, 20);
    EXPECT_EQ(items_[1].length, 10);
    EXPECT_EQ(items_[2].length, 14);
    EXPECT_EQ(items_[1].word[0], 'L');
    request.max_results = 2;
    EXPECT_EQ(refer(nullptr, request).size(), 2u);
    EXPECT_EQ(status_.more, 1);
    request.max_depth = 1;
    refer(nullptr, request);
    EXPECT_EQ(status_.errcode, 209);
}

TEST(ReferSpellingsTest, SpellingsThatDisplayAlikeAreFoundOnce) {
    ThesaurusDir dir;
    ASSERT_EQ(dir.compileText(":WORDS:SYNONYM\nCar\ncar\nautomobile\n").retcode, 0);
    const CnetBaseWord car = baseWord("cAR");
    std::vector<CnetResultItem> items(10);
    CnetResultList results{items.data(), 0};
    const CnetReferRequest request = everyRelation(10, 2);
    CnetStatus status;
    ndxCNETrefer(nullptr, "th", dir.path().c_str(), &car, &request, 0, &results, &status);
    EXPECT_EQ(status.retcode, 0);
    EXPECT_EQ(describe(items.data(), results.count), (std::vector<std::string>{"AUTOMOBILE 1 100 1/0 -1"}));
}

}  // namespace
}  // namespace ndx::testing
