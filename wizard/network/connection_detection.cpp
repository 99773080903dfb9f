#include "network/connection_detection.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "logic/options.h"
#include "network/proxy_text.h"
#include "network/resolve_host.h"
#include "network/socket_errors.h"
#include "network/tcp_socket.h"

namespace wzd {
namespace {

// prefs.js is read up to this size; a bigger file is not a browser's.
constexpr std::size_t kMaxPrefsBytes = 16u << 20;

bool isFile(const std::string &path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

[[noreturn]] void raiseFileError(const NetContext &net, int step, int errorNumber) {
    const std::string text = std::strerror(errorNumber);
    net.log.line("ProductRegistration CException (" + std::to_string(step) + ") for doPost:" + text);
    raiseConnectionErrorText(net, text);
}

// Each line of `text` without its line end.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

std::string readText(const Registry &registry, Hive hive, const std::string &path, const std::string &name) {
    const std::optional<RegistryValue> value = registry.value(hive, path, name);
    return value && value->type == ValueType::String ? value->text : std::string();
}

std::optional<std::uint32_t> readNumber(const Registry &registry, Hive hive, const std::string &path,
                                        const std::string &name) {
    const std::optional<RegistryValue> value = registry.value(hive, path, name);
    if (!value) return std::nullopt;
    if (value->type == ValueType::Number) return value->number;
    return static_cast<std::uint32_t>(toInteger(value->text));
}

void ConnectionDetector::DetectConnection(int timeout) {
    const std::string browser = readText(registry_, Hive::ClassesRoot, kHtmlClassKey, "");
    if (browser.empty()) raiseConnectionError(net_, message::kNoBrowser);
    if (equalNoCase(browser, kNetscapeMarkup))
        ReadNetscapeSettings();
    else
        ReadInternetExplorerSettings();
    if (settings_.type == ConnectionType::Autoconfig) {
        net_.log.line("Connection type: Autoconfig URL");
        net_.log.line("Autoconfig URL: " + settings_.autoconfigUrl);
        settings_.type = EvaluateAutoconfigScript(timeout);
    }
    if (settings_.type == ConnectionType::Undetermined) {
        net_.log.line("Connection type could not be determined.");
        raiseConnectionError(net_, message::kNoConnectionMethod);
    }
    logResult();
}

void ConnectionDetector::logResult() {
    switch (settings_.type) {
    case ConnectionType::Socks:
        net_.log.line("Connection type: Socks");
        net_.log.line("Socks server: " + settings_.socksHost + ":" + settings_.socksPort);
        break;
    case ConnectionType::HttpProxy:
        net_.log.line("Connection type: Proxy");
        net_.log.line("Proxy server: " + settings_.httpHost + ":" + settings_.httpPort);
        break;
    default: net_.log.line("Connection type: Direct"); break;
    }
}

void ConnectionDetector::ReadInternetExplorerSettings() {
    net_.log.line("Default browser: Internet Explorer");
    settings_.type = ConnectionType::Direct;
    const std::optional<std::uint32_t> enabled = readNumber(registry_, Hive::CurrentUser, kInternetSettingsKey, "ProxyEnable");
    if (!enabled) return;
    settings_.autoconfigUrl = readText(registry_, Hive::CurrentUser, kInternetSettingsKey, "AutoConfigURL");
    const std::string server = readText(registry_, Hive::CurrentUser, kInternetSettingsKey, "ProxyServer");
    if (!server.empty()) readProxyServer(server, settings_);
    if (*enabled == 0) {
        settings_.type = settings_.autoconfigUrl.empty() ? ConnectionType::Direct : ConnectionType::Autoconfig;
    } else if (!settings_.httpHost.empty()) {
        if (settings_.httpPort.empty()) settings_.httpPort = "80";
        settings_.type = ConnectionType::HttpProxy;
    } else if (!settings_.socksHost.empty()) {
        if (settings_.socksPort.empty()) settings_.socksPort = "1080";
        settings_.type = ConnectionType::Socks;
    }
}

void ConnectionDetector::ReadNetscapeSettings() {
    net_.log.line("Default browser: Netscape");
    settings_.type = ConnectionType::Direct;
    const std::string path = FindNetscapePrefs("prefs.js");
    net_.log.line("Returned prefs.js path: " + path);
    if (path.empty()) raiseConnectionError(net_, message::kNoNetscapeSettings);
    parsePrefsFile(path);
    net_.log.line("Determining connection type");
    decideNetscapeType();
}

void ConnectionDetector::parsePrefsFile(const std::string &path) {
    net_.log.line("Opening file: " + path);
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) raiseFileError(net_, 1, errno);
    net_.log.line("Parsing prefs.js");
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while (text.size() < kMaxPrefsBytes && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    if (std::ferror(file)) {
        const int error = errno;
        std::fclose(file);
        raiseFileError(net_, 2, error);
    }
    if (std::fclose(file) != 0) raiseFileError(net_, 3, errno);
    forEachLine(text, [this](std::string_view line) { readPrefsLine(line, settings_); });
}

void ConnectionDetector::decideNetscapeType() {
    const std::string &type = settings_.netscapeProxyType;
    if (type == "2") {
        settings_.type = ConnectionType::Autoconfig;
        return;
    }
    if (!type.empty() && type != "1") return;
    if (!settings_.httpHost.empty()) {
        if (settings_.httpPort.empty()) settings_.httpPort = "80";
        settings_.type = ConnectionType::HttpProxy;
    } else if (!settings_.socksHost.empty()) {
        if (settings_.socksPort.empty()) settings_.socksPort = "1080";
        settings_.type = ConnectionType::Socks;
    }
}

std::string ConnectionDetector::registeredUserCandidate(const std::string &fileName) const {
    const std::string user = readText(registry_, Hive::LocalMachine, kNetscapeUsersKey, "CurrentUser");
    if (user.empty()) return {};
    const std::string root =
        readText(registry_, Hive::LocalMachine, std::string(kNetscapeUsersKey) + "\\" + user, "DirRoot");
    return root.empty() ? std::string() : root + "/" + fileName;
}

std::string ConnectionDetector::installedVersionCandidate(const std::string &user, const std::string &fileName) const {
    if (user.empty()) return {};
    const std::string version = readText(registry_, Hive::LocalMachine, kNetscapeKey, "CurrentVersion");
    if (version.empty()) return {};
    const std::string install = readText(registry_, Hive::LocalMachine,
                                         std::string(kNetscapeKey) + "\\" + version + "\\Main", "Install Directory");
    const std::size_t at = upperCase(install).find("COMMUNICATOR");
    if (at == std::string::npos) return {};
    return install.substr(0, at) + "Users/" + user + "/" + fileName;
}

std::string ConnectionDetector::FindNetscapePrefs(const std::string &fileName) {
    std::string found;
    if (!settings_.profileDirectory.empty() && isFile(settings_.profileDirectory + fileName))
        found = settings_.profileDirectory + fileName;
    if (found.empty()) {
        const std::string candidate = registeredUserCandidate(fileName);
        if (isFile(candidate)) found = candidate;
    }
    if (found.empty()) {
        const std::string user =
            readText(registry_, Hive::CurrentUser, std::string(kNetscapeKey) + "\\biff", "CurrentUser");
        const std::string candidate = installedVersionCandidate(user, fileName);
        if (isFile(candidate)) found = candidate;
    }
    if (found.empty()) {
        settings_.profileDirectory.clear();
        return {};
    }
    settings_.profileDirectory = found.substr(0, found.rfind('/') + 1);
    return found;
}

ConnectionType ConnectionDetector::EvaluateAutoconfigScript(int timeout) {
    const std::string script = fetchScript(timeout);
    return evaluateScriptItems(scriptReturnItems(script), settings_);
}

std::string ConnectionDetector::fetchScript(int timeout) {
    const ScriptLocation location = scriptLocation(settings_.autoconfigUrl);
    net_.log.line(location.host + ":" + location.port + location.path);
    TcpSocket socket;
    if (!socket.valid()) RaiseSocketError(net_, socket.lastError(), message::kSocketCreation);
    const in_addr address = resolveOrRaise(net_, location.host);
    const int connected = socket.connect(address, portNumber(location.port), net_.cancel);
    net_.log.line("Connecting returned " + std::to_string(connected == 0 ? 0 : -1));
    if (connected != 0) RaiseSocketError(net_, connected, message::kConnectFailed);
    const std::string request = "GET " + location.path + "\n";
    net_.log.line(request);
    net_.log.line("Length: " + std::to_string(request.size()));
    const long sent = socket.sendAll(request);
    net_.log.line("Sending the data request returned " + std::to_string(sent));
    ReplyRead reply = readReply(socket, timeout, net_);
    socket.close();
    return std::move(reply.data);
}

}  // namespace wzd
