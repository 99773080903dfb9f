/*
 * Reads proxy settings out of three kinds of text by plain string search: a browser proxy-server
 * value, single prefs.js lines and the return strings of a proxy configuration script. Case-blind
 * matching rests on upperCase, findNoCase and equalNoCase, which fold each character with
 * std::toupper. withoutScheme and splitHostPort turn an entry into a host and a port, and each
 * caller picks its own default port. A script is read in two steps: scriptReturnItems pulls out
 * the quoted strings, then evaluateScriptItems picks the connection type and proxy from them.
 */
#include "network/proxy_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace wzd {
namespace {

// The cast to unsigned char keeps bytes above 127 from reaching std::toupper as negative values,
// which it does not accept.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The HTTP or SOCKS entry of a per-protocol proxy list, from the text after
// its "NAME=" up to the next ";".
HostPort protocolEntry(std::string_view afterName, std::string_view defaultPort) {
    // The scheme is dropped before the cut at ';', so only a scheme at the very start of the entry
    // goes; e.g. "web:3128;https=sec:443" becomes "web:3128", then host web and port 3128.
    std::string entry = withoutScheme(afterName);
    entry = entry.substr(0, entry.find(';'));
    return splitHostPort(entry, defaultPort);
}

// Removes every occurrence of each listed character, wherever it stands, not only at the ends.
std::string withoutChars(std::string_view text, std::string_view chars) {
    std::string out;
    for (char c : text)
        if (chars.find(c) == std::string_view::npos) out += c;
    return out;
}

// A quote of either kind from `from` on: a double quote when there is one,
// else a single quote.
std::size_t nextQuote(std::string_view text, std::size_t from) {
    // A double quote anywhere later wins over a nearer single quote, so in 'a' "b" the quote
    // before b is chosen.
    const std::size_t dq = text.find('"', from);
    return dq != std::string_view::npos ? dq : text.find('\'', from);
}

// Just after the next "return" (else "RETURN") from `from` on; npos when
// there is none.
std::size_t afterNextReturn(std::string_view text, std::size_t from) {
    std::size_t at = text.find("return", from);
    // The upper-case spelling is tried only when no lower-case one is left from `from` on; the 6
    // added is the length of either spelling.
    if (at == std::string_view::npos) at = text.find("RETURN", from);
    return at == std::string_view::npos ? at : at + 6;
}

}  // namespace

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = upper(c);
    return out;
}

std::size_t findNoCase(std::string_view text, std::string_view part, std::size_t from) {
    // A start past the end finds nothing; a start equal to the size is allowed and matches only an
    // empty part.
    if (from > text.size()) return std::string_view::npos;
    const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), part.begin(),
                                part.end(), [](char a, char b) { return upper(a) == upper(b); });
    // std::search returns the start position for an empty part, and that position may equal
    // text.end(), so an empty part is reported at `from` instead of npos.
    return it == text.end() && !part.empty() ? std::string_view::npos
                                             : static_cast<std::size_t>(it - text.begin());
}

bool equalNoCase(std::string_view a, std::string_view b) {
    // Equal sizes plus a match at 0 mean the whole strings agree, case aside.
    return a.size() == b.size() && findNoCase(a, b) == 0;
}

std::string withoutScheme(std::string_view text) {
    // substr copes with text shorter than 7 characters, so "http:/" is kept as it is; the second
    // literal is HTTP: followed by two backslashes.
    const std::string head = upperCase(text.substr(0, 7));
    if (head == "HTTP://" || head == "HTTP:\\\\") text.remove_prefix(7);
    return std::string(text);
}

HostPort splitHostPort(std::string_view text, std::string_view defaultPort) {
    const std::size_t colon = text.find(':');
    // Only the first colon splits, so "host:81:x" gives port "81:x", and "proxyhost:" gives an
    // empty port, not the default.
    if (colon == std::string_view::npos) return {std::string(text), std::string(defaultPort)};
    return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

void readProxyServer(std::string_view value, ConnectionSettings &settings) {
    if (value.find('=') == std::string_view::npos) {
        HostPort http = splitHostPort(withoutScheme(value), "80");
        settings.httpHost = std::move(http.host);
        settings.httpPort = std::move(http.port);
        return;
    }
    // upperCase keeps the length, so a position found in the copy indexes the original value,
    // whose entries keep their case; "HTTPS=" does not match "HTTP=" because its fifth character
    // is S, and a list with neither key leaves the fields untouched.
    const std::string upperValue = upperCase(value);
    if (const std::size_t at = upperValue.find("HTTP="); at != std::string::npos) {
        HostPort http = protocolEntry(value.substr(at + 5), "80");
        settings.httpHost = std::move(http.host);
        settings.httpPort = std::move(http.port);
    }
    if (const std::size_t at = upperValue.find("SOCKS="); at != std::string::npos) {
        HostPort socks = protocolEntry(value.substr(at + 6), "1080");
        settings.socksHost = std::move(socks.host);
        settings.socksPort = std::move(socks.port);
    }
}

void readPrefsLine(std::string_view line, ConnectionSettings &settings) {
    // A key that is a prefix of another (http, socks_server) comes after its longer form, because
    // the first key found anywhere in the line wins.
    const std::array<std::pair<std::string_view, std::string ConnectionSettings::*>, 6> keys{{
        {"network.proxy.type", &ConnectionSettings::netscapeProxyType},
        {"network.proxy.http_port", &ConnectionSettings::httpPort},
        {"network.proxy.http", &ConnectionSettings::httpHost},
        {"network.hosts.socks_serverport", &ConnectionSettings::socksPort},
        {"network.hosts.socks_server", &ConnectionSettings::socksHost},
        {"network.proxy.autoconfig_url", &ConnectionSettings::autoconfigUrl},
    }};
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return;
    const std::string value = withoutScheme(withoutChars(line.substr(comma), ",\");  \t"));
    if (value.empty()) return;
    for (const auto &[key, field] : keys) {
        // The key is searched case-blind over the whole line, the value included.
        if (findNoCase(line, key) != std::string_view::npos) {
            settings.*field = value;
            return;
        }
    }
}

std::vector<std::string> scriptReturnItems(std::string_view script) {
    std::vector<std::string> items;
    std::size_t at = afterNextReturn(script, 0);
    // Each pass moves `at` beyond a further "return", so the loop ends; an opening quote with no
    // closing one yields no item, and the search goes on after that quote.
    while (at != std::string_view::npos) {
        const std::size_t open = nextQuote(script, at);
        // Without an opening quote `at` stays put, so the closing search below fails too and no
        // item is taken.
        if (open != std::string_view::npos) at = open + 1;
        const std::size_t close = nextQuote(script, at);
        if (close != std::string_view::npos) {
            items.emplace_back(script.substr(at, close - at));
            at = close + 1;
        }
        at = afterNextReturn(script, at);
    }
    return items;
}

ConnectionType evaluateScriptItems(const std::vector<std::string> &items, ConnectionSettings &settings) {
    std::optional<ConnectionType> result;
    for (const std::string &item : items) {
        // Only the whole item DIRECT, in any case, counts; it gives Direct only while no proxy or
        // earlier DIRECT was found, so ["PROXY a:1", "DIRECT"] stays HttpProxy.
        if (equalNoCase(item, "direct")) {
            if (!result) result = ConnectionType::Direct;
            continue;
        }
        const std::size_t blank = item.find(' ');
        // Items without a blank, such as PROXYONLY or an empty string, are skipped.
        if (blank == std::string::npos) continue;
        const std::string keyword = item.substr(0, blank);
        // All blanks are removed from the rest, so "PROXY proxyhost:81; DIRECT" gives host
        // proxyhost and port "81;DIRECT".
        const std::string rest = withoutScheme(withoutChars(std::string_view(item).substr(blank + 1), " "));
        // Any keyword other than socks, in any case, means an HTTP proxy.
        const bool socks = equalNoCase(keyword, "socks");
        HostPort proxy = splitHostPort(rest, "");
        // Unlike readProxyServer, an empty port here, as in "PROXY p:", takes the default.
        if (proxy.port.empty()) proxy.port = socks ? "1080" : "80";
        (socks ? settings.socksHost : settings.httpHost) = std::move(proxy.host);
        (socks ? settings.socksPort : settings.httpPort) = std::move(proxy.port);
        // Each usable proxy item overwrites its host, port and the result, so the last one decides
        // the type, while fields written by earlier items of the other kind stay set.
        result = socks ? ConnectionType::Socks : ConnectionType::HttpProxy;
    }
    // Autoconfig is never returned; with no usable item the type is Undetermined.
    return result.value_or(ConnectionType::Undetermined);
}

ScriptLocation scriptLocation(std::string_view url) {
    const std::string text = withoutScheme(url);
    const std::size_t slash = text.find('/');
    const std::string host = text.substr(0, slash);
    const std::string path = slash == std::string::npos ? "http://" + text : text.substr(slash);
    HostPort hostPort = splitHostPort(host, "80");
    // A trailing colon leaves an empty port, which becomes 80 here.
    if (hostPort.port.empty()) hostPort.port = "80";
    return {std::move(hostPort.host), std::move(hostPort.port), path};
}

}  // namespace wzd
