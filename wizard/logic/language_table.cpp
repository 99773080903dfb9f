#include "logic/language_table.h"

#include <array>
#include <initializer_list>

namespace wzd {

const LanguageName LanguageNameTable[] = {
    {5, "chinese"}, {5, "chinese-simplified"}, {5, "chs"}, {5, "chinese(prc)"},
    {12, "chinese-traditional"}, {12, "chinese(taiwan)"}, {12, "chinese_taiwan"}, {12, "cht"},
    {15, "csy"}, {15, "czech"},
    {2, "dan"}, {2, "danish"},
    {13, "belgian"}, {13, "dutch-belgian"}, {13, "nlb"}, {13, "dutch"}, {13, "nld"},
    {18, "australian"}, {18, "ena"}, {18, "english-aus"}, {18, "canadian"}, {18, "enc"},
    {18, "english-can"}, {18, "english"}, {18, "english-nz"}, {18, "enz"}, {18, "eng"},
    {18, "english-uk"}, {18, "uk"}, {18, "american"}, {18, "american english"},
    {18, "american-english"}, {18, "english-american"}, {18, "english-us"}, {18, "english-usa"},
    {18, "enu"}, {18, "us"}, {18, "usa"},
    {20, "fin"}, {20, "finnish"},
    {9, "frb"}, {9, "french-belgian"}, {9, "frc"}, {9, "french-canadian"}, {9, "fra"},
    {9, "french"}, {9, "french-swiss"}, {9, "frs"},
    {11, "dea"}, {11, "german-austrian"}, {11, "deu"}, {11, "german"}, {11, "des"},
    {11, "german-swiss"}, {11, "swiss"},
    {1, "ell"}, {1, "greek"},
    {19, "hun"}, {19, "hungarian"},
    {0, "ita"}, {0, "italian"}, {0, "italian-swiss"}, {0, "its"},
    {4, "japanese"}, {4, "jpn"},
    {6, "kor"}, {6, "korean"},
    {14, "nor"}, {14, "norwegian-bokmal"}, {14, "norwegian"}, {14, "non"}, {14, "norwegian-nynorsk"},
    {17, "plk"}, {17, "polish"},
    {22, "portuguese-brazilian"}, {22, "portuguese_brazil"}, {22, "ptb"},
    {21, "portuguese"}, {21, "ptg"},
    {3, "rus"}, {3, "russian"},
    {10, "esp"}, {10, "spanish"}, {10, "esm"}, {10, "spanish-mexican"}, {10, "esn"},
    {10, "spanish-modern"}, {10, "spanish - modern sort"},
    {7, "sve"}, {7, "swedish"},
    {8, "tha"}, {8, "thai"},
    {16, "trk"}, {16, "turkish"},
    {-1, "endoflist"},
};

int LanguageIdForName(std::string_view name) {
    for (const LanguageName *entry = LanguageNameTable; std::string_view(entry->name) != "endoflist"; ++entry)
        if (name == entry->name) return entry->id;
    return language::kUnknown;
}

std::string_view languageCode(int id) {
    static constexpr std::array<std::string_view, language::kCount> kCodes = {
        "ITA", "ELL", "DAN", "RUS", "JPN", "CHS", "KOR", "SVE", "THA", "FRA", "ESP", "DEU",
        "CHT", "NLD", "NOR", "CSY", "TRK", "PLK", "ENU", "HUN", "FIN", "PTG", "PTB",
    };
    return id >= 0 && id < language::kCount ? kCodes[static_cast<std::size_t>(id)] : std::string_view();
}

namespace {

// A flag table written as the ids for which the flag is 0 or 1.
struct FlagRule {
    LanguageFlag flag;
    bool listedValue;  // the value of the listed ids; every other id has the opposite
    std::initializer_list<int> ids;
};

const FlagRule kFlagRules[] = {
    {LanguageFlag::FirstName, false, {6}},
    {LanguageFlag::LastName, false, {}},
    {LanguageFlag::Prefix, false, {7, 14, 16, 20, 21, 22}},
    {LanguageFlag::Suffix, true, {4, 8, 11, 15, 18, 19}},
    {LanguageFlag::Initial, true, {1, 7, 8, 18, 21, 22}},
    {LanguageFlag::PostOfficeBox, false, {10, 17, 22}},
    {LanguageFlag::Street, false, {}},
    {LanguageFlag::City, false, {}},
    {LanguageFlag::PostalCode, false, {}},
    {LanguageFlag::Country, false, {}},
    {LanguageFlag::JobTitle, false, {}},
    {LanguageFlag::Company, false, {}},
    {LanguageFlag::Phone, false, {}},
    {LanguageFlag::Extension, false, {}},
    {LanguageFlag::FrenchCorrespondence, true, {9, 18}},
    {LanguageFlag::BoldHeadings, false, {4, 5, 6, 8, 12}},
};

}  // namespace

bool languageFlag(int id, LanguageFlag flag) {
    if (id < 0 || id >= language::kCount) return false;
    for (const FlagRule &rule : kFlagRules) {
        if (rule.flag != flag) continue;
        for (int listed : rule.ids)
            if (listed == id) return rule.listedValue;
        return !rule.listedValue;
    }
    return false;
}

}  // namespace wzd
