// The survey of the brand in use: where the product will be used (the use
// type), three questions in a Home set and a Business set, the answers of
// each question with the code sent for them and the value printed on the
// registration form, and the three web sites offered as bookmarks.
//
//   question  combo/label  Home: label, key, form code  Business: label, key, form code
//   1         1028/1112    1206, "q19", "7519"           599, "q12", "7512"
//   2         1029/1080    1207, "q20", "7520"           1204, "q8", "7508"
//   3         1030/1081    1208, "q21", "7521"           1205, "q9", "7509"
//
// Use types: "HOME" (radio 1200, Home set, value "1"), "BUSI" (1201,
// Business set, "2"), "HOBU" (1202, Home set, "3"); record key "q18", form
// code "7518". The brand has no default use type: with none chosen the
// Business set is shown and "BUSI" is sent.
#ifndef WZD_LOGIC_BRAND_PROFILE_H
#define WZD_LOGIC_BRAND_PROFILE_H

#include <array>
#include <span>
#include <string_view>

namespace wzd {

// An answer: its text (a string id), the code sent to the server, the value
// printed on the form, and its place in the list (kSorted, or kKeptLast:
// after all sorted answers).
struct CSurveyAnswer {
    static constexpr int kSorted = 0, kKeptLast = -1;
    int stringId;
    std::string_view code;
    int value;
    int position = kSorted;
};

struct SurveyQuestionDef {
    int labelString;
    std::string_view key;
    std::string_view code;
    std::span<const CSurveyAnswer> answers;
};

enum class SurveySet { Home = 0, Business = 1 };

struct UseTypeDef {
    std::string_view text;  // "HOME", "BUSI", "HOBU"
    int radio;
    SurveySet set;
    std::string_view value;  // sent for the form code 7518
};

struct QuestionControls {
    int combo;
    int label;
};

struct BookmarkDef {
    int checkBox;
    int titleString;
    int addressString;
};

namespace survey {
inline constexpr int kQuestionCount = 3;
inline constexpr char kUseTypeKey[] = "q18";
inline constexpr char kUseTypeCode[] = "7518";
inline constexpr std::array<UseTypeDef, 3> kUseTypes{{
    {"HOME", 1200, SurveySet::Home, "1"},
    {"BUSI", 1201, SurveySet::Business, "2"},
    {"HOBU", 1202, SurveySet::Home, "3"},
}};
inline constexpr std::size_t kBusinessUseType = 1;  // shown when none is chosen
inline constexpr std::array<QuestionControls, kQuestionCount> kQuestionControls{{
    {1028, 1112}, {1029, 1080}, {1030, 1081}}};
inline constexpr std::array<BookmarkDef, 3> kBookmarks{{{1021, 117, 118}, {1005, 119, 120}, {1004, 121, 122}}};
}  // namespace survey

// Question `index` (0-2) of a set.
const SurveyQuestionDef &surveyQuestion(SurveySet set, int index);

}  // namespace wzd

#endif  // WZD_LOGIC_BRAND_PROFILE_H
