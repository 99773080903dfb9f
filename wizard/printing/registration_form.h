// The registration as a numbered-field form for mail or fax: the
// registration centre's address first, then each field as its number
// label and its value side by side, in a fixed order.
#ifndef WZD_PRINTING_REGISTRATION_FORM_H
#define WZD_PRINTING_REGISTRATION_FORM_H

#include <string>
#include <vector>

#include "logic/country_profile.h"
#include "logic/reg_app.h"
#include "logic/registration_data.h"
#include "logic/string_table.h"

namespace wzd {

struct FormEntry {
    bool blankLine = false;
    std::string label;  // "23:"; empty for the address lines
    std::string value;
};

// An entry is printed when it is a blank line or its value holds more than
// blanks; others take no line.
bool printable(const FormEntry &entry);

// Where the customer's country has the form sent.
struct FormAddress {
    bool faxOffered = false;
    std::string faxNumber;
    std::vector<std::string> mailingLines;
};

// The fax flag, fax number and mailing-address lines of a country.
FormAddress countryAddress(const StringTable &strings, const CCountryProfile &country);

struct FormSources {
    const StringTable &strings;
    const CRegistrationRecord &record;
    const CProductData &products;
    FormAddress address;
    std::string versionText;
    SystemInfoDisplay systemInfo;  // as the System Information page shows it
};

std::vector<FormEntry> BuildRegistrationForm(const FormSources &sources);

}  // namespace wzd

#endif  // WZD_PRINTING_REGISTRATION_FORM_H
