// Runs a desktop query program with fixed arguments (no shell) and takes
// what it prints, bounded in size and time.
#ifndef WZD_DESKTOP_COMMAND_OUTPUT_H
#define WZD_DESKTOP_COMMAND_OUTPUT_H

#include <optional>
#include <string>
#include <vector>

namespace wzd {

// The program's standard output with the trailing line end removed, when it
// exits with status 0 within two seconds; at most 4096 bytes are kept.
// Nothing when it cannot be started, fails or takes longer (it is killed).
std::optional<std::string> commandOutput(const std::vector<std::string> &argv);

}  // namespace wzd

#endif  // WZD_DESKTOP_COMMAND_OUTPUT_H
