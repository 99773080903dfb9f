#include "logic/language_profile.h"

#include <cctype>

#include "logic/brand.h"
#include "logic/country_table.h"
#include "logic/resource_file.h"

namespace wzd {
namespace {

CLanguageProfile::Kind kindFor(int id) {
    switch (id) {
    case language::kJapanese: return CLanguageProfile::Kind::Japanese;
    case language::kFrench: return CLanguageProfile::Kind::French;
    case language::kEnglish: return CLanguageProfile::Kind::English;
    case language::kBrazilianPortuguese: return CLanguageProfile::Kind::BrazilianPortuguese;
    default: return CLanguageProfile::Kind::Plain;
    }
}

std::string lowerCase(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

CLanguageProfile::CLanguageProfile(int requestedId, int id)
    : requestedId_(requestedId), id_(id), kind_(kindFor(requestedId)) {}

std::string CLanguageProfile::languageTag(int localeCountryIndex) const {
    switch (kind_) {
    case Kind::English: return localeCountryIndex == country::kUnitedStates ? "en_US" : "en_CA";
    case Kind::French: return "fr_CA";
    default: return std::string(languageCode(requestedId_));
    }
}

bool CLanguageProfile::stateListApplies(int countryIndex) const {
    switch (kind_) {
    case Kind::English:
        return countryIndex == country::kUnitedStates || countryIndex == country::kBrazil ||
               countryIndex == country::kCanada || countryIndex == country::kJapan;
    case Kind::French: return countryIndex == country::kCanada;
    case Kind::Japanese: return countryIndex == country::kJapan;
    case Kind::BrazilianPortuguese: return countryIndex == country::kBrazil;
    default: return false;
    }
}

std::string resourceFileName(int id) {
    std::string_view code = languageCode(id);
    if (code.empty()) code = languageCode(language::kEnglish);
    return "PR" + std::string(brand::kCode.substr(0, 3)) + std::string(code) + ".res";
}

LanguageChoice makeLanguageProfile(int id, const std::string &programDirectory, Log &log) {
    if (id == language::kUnknown) id = language::kEnglish;
    const std::string name = resourceFileName(id);
    std::optional<StringTable> strings = loadResourceFile(programDirectory + "/" + name);
    log.line("Resource file: " + name + " for language " + std::to_string(id) +
             (strings ? "" : " not found, using the program's own resources"));
    if (!strings) return {CLanguageProfile(id, language::kEnglish), englishStrings()};
    return {CLanguageProfile(id, id), std::move(*strings)};
}

LanguageChoice LanguageProfileForName(const std::string &name, const std::string &programDirectory, Log &log) {
    return makeLanguageProfile(LanguageIdForName(name), programDirectory, log);
}

int languageIdForLocaleName(const std::string &localeName) {
    const std::string lower = lowerCase(localeName);
    std::string name = lower.substr(0, lower.find_first_of("_ "));
    const bool brazil = name == "portuguese" && lower.find("brazil") != std::string::npos;
    const bool taiwan = name == "chinese" && lower.find("taiwan") != std::string::npos;
    if (brazil || taiwan) name = lower.substr(0, lower.find('.'));
    return LanguageIdForName(name);
}

int localeCountryIndex(const std::string &localeName) {
    const std::size_t underscore = localeName.find('_');
    const std::size_t start = underscore == std::string::npos ? 0 : underscore + 1;
    const std::size_t dot = localeName.find('.', start);
    const std::size_t length = dot == std::string::npos ? std::string::npos : dot - start;
    return countryIndexForLocaleName(lowerCase(localeName.substr(start, length)));
}

}  // namespace wzd
