#include "logic/brand_profile.h"

namespace wzd {
namespace {

constexpr CSurveyAnswer kHomeReason[] = {
    {1220, "ADV", 1},  {1221, "ART", 2},  {1222, "BRND", 3}, {1223, "FUNC", 4},  {1224, "INFO", 5},
    {1225, "MKTG", 6}, {1226, "PRCE", 7}, {1227, "PDEM", 8}, {1228, "RECM", 9},  {1229, "SALE", 10},
};
constexpr CSurveyAnswer kHomeWhere[] = {
    {1240, "EMAL", 1}, {1241, "TELE", 2}, {1242, "WEB", 3}, {1243, "CATL", 4}, {1244, "PCOT", 5}, {1245, "RET", 6},
};
constexpr CSurveyAnswer kHomeDescribes[] = {
    {1260, "COLL", 1}, {1261, "HOME", 2}, {1262, "OPHO", 3}, {1263, "RET", 4},
    {1264, "SELF", 5}, {1265, "STDT", 6}, {1266, "WOHO", 7},
};
constexpr CSurveyAnswer kBusinessReason[] = {
    {250, "PREV", 6}, {251, "RECM", 8}, {252, "ADVR", 1}, {253, "EVAL", 3}, {254, "AOTH", 2},  {255, "SREP", 9},
    {256, "VADD", 11}, {257, "NBP", 4}, {258, "DEMO", 10}, {259, "STND", 5}, {260, "PRCE", 7},
};
constexpr CSurveyAnswer kBusinessIndustry[] = {
    {279, "AGRC", 1},  {280, "BANK", 2},  {281, "CSTR", 5},  {282, "CONS", 3},  {283, "CPRD", 4},
    {284, "EDUC", 6},  {285, "GOVF", 9},  {286, "FINL", 7},  {287, "GOIL", 8},  {288, "GOVT", 10},
    {289, "HCAR", 11}, {290, "HTEC", 12}, {291, "INDP", 13}, {292, "INSU", 14}, {293, "MANF", 15},
    {294, "MKTG", 16}, {295, "NONP", 17}, {296, "PROF", 18}, {297, "PUBL", 19}, {298, "REAL", 20},
    {299, "RETL", 21}, {300, "TELE", 22}, {301, "TRAN", 23}, {302, "TRAV", 24},
    {303, "OTHR", 25, CSurveyAnswer::kKeptLast},
};
constexpr CSurveyAnswer kBusinessEmployees[] = {
    {304, "1-9", 1},     {305, "10-24", 2},    {306, "25-49", 5},    {307, "50-99", 10},  {308, "100-249", 3},
    {309, "250-499", 6}, {310, "500-999", 11}, {311, "1K-1999", 4},  {312, "2K-2999", 7}, {313, "3K-3999", 8},
    {314, "4K-4999", 9}, {315, "5000+", 12},   {316, "UNKN", 13},
};

constexpr SurveyQuestionDef kQuestions[2][survey::kQuestionCount] = {
    {{1206, "q19", "7519", kHomeReason}, {1207, "q20", "7520", kHomeWhere}, {1208, "q21", "7521", kHomeDescribes}},
    {{599, "q12", "7512", kBusinessReason},
     {1204, "q8", "7508", kBusinessIndustry},
     {1205, "q9", "7509", kBusinessEmployees}},
};

}  // namespace

const SurveyQuestionDef &surveyQuestion(SurveySet set, int index) {
    return kQuestions[static_cast<int>(set)][index];
}

}  // namespace wzd
