// The 23 languages of the wizard: their ids (0-22), three-letter codes, the
// names by which the command line and the locale name them, and the
// per-language answers that decide which fields the pages show.
#ifndef WZD_LOGIC_LANGUAGE_TABLE_H
#define WZD_LOGIC_LANGUAGE_TABLE_H

#include <cstdint>
#include <string>
#include <string_view>

namespace wzd {

namespace language {
inline constexpr int kUnknown = -1;
inline constexpr int kJapanese = 4;
inline constexpr int kChineseSimplified = 5;
inline constexpr int kKorean = 6;
inline constexpr int kFrench = 9;
inline constexpr int kGerman = 11;
inline constexpr int kChineseTraditional = 12;
inline constexpr int kCzech = 15;
inline constexpr int kPolish = 17;
inline constexpr int kEnglish = 18;
inline constexpr int kPortuguese = 21;
inline constexpr int kBrazilianPortuguese = 22;
inline constexpr int kCount = 23;
}  // namespace language

struct LanguageName {
    std::int32_t id;
    char name[28];
};

// Searched from the start, exact and case-sensitive, up to the entry named
// "endoflist".
extern const LanguageName LanguageNameTable[];

// The id of `name` in LanguageNameTable, or -1.
int LanguageIdForName(std::string_view name);

// The upper-case three-letter code of a language id ("DEU"); empty for an id
// outside 0-22.
std::string_view languageCode(int id);

// What a language shows on the pages, from the per-language flag tables.
enum class LanguageFlag {
    FirstName,
    LastName,
    Prefix,
    Suffix,
    Initial,
    PostOfficeBox,
    Street,
    City,
    PostalCode,
    Country,
    JobTitle,
    Company,
    Phone,
    Extension,
    FrenchCorrespondence,
    BoldHeadings,
};

// The flag of `flag` for language `id` (0-22); false for other ids.
bool languageFlag(int id, LanguageFlag flag);

}  // namespace wzd

#endif  // WZD_LOGIC_LANGUAGE_TABLE_H
