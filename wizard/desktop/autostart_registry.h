// The settings store with the machine's Run key made real on a Linux
// desktop: each Run value is an XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/<value name>.desktop" (XDG_CONFIG_HOME
// defaulting to ~/.config) whose Exec line is the value's text, so the
// desktop starts it at the next login. Only entries this program wrote
// (marked "X-Wzdreg-Run-Value") are seen or removed; every other key is the
// store's.
#ifndef WZD_DESKTOP_AUTOSTART_REGISTRY_H
#define WZD_DESKTOP_AUTOSTART_REGISTRY_H

#include <string>

#include "platform/registry.h"

namespace wzd {

class AutostartRegistry final : public Registry {
public:
    AutostartRegistry(Registry &store, std::string autostartDirectory)
        : store_(store), directory_(std::move(autostartDirectory)) {}

    bool createKey(Hive hive, const std::string &path, const std::string &keyClass) override;
    bool setString(Hive hive, const std::string &path, const std::string &name, const std::string &text) override;
    bool setNumber(Hive hive, const std::string &path, const std::string &name, std::uint32_t number) override;
    std::optional<RegistryValue> value(Hive hive, const std::string &path, const std::string &name) const override;
    bool deleteValue(Hive hive, const std::string &path, const std::string &name) override;
    std::vector<RegistryValue> values(Hive hive, const std::string &path) const override;

private:
    std::string entryPath(const std::string &name) const { return directory_ + "/" + name + ".desktop"; }

    Registry &store_;
    std::string directory_;
};

// The user's autostart directory as described above.
std::string userAutostartDirectory();

// An autostart entry for a Run value; the text must not hold a line break.
std::string autostartEntry(const std::string &name, const std::string &text);
// The Run value's text of an entry this program wrote; nothing for any
// other file.
std::optional<std::string> runValueOfEntry(std::string_view entry);

}  // namespace wzd

#endif  // WZD_DESKTOP_AUTOSTART_REGISTRY_H
