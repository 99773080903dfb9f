/*
 * Checks the Linux desktop layer end to end and in parts. Each DesktopCase feeds chosen facts
 * through desktopValues and DesktopRegistry over an empty file store into ConnectionDetector, then
 * compares the connection found. Further tests cover the store overriding the desktop key by key,
 * reading the environment and profiles.ini from a scratch home, picking the default profile from
 * profiles.ini text, and commandOutput's limits on real sh processes.
 */
#include "desktop/desktop_settings.h"

#include <sstream>

#include <gtest/gtest.h>

#include "desktop/command_output.h"
#include "desktop/desktop_registry.h"
#include "logic/reg_exception.h"
#include "network/connection_detection.h"
#include "platform/posix/file_registry.h"
#include "testing/scratch.h"

namespace wzd {
namespace {

struct DesktopCase {
    const char *name;
    DesktopFacts facts;
    const char *prefs;  // the profile's prefs.js, or nullptr for no profile
    ConnectionType type;
    const char *host;
    const char *port;
};

class DesktopDetection : public ::testing::TestWithParam<DesktopCase> {};

// The desktop's facts through the settings store's view into the
// connection detection.
TEST_P(DesktopDetection, GivesTheConnection) {
    const DesktopCase &c = GetParam();
    wzd::testing::Scratch scratch;
    FileRegistry store(scratch.path());
    DesktopFacts facts = c.facts;
    if (c.prefs != nullptr) {
        std::filesystem::create_directory(scratch.file("profile"));
        scratch.write("profile/prefs.js", c.prefs);
        // The profile is set directly rather than searched for, so these cases do not depend on
        // any home directory.
        facts.mozillaProfile = {"default", scratch.file("profile")};
    }
    DesktopRegistry registry(store, desktopValues(facts));
    std::ostringstream logText;
    Log log(logText);
    Cancellation cancel;
    const NetContext net{log, englishStrings(), cancel};
    ConnectionSettings settings;
    ConnectionDetector(registry, net, settings).DetectConnection(5);
    EXPECT_EQ(settings.type, c.type);
    // Host and port are checked only for the two proxy types; a direct connection has none to
    // compare.
    if (c.type == ConnectionType::HttpProxy) {
        EXPECT_EQ(settings.httpHost, c.host);
        EXPECT_EQ(settings.httpPort, c.port);
    } else if (c.type == ConnectionType::Socks) {
        EXPECT_EQ(settings.socksHost, c.host);
        EXPECT_EQ(settings.socksPort, c.port);
    }
}

DesktopFacts handler(const char *entry) {
    DesktopFacts facts;
    facts.htmlHandler = entry;
    return facts;
}

DesktopFacts withEnvironment(const char *entry, const char *http, const char *all) {
    DesktopFacts facts = handler(entry);
    facts.httpProxy = http;
    facts.allProxy = all;
    return facts;
}

DesktopFacts withGnome(const char *mode, const char *httpHost, const char *socksHost) {
    DesktopFacts facts = withEnvironment("chromium.desktop", "http://env:1/", "");
    facts.gnomeMode = mode;
    facts.gnomeHttpHost = httpHost;
    facts.gnomeHttpPort = "8080";
    facts.gnomeSocksHost = socksHost;
    // Port 0 is dropped by desktopValues, so the SOCKS case relies on the detection to supply
    // 1080.
    facts.gnomeSocksPort = "0";
    return facts;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopDetection,
    ::testing::Values(
        DesktopCase{"firefox_profile", handler("firefox-esr.desktop"),
                    "user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.http\", \"web\");\n",
                    ConnectionType::HttpProxy, "web", "80"},
        DesktopCase{"firefox_profile_without_proxy", handler("org.mozilla.firefox.desktop"), "", ConnectionType::Direct,
                    "", ""},
        DesktopCase{"other_browser_no_proxy", handler("chromium.desktop"), nullptr, ConnectionType::Direct, "", ""},
        DesktopCase{"environment_http_proxy",
                    withEnvironment("chromium.desktop", "http://user:pw@proxy.example:3128/", ""), nullptr,
                    ConnectionType::HttpProxy, "proxy.example", "3128"},
        DesktopCase{"environment_socks4", withEnvironment("chromium.desktop", "", "socks4://sox:1081"), nullptr,
                    ConnectionType::Socks, "sox", "1081"},
        DesktopCase{"environment_socks5_is_not_spoken", withEnvironment("chromium.desktop", "", "socks5://sox:1081"),
                    nullptr, ConnectionType::Direct, "", ""},
        DesktopCase{"gnome_manual_wins_over_environment", withGnome("manual", "gp", ""), nullptr,
                    ConnectionType::HttpProxy, "gp", "8080"},
        DesktopCase{"gnome_manual_socks_without_port", withGnome("manual", "", "gs"), nullptr, ConnectionType::Socks,
                    "gs", "1080"},
        DesktopCase{"gnome_none_leaves_the_environment", withGnome("none", "gp", ""), nullptr,
                    ConnectionType::HttpProxy, "env", "1"}),
    [](const ::testing::TestParamInfo<DesktopCase> &param) { return std::string(param.param.name); });

TEST(DesktopRegistryView, TheStoresKeyWinsOverTheDesktopAndWritesGoToTheStore) {
    wzd::testing::Scratch scratch;
    FileRegistry store(scratch.path());
    // GNOME auto mode with a URL gives AutoConfigURL and ProxyEnable 0 from the desktop.
    DesktopFacts facts = withGnome("auto", "", "");
    facts.htmlHandler = "firefox.desktop";
    facts.gnomeAutoconfigUrl = "http://cfg/p.pac";
    DesktopRegistry registry(store, desktopValues(facts));
    EXPECT_EQ(readText(registry, Hive::ClassesRoot, kHtmlClassKey, ""), kNetscapeMarkup);
    EXPECT_EQ(readText(registry, Hive::CurrentUser, kInternetSettingsKey, "AutoConfigURL"), "http://cfg/p.pac");
    EXPECT_EQ(readNumber(registry, Hive::CurrentUser, kInternetSettingsKey, "ProxyEnable"), 0u);

    ASSERT_TRUE(registry.createKey(Hive::CurrentUser, kInternetSettingsKey, ""));
    // Writing one value puts the key into the store, which from then on answers for the whole key,
    // so the desktop's AutoConfigURL and ProxyEnable are no longer seen.
    ASSERT_TRUE(registry.setString(Hive::CurrentUser, kInternetSettingsKey, "ProxyServer", "mine:1"));
    EXPECT_EQ(readText(store, Hive::CurrentUser, kInternetSettingsKey, "ProxyServer"), "mine:1");
    EXPECT_EQ(readText(registry, Hive::CurrentUser, kInternetSettingsKey, "AutoConfigURL"), "");
    EXPECT_FALSE(readNumber(registry, Hive::CurrentUser, kInternetSettingsKey, "ProxyEnable"));
}

TEST(DesktopFactsReading, TakesTheProxyVariablesAndTheProfile) {
    wzd::testing::Scratch home;
    std::filesystem::create_directories(home.file(".mozilla/firefox/abc.default"));
    home.write(".mozilla/firefox/profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\n");
    // http_proxy is unset, so the upper-case HTTP_PROXY is taken; readDesktopFacts still runs the
    // real gsettings and xdg programs, whose results are not checked here.
    const wzd::testing::ScopedEnv lowerHttp("http_proxy", std::nullopt);
    const wzd::testing::ScopedEnv upperHttp("HTTP_PROXY", "http://up:3128");
    const wzd::testing::ScopedEnv all("all_proxy", "socks4://s:1");
    const DesktopFacts facts = readDesktopFacts(home.path());
    EXPECT_EQ(facts.httpProxy, "http://up:3128");
    EXPECT_EQ(facts.allProxy, "socks4://s:1");
    EXPECT_EQ(facts.mozillaProfile.directory, home.file(".mozilla/firefox/abc.default"));
}

struct ProfilesCase {
    const char *name;
    const char *ini;
    const char *directory;  // below "/home/u/.mozilla/firefox" when relative
};

class ProfilesIni : public ::testing::TestWithParam<ProfilesCase> {};

TEST_P(ProfilesIni, NameTheDefaultProfile) {
    // The ini directory is /m, so a relative Path p becomes /m/p.
    EXPECT_EQ(defaultMozillaProfile(GetParam().ini, "/m").directory, GetParam().directory);
}

// In install_default_first, the Install section's Default=b.y beats Profile1's Default=1. In
// marked_default, CRLF lines are trimmed and a missing IsRelative counts as relative. In
// absolute_path, IsRelative=0 keeps the Path as written. In none, a Path in a section not named
// Profile is not a profile. In garbage, the Path before any header, the lone [, the = line before
// any section and the unclosed header are all ignored, so no profile is found.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfilesIni,
    ::testing::Values(
        ProfilesCase{"install_default_first",
                     "[Profile1]\nName=a\nIsRelative=1\nPath=a.x\nDefault=1\n[Profile0]\nName=b\nIsRelative=1\nPath=b.y\n"
                     "[Install4F96D1932A9F858E]\nDefault=b.y\nLocked=1\n",
                     "/m/b.y"},
        ProfilesCase{"marked_default", "[General]\nStartWithLastProfile=1\r\n[Profile0]\r\nPath=a\r\n[Profile1]\r\n"
                                       "Path=b\r\nDefault=1\r\n",
                     "/m/b"},
        ProfilesCase{"absolute_path", "[Profile0]\nIsRelative=0\nPath=/elsewhere/p\n", "/elsewhere/p"},
        ProfilesCase{"none", "[General]\nVersion=2\nPath=not-a-profile\n", ""},
        ProfilesCase{"garbage", "Path=x\n[\n=\n[Profile0\n", ""}),
    [](const ::testing::TestParamInfo<ProfilesCase> &param) { return std::string(param.param.name); });

// Each call starts a real process: the trailing newline is removed, 10000 bytes are cut to 4096,
// exit status 3 discards the printed text, a program not on PATH gives nothing, and sleep 5 is
// killed at the two-second limit.
TEST(CommandOutput, TakesTheOutputOfASuccessfulProgramOnly) {
    EXPECT_EQ(commandOutput({"sh", "-c", "printf 'firefox.desktop\\n'"}), "firefox.desktop");
    EXPECT_EQ(commandOutput({"sh", "-c", "head -c 10000 /dev/zero | tr '\\\\0' x"})->size(), 4096u);
    EXPECT_FALSE(commandOutput({"sh", "-c", "echo partial; exit 3"}));
    EXPECT_FALSE(commandOutput({"no-such-program-wzd"}));
    EXPECT_FALSE(commandOutput({"sleep", "5"}));
}

}  // namespace
}  // namespace wzd
