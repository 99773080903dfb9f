// The program's path from /proc/self/exe, and GUIDs from libuuid.
#include "platform/program.h"

#include <unistd.h>
#include <uuid/uuid.h>


namespace wzd {

std::string programPath() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

std::string newGuidDigits() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_upper(id, text);
    std::string digits;
    for (const char *p = text; *p != '\0'; ++p)
        if (*p != '-') digits += *p;
    return digits;
}

}  // namespace wzd
