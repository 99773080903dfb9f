// The wizard's values in the settings store: every section lies under the
// current user's key "Software\Norvik\Product Registration\". Writes create
// the missing keys "Software\Norvik", "...\Product Registration", "...\General"
// and the section's own key, with the key class "CString". Values are
// strings; integers are written as decimal text.
#ifndef WZD_LOGIC_REGISTRY_STORE_H
#define WZD_LOGIC_REGISTRY_STORE_H

#include <string>

#include "platform/registry.h"

namespace wzd {

inline constexpr char kGeneralSection[] = "General";

class RegistryStore {
public:
    explicit RegistryStore(Registry &registry) : registry_(registry) {}

    // False when the store could not be written; the wizard goes on.
    bool writeString(const std::string &section, const std::string &name, const std::string &text);
    bool writeInteger(const std::string &section, const std::string &name, int value);

    // Empty when the value is missing or not a string.
    std::string readString(const std::string &section, const std::string &name) const;

    // A string value converted as decimal or a number value; -1 when the
    // value is missing or of another type.
    int readInteger(const std::string &section, const std::string &name) const;

    Registry &registry() { return registry_; }

private:
    bool createSection(const std::string &section);

    Registry &registry_;
};

}  // namespace wzd

#endif  // WZD_LOGIC_REGISTRY_STORE_H
