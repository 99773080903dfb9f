#include "logic/country_profile.h"

#include <algorithm>

namespace wzd {
namespace {

CCountryProfile::Kind kindFor(std::string_view code) {
    static constexpr std::string_view kBrandPhone[] = {"AT", "DK", "FI", "FR", "GE", "IE",
                                                       "IT", "NO", "PT", "ES", "SE", "GB"};
    if (code == "US") return CCountryProfile::Kind::UnitedStates;
    if (code == "CA" || code == "BR" || code == "JP") return CCountryProfile::Kind::StateList;
    if (code == "BE" || code == "CH") return CCountryProfile::Kind::PhoneByLanguage;
    if (std::find(std::begin(kBrandPhone), std::end(kBrandPhone), code) != std::end(kBrandPhone))
        return CCountryProfile::Kind::BrandPhone;
    return CCountryProfile::Kind::Plain;
}

}  // namespace

CCountryProfile::CCountryProfile(int index)
    : index_(index), kind_(kindFor(CountryTable[static_cast<std::size_t>(index)].code)) {}

// The maker's numbers per language (Belgium, Switzerland) and the brand's own
// numbers are not supplied with this brand, so every kind answers from the
// country table.
std::string_view CCountryProfile::registrationPhone(int which) const {
    return entry().phones[static_cast<std::size_t>(which)];
}

int CCountryProfile::stateCount() const { return static_cast<int>(statesOf(index_).size()); }

std::string CCountryProfile::stateName(const StringTable &strings, int position) const {
    return strings.text(statesOf(index_)[static_cast<std::size_t>(position)].nameId);
}

std::string_view CCountryProfile::stateCode(int position) const {
    return statesOf(index_)[static_cast<std::size_t>(position)].code;
}

std::string CountryName(const StringTable &strings, int index) {
    return strings.text(CountryTable[static_cast<std::size_t>(index)].nameId);
}

int countryIndexForCode(std::string_view code) {
    for (std::size_t i = 0; i < CountryTable.size(); ++i)
        if (code == CountryTable[i].code) return static_cast<int>(i);
    return -1;
}

}  // namespace wzd
