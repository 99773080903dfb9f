#include "logic/reminders.h"

#include <cctype>
#include <vector>

namespace wzd {
namespace {

std::string upperCase(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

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
