// The default profile of a Mozilla-family browser, from its profiles.ini:
// the profile an [Install...] section names as its default, else the
// [Profile...] section marked Default=1, else the first profile. A relative
// path is taken from the directory of profiles.ini.
#ifndef WZD_DESKTOP_MOZILLA_PROFILES_H
#define WZD_DESKTOP_MOZILLA_PROFILES_H

#include <string>
#include <string_view>

namespace wzd {

struct MozillaProfile {
    std::string name;
    std::string directory;  // empty when profiles.ini names no profile
};

MozillaProfile defaultMozillaProfile(std::string_view profilesIni, const std::string &iniDirectory);

// The default profile of the first of Firefox and SeaMonkey below `home`
// whose profiles.ini names one.
MozillaProfile findMozillaProfile(const std::string &home);

}  // namespace wzd

#endif  // WZD_DESKTOP_MOZILLA_PROFILES_H
