/*
 * Drives ConnectionDetector end to end against a file-backed registry, a scratch directory and
 * local TCP servers, checking the settings it leaves or the connection error text it raises. Each
 * test sets the .htm default value to pick the browser, then writes either Internet Settings
 * strings or a prefs.js profile, and calls detect(). detect() builds a fresh detector each time
 * but hands it the fixture's one ConnectionSettings, so a second detection in the same test sees
 * what the first one remembered. Configuration scripts come from ScriptServer, which records the
 * first line of every request so a test can check that exactly one fetch was made.
 */
#include "network/connection_detection.h"

#include <sstream>

#include <gtest/gtest.h>

#include "logic/reg_exception.h"
#include "network/testing/local_server.h"
#include "platform/posix/file_registry.h"
#include "testing/scratch.h"

namespace wzd {
namespace {

using testing::LocalServer;
using testing::RequestLog;
using testing::ServerConnection;

class DetectionTest : public ::testing::Test {
protected:
    // Both keys are created with nothing in them. A test that never calls browser() leaves the
    // .htm default value unset, which NoDefaultBrowserIsTheBrowserMessage expects to raise message
    // 565.
    void SetUp() override {
        registry.createKey(Hive::ClassesRoot, kHtmlClassKey, "");
        registry.createKey(Hive::CurrentUser, kInternetSettingsKey, "");
    }

    // The default value of the .htm class names the browser. "htmlfile" leads to the Internet
    // Settings reading, and "NetscapeMarkup" in either case leads to the prefs.js reading, as the
    // tests below use them.
    void browser(const std::string &value) { registry.setString(Hive::ClassesRoot, kHtmlClassKey, "", value); }
    // Every value is stored as a string, even ProxyEnable; readNumber converts its decimal text,
    // so "1" enables the proxy.
    void internetSetting(const std::string &name, const std::string &text) {
        registry.setString(Hive::CurrentUser, kInternetSettingsKey, name, text);
    }
    // A Mozilla-family profile holding `prefs`, named as the user's.
    std::string profile(const std::string &prefs) {
        const std::string directory = scratch.path() + "/profile";
        std::filesystem::create_directories(directory);
        scratch.write("profile/prefs.js", prefs);
        // Registers a user "default" as CurrentUser under the users key and points its DirRoot at
        // the profile directory, where the detector then finds prefs.js.
        registry.createKey(Hive::LocalMachine, std::string(kNetscapeUsersKey) + "\\default", "");
        registry.setString(Hive::LocalMachine, kNetscapeUsersKey, "CurrentUser", "default");
        registry.setString(Hive::LocalMachine, std::string(kNetscapeUsersKey) + "\\default", "DirRoot", directory);
        return directory;
    }

    // The connection error's text, or empty when the detection succeeded.
    std::string detect() {
        // Each call gets a fresh detector, but `settings` is a fixture member, so its results
        // carry over between calls within one test.
        try {
            ConnectionDetector(registry, net, settings).DetectConnection(5);
            return {};
        } catch (const CRegException &error) {
            // Any other error id is recorded as a test failure, but its text is still returned.
            EXPECT_EQ(error.id(), CRegException::kConnectionError);
            return error.text();
        }
    }
    // The detector's error text is the English message followed by one space, so a match needs the
    // same trailing " ".
    static std::string connectionError(int messageId) { return englishStrings().text(messageId) + " "; }

    // Members are constructed in declaration order: registry needs scratch's path, log needs
    // logText, and net needs log and cancel. Reordering these lines would hand out references to
    // members not yet built.
    wzd::testing::Scratch scratch;
    FileRegistry registry{scratch.path()};
    std::ostringstream logText;
    Log log{logText};
    Cancellation cancel;
    NetContext net{log, englishStrings(), cancel};
    ConnectionSettings settings;
};

struct InternetSettingsCase {
    const char *name;
    std::vector<std::pair<const char *, const char *>> values;  // all strings; ProxyEnable converted
    ConnectionType type;
    const char *host;
    const char *port;
};

class InternetSettings : public DetectionTest, public ::testing::WithParamInterface<InternetSettingsCase> {};

TEST_P(InternetSettings, GiveTheConnection) {
    const InternetSettingsCase &c = GetParam();
    browser("htmlfile");
    for (const auto &[name, text] : c.values) internetSetting(name, text);
    EXPECT_EQ(detect(), "");
    EXPECT_EQ(settings.type, c.type);
    // Host and port are compared only for the two proxy types; the empty host and port of Direct
    // cases are never checked.
    if (c.type == ConnectionType::HttpProxy) {
        EXPECT_EQ(settings.httpHost, c.host);
        EXPECT_EQ(settings.httpPort, c.port);
    } else if (c.type == ConnectionType::Socks) {
        EXPECT_EQ(settings.socksHost, c.host);
        EXPECT_EQ(settings.socksPort, c.port);
    }
}

// Without ProxyEnable the type stays Direct with no error, even though AutoConfigURL and
// ProxyServer are set. With ProxyEnable "1", a server with no ":port" or an empty port gets "80".
// A per-protocol list whose only "socks=" entry has no port gives Socks on 1080.
INSTANTIATE_TEST_SUITE_P(
    Cases, InternetSettings,
    ::testing::Values(
        InternetSettingsCase{"no_proxy_enable_ignores_the_script",
                             {{"AutoConfigURL", "http://cfg/p.pac"}, {"ProxyServer", "p:1"}},
                             ConnectionType::Direct, "", ""},
        InternetSettingsCase{"proxy_with_port", {{"ProxyEnable", "1"}, {"ProxyServer", "proxyhost:81"}},
                             ConnectionType::HttpProxy, "proxyhost", "81"},
        InternetSettingsCase{"proxy_without_port", {{"ProxyEnable", "1"}, {"ProxyServer", "proxyhost"}},
                             ConnectionType::HttpProxy, "proxyhost", "80"},
        InternetSettingsCase{"proxy_with_empty_port", {{"ProxyEnable", "1"}, {"ProxyServer", "proxyhost:"}},
                             ConnectionType::HttpProxy, "proxyhost", "80"},
        InternetSettingsCase{"only_socks", {{"ProxyEnable", "1"}, {"ProxyServer", "ftp=f:21;socks=sox"}},
                             ConnectionType::Socks, "sox", "1080"},
        InternetSettingsCase{"enabled_without_server", {{"ProxyEnable", "1"}}, ConnectionType::Direct, "", ""},
        InternetSettingsCase{"disabled_proxy", {{"ProxyEnable", "0"}, {"ProxyServer", "proxyhost:81"}},
                             ConnectionType::Direct, "", ""}),
    [](const ::testing::TestParamInfo<InternetSettingsCase> &param) { return std::string(param.param.name); });

TEST_F(DetectionTest, NoDefaultBrowserIsTheBrowserMessage) {
    EXPECT_EQ(detect(), connectionError(565));
}

// A server that hands out a configuration script for any request.
class ScriptServer {
public:
    // The handler logs each connection's first line, up to and including "\n", before writing the
    // script. `script` is captured by value, so it outlives the constructor argument.
    explicit ScriptServer(std::string script)
        : server_([this, script](ServerConnection &c) {
              requests_.add(c.readUntil("\n"));
              c.write(script);
          }) {}
    std::string url() const { return "http://127.0.0.1:" + server_.portText() + "/proxy.pac"; }
    std::vector<std::string> requests() const { return requests_.all(); }

private:
    // Declared before server_, so it is constructed before, and destroyed after, the server whose
    // handler writes to it.
    RequestLog requests_;
    LocalServer server_;
};

struct ScriptCase {
    const char *name;
    const char *script;
    const char *error;  // the expected text, empty for success
    ConnectionType type;
};

class ConfigurationScripts : public DetectionTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ConfigurationScripts, AreFetchedAndRead) {
    const ScriptCase &c = GetParam();
    ScriptServer server(c.script);
    browser("htmlfile");
    // ProxyEnable "0" together with an AutoConfigURL makes the detector fetch the script, unlike
    // the first InternetSettings case, where ProxyEnable is missing.
    internetSetting("ProxyEnable", "0");
    internetSetting("AutoConfigURL", server.url());
    EXPECT_EQ(detect(), c.error);
    // Exactly one request is expected, and its first line is a bare "GET /proxy.pac" with no HTTP
    // version.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"GET /proxy.pac\n"});
    if (*c.error == '\0') {
        EXPECT_EQ(settings.type, c.type);
    }
    // The URL is logged whether or not the script yields a connection type.
    EXPECT_NE(logText.str().find("Autoconfig URL: " + server.url()), std::string::npos);
}

// The script is read for the text it returns. "DIRECT" gives Direct, "PROXY host:port" gives
// HttpProxy, and a script with no return string raises the undetermined message, whose text also
// ends in a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationScripts,
    ::testing::Values(ScriptCase{"direct", "function FindProxyForURL(u, h) { return \"DIRECT\"; }", "",
                                 ConnectionType::Direct},
                      ScriptCase{"proxy", "function FindProxyForURL(u, h) { return \"PROXY proxyhost:81\"; }", "",
                                 ConnectionType::HttpProxy},
                      ScriptCase{"no_return", "function FindProxyForURL(u, h) { }",
                                 "Your Internet connection method could not be determined. ",
                                 ConnectionType::Undetermined}),
    [](const ::testing::TestParamInfo<ScriptCase> &param) { return std::string(param.param.name); });

TEST_F(DetectionTest, AScriptServerThatStaysSilentTimesOut) {
    // This server accepts connections and never answers, so only the detector's own timeout ends
    // the fetch.
    LocalServer silent([](ServerConnection &c) { c.holdOpen(); });
    browser("htmlfile");
    internetSetting("ProxyEnable", "0");
    // The URL has no scheme, and the one-second timeout keeps the test short; message 617 is
    // expected.
    internetSetting("AutoConfigURL", "127.0.0.1:" + silent.portText());
    try {
        ConnectionDetector(registry, net, settings).DetectConnection(1);
        ADD_FAILURE() << "no exception";
    } catch (const CRegException &error) {
        EXPECT_EQ(error.text(), connectionError(617));
    }
}

TEST_F(DetectionTest, AMozillaProfileGivesTheProxyAndIsRememberedForTheNextDetection) {
    browser("netscapemarkup");
    // The CRLF line ends and the leading comment line are read past. Proxy type 1 with only a
    // socks server gives Socks on the default port 1080.
    const std::string directory = profile(
        "// Mozilla User Preferences\r\n"
        "user_pref(\"network.proxy.type\", 1);\r\n"
        "user_pref(\"network.hosts.socks_server\", \"sox.example\");\r\n");
    EXPECT_EQ(detect(), "");
    EXPECT_EQ(settings.type, ConnectionType::Socks);
    EXPECT_EQ(settings.socksHost, "sox.example");
    EXPECT_EQ(settings.socksPort, "1080");
    // The directory is remembered with a trailing slash.
    EXPECT_EQ(settings.profileDirectory, directory + "/");
    EXPECT_NE(logText.str().find("Returned prefs.js path: " + directory + "/prefs.js"), std::string::npos);

    // The registry no longer names the profile; the remembered directory does.
    registry.deleteValue(Hive::LocalMachine, kNetscapeUsersKey, "CurrentUser");
    scratch.write("profile/prefs.js",
                  "user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.http\", \"web\");\n");
    // The socks host from the first run is still in `settings`, yet the new HTTP proxy wins, just
    // as in the type_1_http_before_socks case.
    EXPECT_EQ(detect(), "");
    EXPECT_EQ(settings.type, ConnectionType::HttpProxy);
    EXPECT_EQ(settings.httpHost, "web");
    EXPECT_EQ(settings.httpPort, "80");
}

struct PrefsCase {
    const char *name;
    const char *prefs;
    ConnectionType type;
};

class MozillaPrefs : public DetectionTest, public ::testing::WithParamInterface<PrefsCase> {};

TEST_P(MozillaPrefs, GiveTheConnectionByTheirProxyType) {
    // Mixed case here and lower case in the test above both select the prefs.js reading.
    browser("NetscapeMarkup");
    profile(GetParam().prefs);
    EXPECT_EQ(detect(), "");
    EXPECT_EQ(settings.type, GetParam().type);
}

// Without a proxy type, any named proxy is taken, HTTP before socks even when socks comes first in
// the file. Type 1 without proxies stays Direct, and type 5 gives Direct despite an HTTP proxy.
INSTANTIATE_TEST_SUITE_P(
    Cases, MozillaPrefs,
    ::testing::Values(
        PrefsCase{"no_type_with_http", "user_pref(\"network.proxy.http\", \"web\");\n", ConnectionType::HttpProxy},
        PrefsCase{"no_type_with_socks", "user_pref(\"network.hosts.socks_server\", \"s\");\n", ConnectionType::Socks},
        PrefsCase{"type_1_http_before_socks",
                  "user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.hosts.socks_server\", \"s\");\n"
                  "user_pref(\"network.proxy.http\", \"web\");\n",
                  ConnectionType::HttpProxy},
        PrefsCase{"type_1_without_proxies", "user_pref(\"network.proxy.type\", 1);\n", ConnectionType::Direct},
        PrefsCase{"other_type_is_direct",
                  "user_pref(\"network.proxy.type\", 5);\nuser_pref(\"network.proxy.http\", \"web\");\n",
                  ConnectionType::Direct}),
    [](const ::testing::TestParamInfo<PrefsCase> &param) { return std::string(param.param.name); });

TEST_F(DetectionTest, AMozillaProfileCanNameAConfigurationScript) {
    // The script is a bare return with no function around it. It still yields the SOCKS host and
    // port 1081, because the text is searched rather than run.
    ScriptServer server("return \"SOCKS sox:1081\";");
    browser("NetscapeMarkup");
    profile("user_pref(\"network.proxy.type\", 2);\nuser_pref(\"network.proxy.autoconfig_url\", \"" + server.url() +
            "\");\n");
    EXPECT_EQ(detect(), "");
    EXPECT_EQ(settings.type, ConnectionType::Socks);
    EXPECT_EQ(settings.socksPort, "1081");
}

TEST_F(DetectionTest, AMozillaBrowserWithoutAProfileIsItsMessage) {
    browser("NetscapeMarkup");
    EXPECT_EQ(detect(), connectionError(567));
}

TEST_F(DetectionTest, APrefsPathThatIsNoFileIsNotTaken) {
    browser("NetscapeMarkup");
    const std::string directory = profile("");
    std::filesystem::remove(directory + "/prefs.js");
    std::filesystem::create_directory(directory + "/prefs.js");  // exists, but not as a file
    // Only a regular file counts, so detection fails as if no profile were registered, with
    // message 567.
    EXPECT_EQ(detect(), connectionError(567));
}

}  // namespace
}  // namespace wzd
