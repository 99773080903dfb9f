// The language profile of a run: which language's resources and field
// flags serve, and the answers that depend on the language itself.
//
// A profile is made for a language id: the resource file of that language
// (resourceFileName) is looked for in the program's directory and becomes
// the source of all strings. When there is none, the program's own English
// strings serve and the profile's id becomes English (18), so the English
// field flags apply; the kind of profile (and with it the language tag and
// the state-list rule) stays that of the id asked for.
#ifndef WZD_LOGIC_LANGUAGE_PROFILE_H
#define WZD_LOGIC_LANGUAGE_PROFILE_H

#include <string>

#include "logic/language_table.h"
#include "logic/log.h"
#include "logic/string_table.h"

namespace wzd {

class CLanguageProfile {
public:
    enum class Kind { Plain, Japanese, French, English, BrazilianPortuguese };

    // `requestedId` decides the kind; `id` (the requested id, or English when
    // its resources are missing) the flags.
    CLanguageProfile(int requestedId, int id);

    int id() const { return id_; }
    Kind kind() const { return kind_; }
    bool shows(LanguageFlag flag) const { return languageFlag(id_, flag); }

    // The registration's language tag ("q1"): "en_US" or "en_CA" for the
    // English profile by the locale's country, "fr_CA" for the French
    // profile, the three-letter code otherwise.
    std::string languageTag(int localeCountryIndex) const;

    // Whether a state or province list applies for the country.
    bool stateListApplies(int countryIndex) const;

private:
    int requestedId_;
    int id_;
    Kind kind_;
};

// A profile with the strings that serve it.
struct LanguageChoice {
    CLanguageProfile profile;
    StringTable strings;
};

// "PR", the first three characters of the brand code, the language code and
// ".res" ("PRNorDEU.res"); the English code for an unknown id.
std::string resourceFileName(int id);

// Makes the profile for language `id` with the resources found in
// `programDirectory`; logs the file name and id.
LanguageChoice makeLanguageProfile(int id, const std::string &programDirectory, Log &log);

// The profile for a language name of the command line (never fails: an
// unknown name gives the English profile).
LanguageChoice LanguageProfileForName(const std::string &name, const std::string &programDirectory, Log &log);

// The language id named by a locale name of the form
// "Language_Country.CodePage" (English for names not in the table).
int languageIdForLocaleName(const std::string &localeName);

// The country index named by a locale name (the United States when unknown).
int localeCountryIndex(const std::string &localeName);

}  // namespace wzd

#endif  // WZD_LOGIC_LANGUAGE_PROFILE_H
