#include "platform/operating_system.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace wzd {

std::string versionFromRelease(std::string_view release) {
    int numbers[3] = {0, 0, 0};
    std::size_t i = 0;
    for (int &n : numbers) {
        if (i >= release.size() || !std::isdigit(static_cast<unsigned char>(release[i]))) break;
        for (; i < release.size() && std::isdigit(static_cast<unsigned char>(release[i])); ++i)
            n = std::min(n * 10 + (release[i] - '0'), 999999);
        if (i < release.size() && release[i] == '.') ++i;
    }
    char text[64];
    std::snprintf(text, sizeof text, "V%d.%d (Build %d)", numbers[0], numbers[1], numbers[2]);
    return text;
}

std::string OperatingSystemName() {
    utsname names{};
    return ::uname(&names) == 0 ? names.sysname : "";
}

std::string OperatingSystemVersion() {
    utsname names{};
    return ::uname(&names) == 0 ? versionFromRelease(names.release) : "";
}

}  // namespace wzd
