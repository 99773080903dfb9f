/*
 * Works out where registrations go and the settings for one submission. readRegistrationServer
 * starts from RegistrationServer's defaults and string 129, and lets each non-empty LocalMachine
 * value under kServerKey replace its field. serverTextFor picks one of the three fields by the
 * `connect` option, and submissionSettingsFor combines that choice with the timeout, the
 * regression flag and the texts for the log.
 */
#include "network/registration_server.h"

#include "network/connection_detection.h"
#include "network/proxy_text.h"

namespace wzd {
namespace {

constexpr int kServerTextString = 129;

// A missing or empty stored value leaves the default, so an empty string in the store cannot blank
// out a field.
void overrideFrom(const Registry &registry, const char *name, std::string &field) {
    const std::string text = readText(registry, Hive::LocalMachine, kServerKey, name);
    if (!text.empty()) field = text;
}

}  // namespace

RegistrationServer readRegistrationServer(const Registry &registry, const StringTable &strings) {
    RegistrationServer server;
    server.serverText = strings.text(kServerTextString);
    overrideFrom(registry, "HostName", server.hostName);
    overrideFrom(registry, "Address", server.address);
    overrideFrom(registry, "ServerText", server.serverText);
    return server;
}

std::string serverTextFor(const RegistrationServer &server, const std::string &connect) {
    // Any value other than these two, including an empty one, falls through to serverText.
    if (equalNoCase(connect, "Direct")) return server.hostName;
    if (equalNoCase(connect, "DirectIP")) return server.address;
    return server.serverText;
}

SubmissionSettings submissionSettingsFor(const WizardOptions &options, const RegistrationServer &server,
                                         std::string osName, std::string osVersion, std::string versionText) {
    SubmissionSettings settings;
    // The timeout option is text; toInteger makes it seconds, so "7" gives 7.
    settings.timeoutSeconds = toInteger(options.timeout);
    settings.serverText = serverTextFor(server, options.connect);
    settings.regressionTest = optionIs(options.regressionTest, "yes");
    settings.osName = std::move(osName);
    settings.osVersion = std::move(osVersion);
    settings.versionText = std::move(versionText);
    return settings;
}

}  // namespace wzd
