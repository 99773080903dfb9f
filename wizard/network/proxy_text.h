// The texts that say which proxy to use, read without running anything:
// the browser's proxy-server value, prefs.js lines and the return strings of
// a proxy configuration script. Every function takes any bytes and only
// stores what it finds into the connection settings.
#ifndef WZD_NETWORK_PROXY_TEXT_H
#define WZD_NETWORK_PROXY_TEXT_H

#include <string>
#include <string_view>
#include <vector>

#include "network/connection_settings.h"

namespace wzd {

std::string upperCase(std::string_view text);
// Where `part` first occurs in `text` from `from` on, ASCII case folded;
// npos when it does not.
std::size_t findNoCase(std::string_view text, std::string_view part, std::size_t from = 0);
bool equalNoCase(std::string_view a, std::string_view b);

// `text` without a leading "http://" or "http:\\" (any case); nothing else
// is removed.
std::string withoutScheme(std::string_view text);

struct HostPort {
    std::string host;
    std::string port;
};
// Splits at the first ":"; `port` is `defaultPort` when there is no ":".
HostPort splitHostPort(std::string_view text, std::string_view defaultPort);

// The proxy-server value: "host[:port]" names the HTTP proxy; a
// per-protocol list ("http=h:p;https=...;socks=s:p") gives the HTTP and
// SOCKS entries and ignores the others.
void readProxyServer(std::string_view value, ConnectionSettings &settings);

// One prefs.js line: stores the value of the first of the proxy keys the
// line yields. The longer keys come first, so a "http_port" line is not
// taken for the host.
void readPrefsLine(std::string_view line, ConnectionSettings &settings);

// The strings a configuration script returns, in order: the text between
// the quotes that follow each "return" (or "RETURN").
std::vector<std::string> scriptReturnItems(std::string_view script);

// Picks the proxy out of the returned strings: "DIRECT" gives Direct while
// nothing else was found, "SOCKS host:port" the SOCKS server, any other
// "KEYWORD host:port" the HTTP proxy, a later proxy replacing an earlier
// one; Undetermined when no item was usable.
ConnectionType evaluateScriptItems(const std::vector<std::string> &items, ConnectionSettings &settings);

// Where a configuration script is fetched from.
struct ScriptLocation {
    std::string host;
    std::string port;
    std::string path;  // the request path
};
ScriptLocation scriptLocation(std::string_view url);

}  // namespace wzd

#endif  // WZD_NETWORK_PROXY_TEXT_H
