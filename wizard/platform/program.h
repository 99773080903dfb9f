// Where the running program lies.
#ifndef WZD_PLATFORM_PROGRAM_H
#define WZD_PLATFORM_PROGRAM_H

#include <string>

namespace wzd {

// The program file's full path (empty when it cannot be found).
std::string programPath();

// The 32 upper-case hexadecimal digits of a new random GUID.
std::string newGuidDigits();

}  // namespace wzd

#endif  // WZD_PLATFORM_PROGRAM_H
