// The operating system's name and version as the wizard shows and sends
// them.
#ifndef WZD_PLATFORM_OPERATING_SYSTEM_H
#define WZD_PLATFORM_OPERATING_SYSTEM_H

#include <string>
#include <string_view>

namespace wzd {

// The system's name ("Linux"); empty when it cannot be asked.
std::string OperatingSystemName();
// "V%d.%d (Build %d)" from the first three numbers of the kernel release;
// empty when it cannot be asked.
std::string OperatingSystemVersion();

// "6.1.0-18-amd64" -> "V6.1 (Build 0)"; missing numbers count as 0.
std::string versionFromRelease(std::string_view release);

}  // namespace wzd

#endif  // WZD_PLATFORM_OPERATING_SYSTEM_H
