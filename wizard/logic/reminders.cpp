#include "logic/reminders.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "logic/options.h"

namespace wzd {
namespace {

std::string upperCase(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

constexpr std::size_t kMaxRunData = 2047;
constexpr std::size_t kNamePrefixLength = 12;
constexpr char kLauncherName[] = "wzdstart";

std::string formatted(const char *format, const std::tm &time) {
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, format, &time);
    return std::string(text, n);
}

// An argument as the launcher's command line carries it.
std::string commandLineWord(const std::string &word) {
    if (!word.empty() && word.find_first_of(" \t\"\\") == std::string::npos) return word;
    std::string quoted = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

bool isExecutable(const std::string &path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

}  // namespace

std::string ReminderValueName(const Registry &registry, const std::string &programPath) {
    std::string prefix;
    for (char c : programPath)
        if (std::string_view(" :\\/\".").find(c) == std::string_view::npos) prefix += c;
    prefix.resize(std::min(prefix.size(), kNamePrefixLength));
    for (unsigned n = 0;; ++n) {
        const std::string name = prefix + std::to_string(n);
        const std::optional<RegistryValue> taken = registry.value(Hive::LocalMachine, kRunKey, name);
        if (!taken || (taken->type == ValueType::String && taken->text.empty())) return name;
    }
}

std::string reminderData(const ReminderRequest &request, std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    std::string data = commandLineWord(request.launcherPath) + formatted(" %H %M ", local) +
                       std::to_string(local.tm_mon + 1) + formatted(" %d %Y ", local) + "\"" + request.programPath +
                       "\"";
    for (const std::string &argument : request.arguments) data += " " + commandLineWord(argument);
    return data.size() > kMaxRunData ? std::string() : data;
}

int ScheduleReminder(Registry &registry, const ReminderRequest &request, int days, int hours, int minutes) {
    if (optionIs(request.registerLater, "no")) return 0;
    if (request.programPath.empty() || request.launcherPath.empty()) return 0;
    const std::time_t when = request.now + ((static_cast<std::time_t>(days) * 24 + hours) * 60 + minutes) * 60;
    const std::string data = reminderData(request, when);
    if (data.empty()) return 0;
    if (!registry.createKey(Hive::LocalMachine, kRunKey, "")) return 0;
    return registry.setString(Hive::LocalMachine, kRunKey, ReminderValueName(registry, request.programPath), data) ? 1
                                                                                                                  : 0;
}

std::string findLauncher(const std::string &programPath) {
    const char *path = std::getenv("PATH");
    std::string_view directories = path != nullptr ? path : "";
    while (!directories.empty()) {
        const std::size_t colon = directories.find(':');
        const std::string_view directory = directories.substr(0, colon);
        if (!directory.empty() && isExecutable(std::string(directory) + "/" + kLauncherName))
            return std::string(directory) + "/" + kLauncherName;
        directories.remove_prefix(colon == std::string_view::npos ? directories.size() : colon + 1);
    }
    const std::size_t slash = programPath.rfind('/');
    const std::string beside = programPath.substr(0, slash == std::string::npos ? 0 : slash + 1) + kLauncherName;
    return slash != std::string::npos && isExecutable(beside) ? beside : std::string();
}

void RemoveReminders(Registry &registry, const std::string &programPath) {
    if (programPath.empty()) return;
    const std::string path = upperCase(programPath);
    std::vector<std::string> names;
    for (const RegistryValue &value : registry.values(Hive::LocalMachine, kRunKey))
        if (value.type == ValueType::String && upperCase(value.text).find(path) != std::string::npos)
            names.push_back(value.name);
    for (const std::string &name : names)
        if (!registry.deleteValue(Hive::LocalMachine, kRunKey, name)) return;
}

}  // namespace wzd
