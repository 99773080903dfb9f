#include "logic/contact_checks.h"

#include <cctype>
#include <cstdlib>

#include "logic/brand.h"
#include "logic/reg_exception.h"

namespace wzd {
namespace {

constexpr std::string_view kPhoneCharacters = "0123456789- .()+";

bool anyByte(std::string_view text, int (*test)(int)) {
    for (char c : text)
        if (test(static_cast<unsigned char>(c))) return true;
    return false;
}

int countIf(std::string_view text, int (*test)(int)) {
    int n = 0;
    for (char c : text) n += test(static_cast<unsigned char>(c)) ? 1 : 0;
    return n;
}

[[noreturn]] void fail(const StringTable &strings, int id, int focus) { throw CRegException(strings, id, focus); }

// A name field: blank and required, then a digit (when digits are refused),
// then a forbidden character.
void checkNameField(const std::string &text, bool required, int blankMessage, bool refuseDigits, int control,
                    const StringTable &strings) {
    if (required && isBlank(text)) fail(strings, blankMessage, control);
    if (refuseDigits && hasDigit(text)) fail(strings, 133, control);
    if (hasForbiddenCharacter(text)) fail(strings, 125, control);
}

// The street: blank and required, no letter, forbidden character.
void checkStreet(const std::string &street, const StringTable &strings) {
    if (brand::kRequiresStreet && isBlank(street)) fail(strings, 104, contact::kStreet);
    if (!hasLetter(street)) fail(strings, 134, contact::kStreet);
    if (hasForbiddenCharacter(street)) fail(strings, 125, contact::kStreet);
}

void checkUnitedStatesZip(const std::string &text, const StringTable &strings) {
    int digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c))
            ++digits;
        else if (!(c == '-' && i == 5))
            fail(strings, 136, contact::kPostalCode);
    }
    if (digits < 5) fail(strings, 136, contact::kPostalCode);
}

bool onlyPhoneCharacters(std::string_view text) { return text.find_first_not_of(kPhoneCharacters) == text.npos; }

}  // namespace

bool isBlank(std::string_view text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

bool hasForbiddenCharacter(std::string_view text) { return text.find_first_of("|\\") != text.npos; }

bool hasDigit(std::string_view text) { return anyByte(text, [](int c) { return std::isdigit(c); }); }

bool hasLetter(std::string_view text) {
    return anyByte(text, [](int c) { return c >= 0x80 || std::isalpha(c) ? 1 : 0; });
}

void CheckName(const ContactForm &form, const CheckContext &context) {
    const CLanguageProfile &language = context.language;
    const StringTable &strings = context.strings;
    const bool japanese = context.languageTag == "JPN";
    const auto firstName = [&] {
        if (language.shows(LanguageFlag::FirstName))
            checkNameField(form.firstName, brand::kRequiresFirstName, 102, true, contact::kFirstName, strings);
    };
    const auto lastName = [&] {
        if (language.shows(LanguageFlag::LastName))
            checkNameField(form.lastName, brand::kRequiresLastName, 103, true, contact::kLastName, strings);
    };
    if (context.languageTag == "CHS") {
        lastName();
        firstName();
    } else {
        firstName();
        lastName();
    }
    if (language.shows(LanguageFlag::Initial))
        checkNameField(form.initial, brand::kRequiresInitial, 102, false, contact::kInitial, strings);
    if (language.shows(LanguageFlag::Prefix))
        checkNameField(form.prefix, brand::kRequiresPrefix || japanese, 605, false, contact::kPrefix, strings);
    if (language.shows(LanguageFlag::Suffix))
        checkNameField(form.suffix, brand::kRequiresSuffix || japanese, 606, false, contact::kSuffix, strings);
}

void CheckAddress(const CCountryProfile &country, const ContactForm &form, bool postalCodeAccepted,
                  const CheckContext &context) {
    const CLanguageProfile &language = context.language;
    const StringTable &strings = context.strings;
    const bool streetShown = language.shows(LanguageFlag::Street);
    if (language.shows(LanguageFlag::PostOfficeBox)) {
        if (isBlank(form.poBox)) {
            if (!streetShown) fail(strings, 104, contact::kStreet);
            checkStreet(form.street, strings);
        } else {
            if (!hasLetter(form.poBox)) fail(strings, CRegException::kAddressWithoutLetters, contact::kPostOfficeBox);
            if (hasForbiddenCharacter(form.poBox)) fail(strings, 125, contact::kPostOfficeBox);
            if (streetShown && !isBlank(form.street)) {
                if (!hasLetter(form.street)) fail(strings, 134, contact::kStreet);
                if (hasForbiddenCharacter(form.street)) fail(strings, 125, contact::kStreet);
            }
        }
    } else if (streetShown) {
        checkStreet(form.street, strings);
    }
    if (language.shows(LanguageFlag::City)) {
        if (brand::kRequiresCity && isBlank(form.city)) fail(strings, 105, contact::kCity);
        if (hasForbiddenCharacter(form.city)) fail(strings, 125, contact::kCity);
    }
    if (language.stateListApplies(country.index()) && !form.stateChosen && brand::kRequiresState)
        fail(strings, 106, contact::kState);
    if (language.shows(LanguageFlag::PostalCode) && !postalCodeAccepted) {
        if (isBlank(form.postalCode)) {
            if (brand::kRequiresPostalCode) fail(strings, 107, contact::kPostalCode);
        } else {
            CheckPostalCode(country, form.postalCode, strings);
        }
    }
    if (language.shows(LanguageFlag::Country) && !form.countryChosen && brand::kRequiresCountry)
        fail(strings, 108, 0);
}

void CheckPostalCode(const CCountryProfile &country, const std::string &text, const StringTable &strings) {
    if (country.kind() == CCountryProfile::Kind::UnitedStates) {
        checkUnitedStatesZip(text, strings);
        return;
    }
    // Blanks are removed; "-" is allowed and not counted; digits (rule < 0)
    // or letters and digits (rule > 0) are counted; anything else is invalid.
    const int rule = country.entry().postalRule;
    int counted = 0;
    bool invalid = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '-') continue;
        if (rule < 0 ? std::isdigit(c) : std::isalnum(c))
            ++counted;
        else
            invalid = true;
    }
    if (invalid || counted < std::abs(rule)) fail(strings, rule < 0 ? 603 : 602, contact::kPostalCode);
}

void CheckPhone(const CCountryProfile &country, const ContactForm &form, bool phoneAccepted,
                const CheckContext &context) {
    const StringTable &strings = context.strings;
    if (!context.language.shows(LanguageFlag::Phone) || phoneAccepted) return;
    if (isBlank(form.phone)) {
        if (brand::kRequiresPhone) fail(strings, 109, contact::kPhone);
    } else {
        if (!onlyPhoneCharacters(form.phone)) fail(strings, 935, contact::kPhone);
        if (countIf(form.phone, [](int c) { return std::isdigit(c); }) < country.entry().phoneMinimum)
            fail(strings, 601, contact::kPhone);
    }
    if (context.language.shows(LanguageFlag::Extension) && !isBlank(form.extension) &&
        !onlyPhoneCharacters(form.extension))
        fail(strings, 935, contact::kExtension);
}

void CheckEmail(const ContactForm &form, const StringTable &strings) {
    if (isBlank(form.email)) fail(strings, 115, contact::kEmail);
    const bool wellFormed = form.email.find('@') != std::string::npos && form.email.find('.') != std::string::npos &&
                            form.email.find(' ') == std::string::npos;
    if (!wellFormed) fail(strings, 124, contact::kEmail);
}

}  // namespace wzd
