/*
 * Answers each read from the store whenever the store has any value under that key, and only
 * otherwise from the desktop list. Desktop entries are matched by hive and by sameRegistryName on
 * path and name.
 */
#include "desktop/desktop_registry.h"

#include "platform/posix/registry_file.h"

namespace wzd {

std::optional<RegistryValue> DesktopRegistry::value(Hive hive, const std::string &path, const std::string &name) const {
    // A key the store created but left without values still falls through to the desktop.
    if (!store_.values(hive, path).empty()) return store_.value(hive, path, name);
    for (const DesktopValue &entry : desktop_)
        if (entry.hive == hive && sameRegistryName(entry.path, path) && sameRegistryName(entry.value.name, name))
            return entry.value;
    return std::nullopt;
}

std::vector<RegistryValue> DesktopRegistry::values(Hive hive, const std::string &path) const {
    std::vector<RegistryValue> found = store_.values(hive, path);
    if (!found.empty()) return found;
    for (const DesktopValue &entry : desktop_)
        if (entry.hive == hive && sameRegistryName(entry.path, path)) found.push_back(entry.value);
    return found;
}

}  // namespace wzd
