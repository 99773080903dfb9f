// Works out, before every attempt to send, how this machine reaches the
// network: it reads the default browser's proxy settings (the "Internet
// Settings" values or a Mozilla-family prefs.js) from the settings store,
// and fetches a named configuration script to pick the proxy out of its
// text without running it. Every failure raises the connection error.
#ifndef WZD_NETWORK_CONNECTION_DETECTION_H
#define WZD_NETWORK_CONNECTION_DETECTION_H

#include <cstdint>
#include <optional>
#include <string>

#include "network/connection_settings.h"
#include "network/net_context.h"
#include "platform/registry.h"

namespace wzd {

inline constexpr char kHtmlClassKey[] = ".htm";
inline constexpr char kInternetSettingsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
inline constexpr char kNetscapeUsersKey[] = "SOFTWARE\\Netscape\\Netscape Navigator\\Users";
inline constexpr char kNetscapeKey[] = "Software\\Netscape\\Netscape Navigator";
inline constexpr char kNetscapeMarkup[] = "NetscapeMarkup";

// Registry reads as the detection needs them: a missing key or value gives
// an empty text, or no number; a string value read as a number is
// converted from its decimal text.
std::string readText(const Registry &registry, Hive hive, const std::string &path, const std::string &name);
std::optional<std::uint32_t> readNumber(const Registry &registry, Hive hive, const std::string &path,
                                        const std::string &name);

class ConnectionDetector {
public:
    // `settings` live for the whole run; the detector changes them.
    ConnectionDetector(const Registry &registry, const NetContext &net, ConnectionSettings &settings)
        : registry_(registry), net_(net), settings_(settings) {}

    // Leaves the type Direct, Socks or HttpProxy with its host and port, or
    // raises. `timeout` (seconds) bounds the script download's waits.
    void DetectConnection(int timeout);

    void ReadInternetExplorerSettings();
    void ReadNetscapeSettings();
    // The full path of `fileName` in the browser's profile directory, or
    // empty; a hit is remembered for the next search.
    std::string FindNetscapePrefs(const std::string &fileName);
    ConnectionType EvaluateAutoconfigScript(int timeout);

private:
    std::string registeredUserCandidate(const std::string &fileName) const;
    std::string installedVersionCandidate(const std::string &user, const std::string &fileName) const;
    void parsePrefsFile(const std::string &path);
    void decideNetscapeType();
    std::string fetchScript(int timeout);
    void logResult();

    const Registry &registry_;
    const NetContext &net_;
    ConnectionSettings &settings_;
};

}  // namespace wzd

#endif  // WZD_NETWORK_CONNECTION_DETECTION_H
