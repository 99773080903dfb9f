#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/query/stemming.h"

namespace {

bool related(const std::string &a, const std::string &b) {
    return ndx::stemsMatch(ndx::stemMarks(a), ndx::stemMarks(b),
                           [&](std::size_t i) { return a.compare(0, i, b, 0, i) == 0; });
}

TEST(StemmingTest, InflectedFormsMatchTheirBase) {
    const struct {
        const char *query;
        const char *key;
        bool match;
    } cases[] = {
        {"MAKING", "MAKE", true},     {"MAKING", "MAKES", true},   {"MAKING", "MAKER", true},
        {"BOXES", "BOX", true},       {"KNIVES", "KNIFE", true},   {"STOPPED", "STOP", true},
        {"CARRIES", "CARRY", true},   {"CARRIED", "CARRY", true},  {"PANICKED", "PANIC", true},
        {"CREATION", "CREATE", true}, {"MAKERS", "MAKE", true},    {"STOP", "STOPPED", true},
        {"MAKING", "MASKING", false}, {"STOPPED", "STORE", false}, {"KNIVES", "KNIT", false},
        {"BOXES", "BOXCAR", false},   {"MAKING", "MAT", false},    {"WALKED", "WALLET", false},
    };
    for (const auto &c : cases) EXPECT_EQ(related(c.query, c.key), c.match) << c.query << " " << c.key;
}

TEST(StemmingTest, MarksFollowTheRuleRows) {
    const struct {
        const char *word;
        std::vector<std::size_t> marks;
    } cases[] = {
        {"MAKING", {3, 6}},      // ING after a consonant
        {"MAKE", {3, 4}},        // the empty suffix with E after a consonant
        {"BOXES", {3, 4, 5}},    // S with E after X, and the chain through BOXE
        {"KNIVES", {3, 4, 5, 6}},
        {"STOPPED", {4, 5, 7}},  // the doubled P goes with ED
        {"AT", {2}},             // stems of two letters are never marked
        {"BUSES", {3, 4, 5}},
    };
    for (const auto &c : cases) EXPECT_EQ(ndx::stemMarks(c.word), c.marks) << c.word;
}

}  // namespace
