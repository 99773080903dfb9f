// The C library locale as the wizard sees it: locale names of the form
// "Language_Country.CodePage" ("German_Austria.65001"), from which the
// language profile and the locale's country are derived.
#ifndef WZD_PLATFORM_LOCALE_H
#define WZD_PLATFORM_LOCALE_H

#include <string>

namespace wzd {

class LocaleService {
public:
    virtual ~LocaleService() = default;

    // Sets the C library locale of all categories to the user's default and
    // returns that locale's name.
    virtual std::string useUserDefault() = 0;

    // Sets the C library locale of all categories to `name`; false, with the
    // locale unchanged, when the library refuses the name.
    virtual bool useNamed(const std::string &name) = 0;

    // The name of the current locale ("C" before any was set).
    virtual std::string currentName() const = 0;
};

}  // namespace wzd

#endif  // WZD_PLATFORM_LOCALE_H
