// Reading a settings file of the desktop, which is outside input: at most a
// given number of bytes are read, and a longer file is not taken.
#ifndef WZD_DESKTOP_BOUNDED_FILE_H
#define WZD_DESKTOP_BOUNDED_FILE_H

#include <cstddef>
#include <optional>
#include <string>

namespace wzd {

inline constexpr std::size_t kMaxSettingsFileBytes = 1u << 20;

// The file's bytes; nothing when it cannot be read or is longer than
// `maxBytes`.
std::optional<std::string> readBoundedFile(const std::string &path, std::size_t maxBytes);

}  // namespace wzd

#endif  // WZD_DESKTOP_BOUNDED_FILE_H
