// The settings store as the wizard reads it on a Linux desktop: the
// store's own keys first, and for a key the store does not hold, the values
// the desktop gives (desktop_settings.h). So a value written into the store
// overrides the desktop for its whole key, and tests control every input.
// Writes go to the store.
#ifndef WZD_DESKTOP_DESKTOP_REGISTRY_H
#define WZD_DESKTOP_DESKTOP_REGISTRY_H

#include <vector>

#include "desktop/desktop_settings.h"
#include "platform/registry.h"

namespace wzd {

class DesktopRegistry final : public Registry {
public:
    DesktopRegistry(Registry &store, std::vector<DesktopValue> desktop)
        : store_(store), desktop_(std::move(desktop)) {}

    bool createKey(Hive hive, const std::string &path, const std::string &keyClass) override {
        return store_.createKey(hive, path, keyClass);
    }
    bool setString(Hive hive, const std::string &path, const std::string &name, const std::string &text) override {
        return store_.setString(hive, path, name, text);
    }
    bool setNumber(Hive hive, const std::string &path, const std::string &name, std::uint32_t number) override {
        return store_.setNumber(hive, path, name, number);
    }
    bool deleteValue(Hive hive, const std::string &path, const std::string &name) override {
        return store_.deleteValue(hive, path, name);
    }
    std::optional<RegistryValue> value(Hive hive, const std::string &path, const std::string &name) const override;
    std::vector<RegistryValue> values(Hive hive, const std::string &path) const override;

private:
    Registry &store_;
    std::vector<DesktopValue> desktop_;
};

}  // namespace wzd

#endif  // WZD_DESKTOP_DESKTOP_REGISTRY_H
