// Where registrations go. The product supplies its server through the
// settings store (HKEY_LOCAL_MACHINE "SOFTWARE\Norvik\Product
// Registration\Server": "HostName", "Address", "ServerText"); without them
// the defaults below name no reachable server, so nothing is ever sent to a
// guessed address. The `connect` option picks one of the three.
#ifndef WZD_NETWORK_REGISTRATION_SERVER_H
#define WZD_NETWORK_REGISTRATION_SERVER_H

#include <string>

#include "logic/options.h"
#include "logic/string_table.h"
#include "network/registration_sender.h"
#include "platform/registry.h"

namespace wzd {

inline constexpr char kServerKey[] = "SOFTWARE\\Norvik\\Product Registration\\Server";

struct RegistrationServer {
    std::string hostName = "registration.invalid";  // `connect` = "Direct"
    std::string address = "192.0.2.1";              // `connect` = "DirectIP" (a documentation address)
    std::string serverText;                          // any other `connect`: host, port and path prefix
};

// The settings store's values over the defaults; the server text defaults
// to string 129.
RegistrationServer readRegistrationServer(const Registry &registry, const StringTable &strings);

// The server text the `connect` option chooses (compared ignoring case).
std::string serverTextFor(const RegistrationServer &server, const std::string &connect);

// A submission's settings from this run's options (`timeout`, `connect`,
// `regressionTest`), the server and the texts the log names.
SubmissionSettings submissionSettingsFor(const WizardOptions &options, const RegistrationServer &server,
                                         std::string osName, std::string osVersion, std::string versionText);

}  // namespace wzd

#endif  // WZD_NETWORK_REGISTRATION_SERVER_H
