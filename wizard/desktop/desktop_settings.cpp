/*
 * Collects what the desktop says about the browser, proxy, Mozilla profile and desktop folder, by
 * running xdg-mime or xdg-settings, gsettings and xdg-user-dir and by reading the environment. It
 * then turns those facts into settings-store values for DesktopRegistry. For the proxy, GNOME's
 * manual mode wins, and auto mode with a URL gives a configuration script with ProxyEnable 0. Only
 * a missing or "none" mode falls back to the environment variables; auto mode without a URL, or
 * any other mode, adds no proxy values.
 */
#include "desktop/desktop_settings.h"

#include <cstdlib>

#include "desktop/bookmarks.h"
#include "desktop/command_output.h"
#include "network/connection_detection.h"
#include "network/proxy_text.h"

namespace wzd {
namespace {

constexpr char kProfileUser[] = "default";

// The lower-case name is tried first and an empty value counts as unset, so HTTP_PROXY is used
// only when http_proxy is missing or empty.
std::string environmentValue(const char *lower, const char *upper) {
    for (const char *name : {lower, upper})
        if (const char *value = std::getenv(name); value != nullptr && *value != '\0') return value;
    return {};
}

// A gsettings value without the quotes of a string.
std::string gsetting(const char *schema, const char *key) {
    std::string value = commandOutput({"gsettings", "get", schema, key}).value_or("");
    // gsettings prints strings quoted, so 'manual' becomes manual, while an unquoted number such
    // as 8080 passes unchanged; a failed or missing gsettings gives empty text, which leaves the
    // mode empty.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    return value;
}

std::string htmlHandler() {
    // xdg-settings is asked only when xdg-mime fails or prints nothing.
    if (auto handler = commandOutput({"xdg-mime", "query", "default", "text/html"}); handler && !handler->empty())
        return *handler;
    return commandOutput({"xdg-settings", "get", "default-web-browser"}).value_or("");
}

// A SOCKS 4 address of all_proxy ("socks4://host:port" or "socks://...").
std::string socks4Address(const std::string &allProxy) {
    for (std::string_view scheme : {"socks4://", "socks4a://", "socks://"})
        if (findNoCase(allProxy, scheme) == 0) return proxyHostPort(allProxy);
    return {};
}

std::string hostPort(const std::string &host, const std::string &port) {
    if (host.empty()) return {};
    // Port "0" is dropped like an empty port: host gs with port 0 gives just gs.
    return port.empty() || port == "0" ? host : host + ":" + port;
}

// ProxyEnable and ProxyServer for an HTTP and a SOCKS proxy, either empty.
void addProxies(std::vector<DesktopValue> &values, const std::string &http, const std::string &socks) {
    if (http.empty() && socks.empty()) return;
    std::string server;
    if (!http.empty()) server = "http=" + http;
    // Example: http gp:8080 and socks gs give http=gp:8080;socks=gs, and socks alone gives
    // socks=gs.
    if (!socks.empty()) server += (server.empty() ? "socks=" : ";socks=") + socks;
    values.push_back({Hive::CurrentUser, kInternetSettingsKey, {"ProxyEnable", ValueType::Number, {}, 1}});
    values.push_back({Hive::CurrentUser, kInternetSettingsKey, {"ProxyServer", ValueType::String, server, 0}});
}

void addProxySettings(std::vector<DesktopValue> &values, const DesktopFacts &facts) {
    if (facts.gnomeMode == "manual") {
        addProxies(values, hostPort(facts.gnomeHttpHost, facts.gnomeHttpPort),
                   hostPort(facts.gnomeSocksHost, facts.gnomeSocksPort));
    } else if (facts.gnomeMode == "auto" && !facts.gnomeAutoconfigUrl.empty()) {
        values.push_back({Hive::CurrentUser, kInternetSettingsKey, {"ProxyEnable", ValueType::Number, {}, 0}});
        values.push_back(
            {Hive::CurrentUser, kInternetSettingsKey, {"AutoConfigURL", ValueType::String, facts.gnomeAutoconfigUrl, 0}});
    } else if (facts.gnomeMode.empty() || facts.gnomeMode == "none") {
        addProxies(values, facts.httpProxy.empty() ? "" : proxyHostPort(facts.httpProxy), socks4Address(facts.allProxy));
    }
}

}  // namespace

std::string proxyHostPort(std::string_view address) {
    if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos)
        address.remove_prefix(scheme + 3);
    address = address.substr(0, address.find('/'));
    if (const std::size_t at = address.rfind('@'); at != std::string_view::npos) address.remove_prefix(at + 1);
    return std::string(address);
}

bool isMozillaBrowser(std::string_view desktopEntry) {
    // A match anywhere in the entry counts, so org.mozilla.firefox.desktop and firefox-esr.desktop
    // both qualify.
    for (std::string_view family : {"firefox", "seamonkey", "mozilla", "iceweasel", "icecat", "librewolf", "waterfox"})
        if (findNoCase(desktopEntry, family) != std::string_view::npos) return true;
    return false;
}

DesktopFacts readDesktopFacts(const std::string &home) {
    DesktopFacts facts;
    facts.htmlHandler = htmlHandler();
    facts.httpProxy = environmentValue("http_proxy", "HTTP_PROXY");
    facts.allProxy = environmentValue("all_proxy", "ALL_PROXY");
    facts.gnomeMode = gsetting("org.gnome.system.proxy", "mode");
    // The URL and host queries run only in the mode that uses them, and each one is a separate
    // process.
    if (facts.gnomeMode == "auto") facts.gnomeAutoconfigUrl = gsetting("org.gnome.system.proxy", "autoconfig-url");
    if (facts.gnomeMode == "manual") {
        facts.gnomeHttpHost = gsetting("org.gnome.system.proxy.http", "host");
        facts.gnomeHttpPort = gsetting("org.gnome.system.proxy.http", "port");
        facts.gnomeSocksHost = gsetting("org.gnome.system.proxy.socks", "host");
        facts.gnomeSocksPort = gsetting("org.gnome.system.proxy.socks", "port");
    }
    facts.mozillaProfile = findMozillaProfile(home);
    facts.favoritesDirectory = commandOutput({"xdg-user-dir", "DESKTOP"}).value_or("");
    return facts;
}

std::vector<DesktopValue> desktopValues(const DesktopFacts &facts) {
    std::vector<DesktopValue> values;
    if (!facts.htmlHandler.empty()) {
        const std::string browser = isMozillaBrowser(facts.htmlHandler) ? kNetscapeMarkup : "htmlfile";
        values.push_back({Hive::ClassesRoot, kHtmlClassKey, {"", ValueType::String, browser, 0}});
    }
    addProxySettings(values, facts);
    if (!facts.mozillaProfile.directory.empty()) {
        values.push_back({Hive::LocalMachine, kNetscapeUsersKey, {"CurrentUser", ValueType::String, kProfileUser, 0}});
        values.push_back({Hive::LocalMachine, std::string(kNetscapeUsersKey) + "\\" + kProfileUser,
                          {"DirRoot", ValueType::String, facts.mozillaProfile.directory, 0}});
    }
    if (!facts.favoritesDirectory.empty())
        values.push_back({Hive::CurrentUser, kShellFoldersKey, {"Favorites", ValueType::String, facts.favoritesDirectory, 0}});
    return values;
}

}  // namespace wzd
