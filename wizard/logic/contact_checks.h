// The checks of the contact page's fields. Each check throws a CRegException
// naming the message and the control to focus; they run in the country
// profile of the country the customer chose, with the language profile's
// answers about which fields are shown.
#ifndef WZD_LOGIC_CONTACT_CHECKS_H
#define WZD_LOGIC_CONTACT_CHECKS_H

#include <string>
#include <string_view>

#include "logic/country_profile.h"
#include "logic/language_profile.h"
#include "logic/string_table.h"

namespace wzd {

// Control ids of the contact page.
namespace contact {
inline constexpr int kPrefix = 1042;
inline constexpr int kFirstName = 1009;
inline constexpr int kInitial = 1008;
inline constexpr int kLastName = 1010;
inline constexpr int kSuffix = 1041;
inline constexpr int kJobTitle = 1020;
inline constexpr int kCompany = 1019;
inline constexpr int kPostOfficeBox = 1018;
inline constexpr int kStreet = 1017;
inline constexpr int kCity = 1016;
inline constexpr int kState = 1150;
inline constexpr int kPostalCode = 1014;
inline constexpr int kCountry = 1043;
inline constexpr int kPhone = 1013;
inline constexpr int kExtension = 1012;
inline constexpr int kEmail = 1011;
inline constexpr int kConsent = 1164;
inline constexpr int kFrench = 1045;
inline constexpr int kPrivacy = 1149;
inline constexpr int kNext = 1026;
inline constexpr int kBack = 1007;
inline constexpr int kExit = 1048;
inline constexpr int kHeading = 1095;
// A field's label has the field's id plus this.
inline constexpr int kLabelOffset = 3000;
}  // namespace contact

// The texts of the contact page's fields as the checks read them.
struct ContactForm {
    std::string prefix, firstName, initial, lastName, suffix;
    std::string poBox, street, city, postalCode;
    std::string phone, extension;
    std::string jobTitle, company, email;
    bool stateChosen = false;
    bool countryChosen = false;
};

// What the checks need to know besides the form.
struct CheckContext {
    const CLanguageProfile &language;
    std::string languageTag;
    const StringTable &strings;
};

// Text tests in the current C locale.
bool isBlank(std::string_view text);
bool hasForbiddenCharacter(std::string_view text);  // "|" or "\"
bool hasDigit(std::string_view text);
bool hasLetter(std::string_view text);  // bytes of 0x80 and above count as letters

void CheckName(const ContactForm &form, const CheckContext &context);
void CheckAddress(const CCountryProfile &country, const ContactForm &form, bool postalCodeAccepted,
                  const CheckContext &context);
void CheckPostalCode(const CCountryProfile &country, const std::string &text, const StringTable &strings);
void CheckPhone(const CCountryProfile &country, const ContactForm &form, bool phoneAccepted,
                const CheckContext &context);
// The e-mail question: 115 when blank, 124 when not of the form
// "...@....", with a full stop and no blank.
void CheckEmail(const ContactForm &form, const StringTable &strings);

}  // namespace wzd

#endif  // WZD_LOGIC_CONTACT_CHECKS_H
