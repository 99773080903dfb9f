// The maker's brand the wizard registers for: its code names the resource
// files and its name the registry section of brand data.
#ifndef WZD_LOGIC_BRAND_H
#define WZD_LOGIC_BRAND_H

#include <string_view>

namespace wzd::brand {

inline constexpr std::string_view kCode = "Norvik";
inline constexpr std::string_view kName = "Norvik";

// Contact fields the brand requires.
inline constexpr bool kRequiresFirstName = true;
inline constexpr bool kRequiresLastName = true;
inline constexpr bool kRequiresInitial = false;
inline constexpr bool kRequiresPrefix = true;
inline constexpr bool kRequiresSuffix = false;
inline constexpr bool kRequiresStreet = true;
inline constexpr bool kRequiresCity = true;
inline constexpr bool kRequiresState = true;
inline constexpr bool kRequiresPostalCode = true;
inline constexpr bool kRequiresCountry = true;
inline constexpr bool kRequiresPhone = false;

// The brand offers the privacy statement and French correspondence.
inline constexpr bool kOffersPrivacyStatement = true;
inline constexpr bool kOffersFrenchCorrespondence = true;

}  // namespace wzd::brand

#endif  // WZD_LOGIC_BRAND_H
