#include "logic/registry_store.h"

#include "logic/options.h"

namespace wzd {
namespace {

constexpr char kCompanyKey[] = "Software\\Norvik";
constexpr char kProductKey[] = "Software\\Norvik\\Product Registration";
constexpr char kKeyClass[] = "CString";

std::string sectionKey(const std::string &section) { return std::string(kProductKey) + "\\" + section; }

}  // namespace

bool RegistryStore::createSection(const std::string &section) {
    return registry_.createKey(Hive::CurrentUser, kCompanyKey, kKeyClass) &&
           registry_.createKey(Hive::CurrentUser, kProductKey, kKeyClass) &&
           registry_.createKey(Hive::CurrentUser, sectionKey(kGeneralSection), kKeyClass) &&
           registry_.createKey(Hive::CurrentUser, sectionKey(section), kKeyClass);
}

bool RegistryStore::writeString(const std::string &section, const std::string &name, const std::string &text) {
    return createSection(section) && registry_.setString(Hive::CurrentUser, sectionKey(section), name, text);
}

bool RegistryStore::writeInteger(const std::string &section, const std::string &name, int value) {
    return writeString(section, name, std::to_string(value));
}

std::string RegistryStore::readString(const std::string &section, const std::string &name) const {
    const auto value = registry_.value(Hive::CurrentUser, sectionKey(section), name);
    return value && value->type == ValueType::String ? value->text : std::string();
}

int RegistryStore::readInteger(const std::string &section, const std::string &name) const {
    const auto value = registry_.value(Hive::CurrentUser, sectionKey(section), name);
    if (!value) return -1;
    if (value->type == ValueType::Number) return static_cast<int>(value->number);
    return toInteger(value->text);
}

}  // namespace wzd
