#include <sstream>

#include <gtest/gtest.h>

#include "logic/country_profile.h"
#include "logic/language_profile.h"
#include "logic/resource_file.h"
#include "testing/scratch.h"

namespace wzd {
namespace {

TEST(LanguageNames, ExactLowerCaseNamesOnly) {
    const std::pair<const char *, int> cases[] = {
        {"french", 9}, {"FRENCH", -1}, {"enu", 18}, {"american english", 18}, {"spanish - modern sort", 10},
        {"portuguese_brazil", 22}, {"chinese_taiwan", 12}, {"chinese", 5}, {"swiss", 11}, {"its", 0},
        {"norwegian-nynorsk", 14}, {"endoflist", -1}, {"klingon", -1}, {"", -1},
    };
    for (const auto &[name, id] : cases) EXPECT_EQ(LanguageIdForName(name), id) << name;
}

struct LocaleCase {
    const char *locale;
    int language;
    int country;
};

TEST(LocaleNames, GiveLanguageAndCountry) {
    const LocaleCase cases[] = {
        {"Portuguese_Brazil.1252", 22, 21},
        {"Portuguese_Portugal.1252", 21, 121},
        {"Chinese_Taiwan.950", 12, 145},
        {"Chinese_People's Republic of China.936", 5, 33},
        {"German_Austria.1252", 11, 7},
        {"French_Canada.1252", 9, 27},
        {"English_United States.65001", 18, 158},
        {"English_United Kingdom", 18, 157},
        {"Japanese_Japan.932", 4, 76},
        {"Klingon_Kronos.1252", -1, 158},  // unknown names: English, United States
        {"C", -1, 158},
        {"German", 11, 158},  // no "_": the country name is the whole name
    };
    for (const LocaleCase &c : cases) {
        EXPECT_EQ(languageIdForLocaleName(c.locale), c.language) << c.locale;
        EXPECT_EQ(localeCountryIndex(c.locale), c.country) << c.locale;
    }
}

TEST(LanguageProfile, FlagsFollowTheTables) {
    struct FlagCase {
        int id;
        LanguageFlag flag;
        bool expected;
    };
    const FlagCase cases[] = {
        {6, LanguageFlag::FirstName, false},   {5, LanguageFlag::FirstName, true},
        {7, LanguageFlag::Prefix, false},      {22, LanguageFlag::Prefix, false},  {0, LanguageFlag::Prefix, true},
        {11, LanguageFlag::Suffix, true},      {9, LanguageFlag::Suffix, false},
        {18, LanguageFlag::Initial, true},     {11, LanguageFlag::Initial, false},
        {10, LanguageFlag::PostOfficeBox, false}, {18, LanguageFlag::PostOfficeBox, true},
        {9, LanguageFlag::FrenchCorrespondence, true}, {11, LanguageFlag::FrenchCorrespondence, false},
        {12, LanguageFlag::BoldHeadings, false}, {18, LanguageFlag::BoldHeadings, true},
        {6, LanguageFlag::LastName, true},     {16, LanguageFlag::Phone, true},
        {-1, LanguageFlag::LastName, false},   {23, LanguageFlag::LastName, false},
    };
    for (const FlagCase &c : cases)
        EXPECT_EQ(languageFlag(c.id, c.flag), c.expected) << c.id << " flag " << static_cast<int>(c.flag);
}

TEST(LanguageProfile, TagsAndStateListsByKind) {
    const CLanguageProfile english(18, 18), french(9, 18), japanese(4, 18), brazilian(22, 18), german(11, 18);
    EXPECT_EQ(english.languageTag(country::kUnitedStates), "en_US");
    EXPECT_EQ(english.languageTag(country::kCanada), "en_CA");
    EXPECT_EQ(french.languageTag(country::kUnitedStates), "fr_CA");
    EXPECT_EQ(german.languageTag(country::kUnitedStates), "DEU");
    EXPECT_EQ(japanese.languageTag(country::kJapan), "JPN");

    const int checked[] = {country::kUnitedStates, country::kBrazil, country::kCanada, country::kJapan, 7};
    const std::pair<const CLanguageProfile *, std::vector<bool>> rules[] = {
        {&english, {true, true, true, true, false}},
        {&french, {false, false, true, false, false}},
        {&japanese, {false, false, false, true, false}},
        {&brazilian, {false, true, false, false, false}},
        {&german, {false, false, false, false, false}},
    };
    for (const auto &[profile, expected] : rules)
        for (std::size_t i = 0; i < std::size(checked); ++i)
            EXPECT_EQ(profile->stateListApplies(checked[i]), expected[i])
                << profile->languageTag(158) << " country " << checked[i];
}

TEST(LanguageProfile, WithoutResourcesEnglishTextsAndFlagsServeTheKind) {
    testing::Scratch scratch;
    std::ostringstream out;
    Log log(out);
    const LanguageChoice german = makeLanguageProfile(11, scratch.path(), log);
    EXPECT_EQ(german.profile.id(), 18);
    EXPECT_EQ(german.profile.kind(), CLanguageProfile::Kind::Plain);
    EXPECT_EQ(german.profile.languageTag(country::kUnitedStates), "DEU");
    EXPECT_TRUE(german.profile.shows(LanguageFlag::Initial));  // English flags
    EXPECT_EQ(german.strings.text(564), "Norvik Product Registration");
    EXPECT_NE(out.str().find("PRNorDEU.res"), std::string::npos);

    scratch.write("PRNorDEU.res", "564 \"Norvik Produktregistrierung\"\n");
    const LanguageChoice installed = makeLanguageProfile(11, scratch.path(), log);
    EXPECT_EQ(installed.profile.id(), 11);
    EXPECT_FALSE(installed.profile.shows(LanguageFlag::Initial));
    EXPECT_TRUE(installed.profile.shows(LanguageFlag::Suffix));
    EXPECT_EQ(installed.strings.text(564), "Norvik Produktregistrierung");

    const LanguageChoice unknown = LanguageProfileForName("klingon", scratch.path(), log);
    EXPECT_EQ(unknown.profile.kind(), CLanguageProfile::Kind::English);
    EXPECT_EQ(unknown.profile.id(), 18);
    EXPECT_EQ(resourceFileName(-1), "PRNorENU.res");
}

TEST(Countries, TableRulesStatesAndNames) {
    const StringTable &strings = englishStrings();
    EXPECT_EQ(CountryTable.size(), 169u);
    const CCountryProfile austria(7), us(country::kUnitedStates), japan(country::kJapan), france(51);
    EXPECT_EQ(austria.code(), "AT");
    EXPECT_EQ(austria.entry().postalRule, -4);
    EXPECT_EQ(austria.entry().faxOffered, 1);
    EXPECT_EQ(us.entry().phoneMinimum, 10);
    EXPECT_EQ(us.kind(), CCountryProfile::Kind::UnitedStates);
    EXPECT_EQ(us.stateCount(), 51);
    EXPECT_EQ(us.stateCode(4), "CA");
    EXPECT_EQ(us.stateName(strings, 4), "California");
    EXPECT_EQ(CCountryProfile(country::kCanada).stateCount(), 12);
    EXPECT_EQ(CCountryProfile(country::kBrazil).stateName(strings, 24), "S\xc3\xa3o Paulo");
    EXPECT_EQ(japan.stateCount(), 47);
    EXPECT_EQ(japan.stateCode(0), "12");
    EXPECT_EQ(japan.stateName(strings, 0), "Chiba");
    EXPECT_EQ(france.stateCount(), 0);
    EXPECT_EQ(france.kind(), CCountryProfile::Kind::BrandPhone);
    EXPECT_EQ(CCountryProfile(country::kSwitzerland).kind(), CCountryProfile::Kind::PhoneByLanguage);
    EXPECT_EQ(CountryName(strings, 0), "Albania");
    EXPECT_EQ(CountryName(strings, 168), "Zimbabwe");
    EXPECT_EQ(countryIndexForCode("GB"), 157);
    EXPECT_EQ(countryIndexForCode("XX"), -1);
    for (int i = 0; i < country::kCount; ++i) EXPECT_FALSE(CountryName(strings, i).empty()) << i;
}

TEST(ResourceFiles, ParseQuotedTextsAndSkipBrokenLines) {
    const ParsedResources parsed = parseResourceFile(
        "# comment\n"
        "127 \" \"\n"
        "125 \"| and \\\\ with \\\"quotes\\\"\\nnext\"\r\n"
        "\n"
        "12x \"bad number\"\n"
        "13 \"unterminated\n"
        "14 \"bad escape \\t\"\n"
        "15 \"trailing\" junk\n"
        "127 \"  \"\n");
    EXPECT_EQ(parsed.skippedLines, 4);
    EXPECT_EQ(parsed.strings.size(), 2u);
    EXPECT_EQ(parsed.strings.text(127), "  ");
    EXPECT_EQ(parsed.strings.text(125), "| and \\ with \"quotes\"\nnext");
    EXPECT_EQ(parsed.strings.text(999), "");
}

TEST(ResourceFiles, TheBuiltInEnglishStringsParseWhole) {
    // A line the parser skipped would be a string missing from the program.
    EXPECT_EQ(parseResourceFile(englishResourceText()).skippedLines, 0);
    EXPECT_EQ(englishStrings().text(127), " ");
    EXPECT_EQ(englishStrings().text(134),
              "Your address must contain alphabetic characters (such as PO Box 123).  Please change your address.");
}

}  // namespace
}  // namespace wzd
