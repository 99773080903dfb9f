// The country profile: a country of the country table with its state or
// province list and its registration phone numbers. The kind says which
// country-specific rules apply to it.
#ifndef WZD_LOGIC_COUNTRY_PROFILE_H
#define WZD_LOGIC_COUNTRY_PROFILE_H

#include <string>
#include <string_view>

#include "logic/country_table.h"
#include "logic/string_table.h"

namespace wzd {

class CCountryProfile {
public:
    enum class Kind {
        Plain,
        UnitedStates,          // state list and its own postal code rule
        StateList,             // Canada, Brazil, Japan
        PhoneByLanguage,       // Belgium, Switzerland
        BrandPhone,            // AT, DK, FI, FR, DE, IE, IT, NO, PT, ES, SE, GB
    };

    // `index` must lie in 0-168.
    explicit CCountryProfile(int index);

    int index() const { return index_; }
    Kind kind() const { return kind_; }
    const CountryEntry &entry() const { return CountryTable[static_cast<std::size_t>(index_)]; }
    std::string_view code() const { return entry().code; }

    // Registration number 0, 1 or 2 (2 is the fax number).
    std::string_view registrationPhone(int which) const;

    int stateCount() const;
    std::string stateName(const StringTable &strings, int position) const;
    std::string_view stateCode(int position) const;

private:
    int index_;
    Kind kind_;
};

// The country's name in the current strings.
std::string CountryName(const StringTable &strings, int index);

// The index of the country with the two-letter `code`, or -1.
int countryIndexForCode(std::string_view code);

}  // namespace wzd

#endif  // WZD_LOGIC_COUNTRY_PROFILE_H
