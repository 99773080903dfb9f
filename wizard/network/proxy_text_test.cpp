/*
 * Checks the proxy-text readers on small literal inputs: scheme removal, the proxy-server value
 * through a table of named cases, prefs.js lines, the strings pulled from a script, the type and
 * proxy chosen from those strings, and where a script is fetched from. The parameterised suites
 * name each instance after its case's name field, so a failure points at the case. Each test
 * starts from a fresh ConnectionSettings, so fields a reader leaves alone show their defaults: an
 * empty host, port 80 for HTTP and 1080 for SOCKS.
 */
#include "network/proxy_text.h"

#include <gtest/gtest.h>

namespace wzd {
namespace {

TEST(ProxyText, RemovesOnlyALeadingHttpScheme) {
    EXPECT_EQ(withoutScheme("HtTp://host:81"), "host:81");
    EXPECT_EQ(withoutScheme("http:\\\\host"), "host");
    EXPECT_EQ(withoutScheme("https://host"), "https://host");
    EXPECT_EQ(withoutScheme("socks://host"), "socks://host");
    EXPECT_EQ(withoutScheme("http:/"), "http:/");
}

// One proxy-server value and the four fields it should leave; name becomes the test name, so it
// must hold only letters, digits and underscores.
struct ProxyServerCase {
    const char *name;
    const char *value;
    const char *httpHost;
    const char *httpPort;
    const char *socksHost;
    const char *socksPort;
};

class ProxyServerValue : public ::testing::TestWithParam<ProxyServerCase> {};

// All four fields are checked every time, so a case also proves which fields stay at their
// defaults.
TEST_P(ProxyServerValue, FillsTheProxiesItNames) {
    const ProxyServerCase &c = GetParam();
    ConnectionSettings settings;
    readProxyServer(c.value, settings);
    EXPECT_EQ(settings.httpHost, c.httpHost);
    EXPECT_EQ(settings.httpPort, c.httpPort);
    EXPECT_EQ(settings.socksHost, c.socksHost);
    EXPECT_EQ(settings.socksPort, c.socksPort);
}

// empty_port shows that a trailing colon gives an empty port, socks_only that a list without http=
// leaves the HTTP fields alone, and https_is_not_http that HTTPS= is not read as HTTP=.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyServerValue,
    ::testing::Values(ProxyServerCase{"host_port", "proxyhost:81", "proxyhost", "81", "", "1080"},
                      ProxyServerCase{"scheme_no_port", "http://proxyhost", "proxyhost", "80", "", "1080"},
                      ProxyServerCase{"empty_port", "proxyhost:", "proxyhost", "", "", "1080"},
                      ProxyServerCase{"per_protocol", "http=web:3128;https=sec:443;socks=sox:1081", "web", "3128", "sox", "1081"},
                      ProxyServerCase{"socks_only", "ftp=f:21;socks=sox", "", "80", "sox", "1080"},
                      ProxyServerCase{"https_is_not_http", "HTTPS=sec:443", "", "80", "", "1080"},
                      ProxyServerCase{"entry_with_scheme", "http=HTTP://web;socks=", "web", "80", "", "1080"}),
    [](const ::testing::TestParamInfo<ProxyServerCase> &param) { return std::string(param.param.name); });

// The lines go in order into the same settings; the http_port line contains the http key too, yet
// must land in httpPort only, and both the homepage line and the line without a comma change
// nothing.
TEST(ProxyText, PrefsLinesFillTheirFieldsAndThePortLineIsNotTheHost) {
    ConnectionSettings settings;
    for (const char *line : {"user_pref(\"network.proxy.type\", 1);", "user_pref(\"network.proxy.http_port\", 3128);",
                             "user_pref(\"network.proxy.http\", \"http://web.example\");",
                             "user_pref(\"network.hosts.socks_serverport\", 1081);",
                             "user_pref(\"network.hosts.socks_server\", \"sox\");",
                             "user_pref(\"network.proxy.autoconfig_url\", \"http://cfg/proxy.pac\");",
                             "user_pref(\"browser.startup.homepage\", \"x\");", "no comma network.proxy.http"})
        readPrefsLine(line, settings);
    // Numeric values come through as text, with nothing to strip but the comma, blank and closing
    // characters.
    EXPECT_EQ(settings.netscapeProxyType, "1");
    EXPECT_EQ(settings.httpPort, "3128");
    EXPECT_EQ(settings.httpHost, "web.example");
    EXPECT_EQ(settings.socksPort, "1081");
    EXPECT_EQ(settings.socksHost, "sox");
    // The scheme is removed, but the path is kept.
    EXPECT_EQ(settings.autoconfigUrl, "cfg/proxy.pac");
}

// Stripping the quotes leaves an empty value, which is ignored rather than stored.
TEST(ProxyText, APrefsLineWithAnEmptyValueChangesNothing) {
    ConnectionSettings settings;
    settings.httpHost = "kept";
    readPrefsLine("user_pref(\"network.proxy.http\", \"\");", settings);
    EXPECT_EQ(settings.httpHost, "kept");
}

TEST(ProxyText, ScriptReturnsAreTheQuotedTextsAfterEachReturn) {
    // The upper-case spelling is looked for only where no lower-case one
    // follows, so the middle line's return is passed over.
    const std::string script =
        "function FindProxyForURL(url, host) {\n"
        "  if (isPlainHostName(host)) return \"DIRECT\";\n"
        "  if (host == 'x') RETURN \"SOCKS skipped:1\";\n"
        "  return \"PROXY proxyhost:81; DIRECT\";\n"
        "}\n";
    EXPECT_EQ(scriptReturnItems(script), (std::vector<std::string>{"DIRECT", "PROXY proxyhost:81; DIRECT"}));
    EXPECT_EQ(scriptReturnItems("RETURN 'SOCKS sox:1081'; RETURN 'DIRECT'"),
              (std::vector<std::string>{"SOCKS sox:1081", "DIRECT"}));
    // An opening quote with no closing one gives no item.
    EXPECT_EQ(scriptReturnItems("return \"unterminated"), std::vector<std::string>{});
    // A return followed by no quote at all gives nothing.
    EXPECT_TRUE(scriptReturnItems("function f() { return null; }").empty());
    // Quoted text with no return before it is not an item.
    EXPECT_TRUE(scriptReturnItems("nothing here \"PROXY a:1\"").empty());
}

// host and port are checked only for Socks and HttpProxy, against the fields of that kind; for
// other types they are not read.
struct ScriptCase {
    const char *name;
    std::vector<std::string> items;
    ConnectionType type;
    const char *host;  // of the proxy the type names
    const char *port;
};

class ScriptItems : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptItems, PickTheProxy) {
    const ScriptCase &c = GetParam();
    ConnectionSettings settings;
    EXPECT_EQ(evaluateScriptItems(c.items, settings), c.type);
    if (c.type == ConnectionType::Socks) {
        EXPECT_EQ(settings.socksHost, c.host);
        EXPECT_EQ(settings.socksPort, c.port);
    } else if (c.type == ConnectionType::HttpProxy) {
        EXPECT_EQ(settings.httpHost, c.host);
        EXPECT_EQ(settings.httpPort, c.port);
    }
}

// several_entries_in_one shows blanks removed and everything after the first colon kept as the
// port, direct_after_proxy that DIRECT does not undo a proxy, and no_usable_item that an item
// without a blank and an empty item are both skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptItems,
    ::testing::Values(ScriptCase{"direct", {"DIRECT"}, ConnectionType::Direct, "", ""},
                      ScriptCase{"proxy", {"PROXY proxyhost:81"}, ConnectionType::HttpProxy, "proxyhost", "81"},
                      ScriptCase{"several_entries_in_one", {"PROXY proxyhost:81; DIRECT"}, ConnectionType::HttpProxy, "proxyhost", "81;DIRECT"},
                      ScriptCase{"proxy_after_direct", {"DIRECT", "PROXY http://p"}, ConnectionType::HttpProxy, "p", "80"},
                      ScriptCase{"direct_after_proxy", {"PROXY a:1", "DIRECT"}, ConnectionType::HttpProxy, "a", "1"},
                      ScriptCase{"socks_default_port", {"socks sox"}, ConnectionType::Socks, "sox", "1080"},
                      ScriptCase{"later_proxy_wins", {"PROXY a:1", "SOCKS s:2"}, ConnectionType::Socks, "s", "2"},
                      ScriptCase{"no_usable_item", {"PROXYONLY", ""}, ConnectionType::Undetermined, "", ""},
                      ScriptCase{"no_items", {}, ConnectionType::Undetermined, "", ""}),
    [](const ::testing::TestParamInfo<ScriptCase> &param) { return std::string(param.param.name); });

TEST(ProxyText, ScriptLocationSplitsHostPortAndPath) {
    const ScriptLocation full = scriptLocation("http://cfg.example:8080/proxy.pac");
    EXPECT_EQ(full.host, "cfg.example");
    EXPECT_EQ(full.port, "8080");
    EXPECT_EQ(full.path, "/proxy.pac");
    const ScriptLocation bare = scriptLocation("cfg.example:");
    EXPECT_EQ(bare.host, "cfg.example");
    EXPECT_EQ(bare.port, "80");
    EXPECT_EQ(bare.path, "http://cfg.example:");
}

}  // namespace
}  // namespace wzd
