// The locale service over setlocale. The user's default locale is the first
// non-empty of LC_ALL, LC_MESSAGES and LANG ("de_AT.UTF-8"); its name in the
// wizard's form comes from tables of ISO 639 language and ISO 3166 country
// codes ("German_Austria.65001"). That name is the user's default even when
// the C library has no data for the locale (setlocale then leaves the
// library's locale unchanged).
#ifndef WZD_PLATFORM_POSIX_POSIX_LOCALE_H
#define WZD_PLATFORM_POSIX_POSIX_LOCALE_H

#include <string>
#include <string_view>

#include "platform/locale.h"

namespace wzd {

class PosixLocale final : public LocaleService {
public:
    std::string useUserDefault() override;
    bool useNamed(const std::string &name) override;
    std::string currentName() const override { return current_; }

private:
    std::string current_ = "C";
};

// "de_AT.UTF-8" -> "German_Austria.65001"; "C" and "POSIX" stay "C". An
// unknown language keeps the POSIX name; an unknown country keeps its code.
std::string windowsLocaleName(std::string_view posixName);

// The user's default POSIX locale name from the environment ("C" when none
// is set).
std::string userLocaleName();

}  // namespace wzd

#endif  // WZD_PLATFORM_POSIX_POSIX_LOCALE_H
