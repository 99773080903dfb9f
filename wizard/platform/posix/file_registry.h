// The settings store kept in one file per user (format: registry_file.h):
// "$XDG_CONFIG_HOME/wzdreg/registry", with "~/.config" when XDG_CONFIG_HOME
// is unset, empty or not absolute.
//
// Every change reads the file, changes it in memory and writes it back to a
// temporary file that is synced and renamed over the old one, all while an
// exclusive flock on "registry.lock" beside it is held; reads hold a shared
// lock. So two wizards running at once never lose each other's values, and
// a crash mid-write leaves the previous file whole.
#ifndef WZD_PLATFORM_POSIX_FILE_REGISTRY_H
#define WZD_PLATFORM_POSIX_FILE_REGISTRY_H

#include <functional>
#include <string>

#include "platform/posix/registry_file.h"
#include "platform/registry.h"

namespace wzd {

class FileRegistry final : public Registry {
public:
    // The store in `directory` (created when missing).
    explicit FileRegistry(std::string directory);

    // The store in the user's configuration directory (see above).
    static FileRegistry forCurrentUser();

    const std::string &directory() const { return directory_; }

    bool createKey(Hive hive, const std::string &path, const std::string &keyClass) override;
    bool setString(Hive hive, const std::string &path, const std::string &name,
                   const std::string &text) override;
    bool setNumber(Hive hive, const std::string &path, const std::string &name,
                   std::uint32_t number) override;
    std::optional<RegistryValue> value(Hive hive, const std::string &path,
                                       const std::string &name) const override;
    bool deleteValue(Hive hive, const std::string &path, const std::string &name) override;
    std::vector<RegistryValue> values(Hive hive, const std::string &path) const override;

private:
    // Runs `change` on the current image under the exclusive lock and writes
    // the image back when it returns true.
    bool update(const std::function<bool(RegistryImage &)> &change);
    RegistryImage snapshot() const;
    bool setValue(Hive hive, const std::string &path, RegistryValue value);

    std::string directory_;
};

// The user's configuration directory as described above.
std::string userConfigDirectory();

}  // namespace wzd

#endif  // WZD_PLATFORM_POSIX_FILE_REGISTRY_H
