// The administration command that rebuilds one index: `sefx update index
// <identifier> DATABASE <database>`. It is found on PATH and started
// directly with one argument per word (no shell), and waited for; its exit
// status is not the migration's concern.
#ifndef SEFX_MIGRATE_ADMIN_COMMAND_H
#define SEFX_MIGRATE_ADMIN_COMMAND_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace migrate {

std::vector<std::string> rebuildCommand(std::string_view id, std::string_view database);

// The arguments joined by single blanks, as the console shows the command.
std::string commandLineText(const std::vector<std::string> &arguments);

// Starts arguments[0] (searched on PATH) with all of `arguments` as its
// argument vector and waits for it to end. Returns the failure text when it
// could not be started or waited for; its own exit status is ignored.
std::optional<std::string> runAndWait(const std::vector<std::string> &arguments);

}  // namespace migrate

#endif  // SEFX_MIGRATE_ADMIN_COMMAND_H
