// How this machine reaches the registration server: the result of the
// connection detection, kept for the whole run so that a later detection
// keeps what an earlier one found where it finds nothing new. Ports are
// texts until a connection is made.
#ifndef WZD_NETWORK_CONNECTION_SETTINGS_H
#define WZD_NETWORK_CONNECTION_SETTINGS_H

#include <string>

namespace wzd {

enum class ConnectionType { Direct = 1, Autoconfig = 2, Socks = 3, HttpProxy = 4, Undetermined = 5 };

struct ConnectionSettings {
    ConnectionType type = ConnectionType::Direct;
    std::string httpHost;
    std::string httpPort = "80";
    std::string socksHost;
    std::string socksPort = "1080";
    std::string autoconfigUrl;
    std::string netscapeProxyType;  // "network.proxy.type" of prefs.js
    std::string profileDirectory;   // where prefs.js was last found, with its trailing "/"
};

}  // namespace wzd

#endif  // WZD_NETWORK_CONNECTION_SETTINGS_H
