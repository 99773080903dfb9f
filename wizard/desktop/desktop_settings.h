// The Linux desktop's answers to what the connection detection and the
// bookmarks read from the settings store: the default web browser (the
// desktop's handler for text/html), the proxy (GNOME's proxy settings, else
// the standard proxy variables of the environment) and the Mozilla-family
// browser's default profile. They are turned into the values the store
// would hold:
//   HKEY_CLASSES_ROOT ".htm" (default)  "NetscapeMarkup" for a Mozilla-family
//                                       browser, "htmlfile" for any other
//   HKEY_CURRENT_USER "...\Internet Settings"  ProxyEnable, ProxyServer
//                                       ("http=host:port;socks=host:port"),
//                                       AutoConfigURL
//   HKEY_LOCAL_MACHINE "SOFTWARE\Netscape\Netscape Navigator\Users"
//                                       CurrentUser "default", and its
//                                       "default" key's DirRoot = the profile
//   HKEY_CURRENT_USER "...\Explorer\Shell Folders" Favorites = the desktop
//                                       directory (xdg-user-dir DESKTOP)
#ifndef WZD_DESKTOP_DESKTOP_SETTINGS_H
#define WZD_DESKTOP_DESKTOP_SETTINGS_H

#include <string>
#include <string_view>
#include <vector>

#include "desktop/mozilla_profiles.h"
#include "platform/registry.h"

namespace wzd {

struct DesktopFacts {
    std::string htmlHandler;  // desktop entry, e.g. "firefox-esr.desktop"; empty: none
    std::string httpProxy;    // http_proxy (or HTTP_PROXY)
    std::string allProxy;     // all_proxy (or ALL_PROXY); only a socks4 address counts
    std::string gnomeMode;    // "none", "manual" or "auto"; empty without GNOME's settings
    std::string gnomeAutoconfigUrl;
    std::string gnomeHttpHost;
    std::string gnomeHttpPort;
    std::string gnomeSocksHost;
    std::string gnomeSocksPort;
    MozillaProfile mozillaProfile;
    std::string favoritesDirectory;  // where shortcuts go: the desktop directory
};

// Asks xdg-mime (else xdg-settings), gsettings and xdg-user-dir, reads the
// environment and the profiles below `home`.
DesktopFacts readDesktopFacts(const std::string &home);

struct DesktopValue {
    Hive hive;
    std::string path;
    RegistryValue value;
};

std::vector<DesktopValue> desktopValues(const DesktopFacts &facts);

// "host:port" of a proxy address such as "http://user:pw@host:3128/": no
// scheme, no user, no path.
std::string proxyHostPort(std::string_view address);

// Whether a desktop entry names a Mozilla-family browser.
bool isMozillaBrowser(std::string_view desktopEntry);

}  // namespace wzd

#endif  // WZD_DESKTOP_DESKTOP_SETTINGS_H
