// Text form of the settings store (one file per user). Layout, one item per
// line, bytes kept as they are except in the escapes below:
//
//   file    := "WZDREG 1" LF { key-line LF { value-line LF } }
//   key     := "[" hive "\" path "]" [ " class=" quoted ]
//   hive    := "HKEY_CURRENT_USER" | "HKEY_LOCAL_MACHINE" | "HKEY_CLASSES_ROOT"
//   value   := quoted "=" ( quoted | "dword:" 8 lower-case hex digits )
//   quoted  := '"' { byte | "\\" | "\"" | "\x" 2 hex digits } '"'
//
// Inside a quoted text a backslash, a double quote and every byte below 0x20
// and 0x7F are escaped; a key path holds no "]" and no control byte. Value
// lines belong to the key line above them. Lines that do not parse are
// skipped, so a damaged line costs only itself.
#ifndef WZD_PLATFORM_POSIX_REGISTRY_FILE_H
#define WZD_PLATFORM_POSIX_REGISTRY_FILE_H

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace wzd {

struct RegistryKey {
    Hive hive = Hive::CurrentUser;
    std::string path;
    std::string keyClass;
    std::vector<RegistryValue> values;
};

// All keys of a store in file order.
struct RegistryImage {
    std::vector<RegistryKey> keys;

    RegistryKey *find(Hive hive, std::string_view path);
    const RegistryKey *find(Hive hive, std::string_view path) const;
};

RegistryImage parseRegistryFile(std::string_view text);
std::string formatRegistryFile(const RegistryImage &image);

// Key paths and value names compare like this (ASCII case folded).
bool sameRegistryName(std::string_view a, std::string_view b);

// Whether `path` can be written as a key line (no "]" and no control byte,
// not empty, no empty component).
bool validKeyPath(std::string_view path);

}  // namespace wzd

#endif  // WZD_PLATFORM_POSIX_REGISTRY_FILE_H
