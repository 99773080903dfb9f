// The 169 countries of the wizard in the order of the country list, their
// validation rules and registration contact data, the state and province
// lists of the four countries that have one, and the table that maps a
// locale's country name to a country.
#ifndef WZD_LOGIC_COUNTRY_TABLE_H
#define WZD_LOGIC_COUNTRY_TABLE_H

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace wzd {

namespace country {
inline constexpr int kCount = 169;
inline constexpr int kBelgium = 14;
inline constexpr int kBrazil = 21;
inline constexpr int kCanada = 27;
inline constexpr int kChina = 33;
inline constexpr int kJapan = 76;
inline constexpr int kSwitzerland = 143;
inline constexpr int kUnitedStates = 158;
}  // namespace country

struct CountryEntry {
    int nameId;              // string number of the country's name
    char code[4];            // two-letter code, zero filled: the value stored under "country"
    int phoneMinimum;        // least number of digits in a phone number
    int postalRule;          // n > 0: at least n letters and digits; n < 0: digits only, at least -n
    int faxOffered;          // 1 when registration by fax is offered
    std::array<std::string_view, 3> phones{};  // registration numbers; the third is the fax number
    std::array<int, 7> mailingAddress{};       // string numbers of the address lines, 0 = none
};

extern const std::array<CountryEntry, country::kCount> CountryTable;

struct StateEntry {
    char code[4];
    int nameId;
};

// The states or provinces of a country in list order; empty for countries
// without a list.
std::span<const StateEntry> statesOf(int countryIndex);

struct LocaleCountry {
    std::int32_t countryIndex;
    char name[32];
};

// Searched from the start, exact comparison, up to the entry "endoflist".
extern const LocaleCountry LocaleCountryTable[];

// The country index for a lower-case locale country name; the United States
// when the name is not in the table.
int countryIndexForLocaleName(std::string_view name);

}  // namespace wzd

#endif  // WZD_LOGIC_COUNTRY_TABLE_H
