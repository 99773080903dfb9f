// Names the migration derives from its input: the data source name from the
// command line, and the index identifier read from the catalog, which later
// becomes part of file names, a query parameter and a command argument.
#ifndef SEFX_MIGRATE_NAMES_H
#define SEFX_MIGRATE_NAMES_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace migrate {

// Longest database name the program uses; longer arguments are cut.
inline constexpr std::size_t kDatabaseNameMax = 19;

// The database name as used for the connection and for the administration
// command: the first kDatabaseNameMax bytes of the argument, upper-cased
// byte by byte (ASCII letters only, other bytes unchanged).
std::string databaseName(std::string_view argument);

// The identifier as the catalog gives it, cut at its first blank (the
// catalog's fixed-length column pads short identifiers with blanks).
std::string_view cutAtFirstBlank(std::string_view fetched);

// Why an identifier cannot name files inside the catalog directory, or
// nothing when it can. Rejected: empty, "." and "..", a '/' (it would lead
// into another directory) and a NUL byte (it would cut the name short).
std::optional<std::string> fileNameProblem(std::string_view id);

// The identifier with every byte outside printable ASCII shown as '?', for
// messages.
std::string printable(std::string_view text);

}  // namespace migrate

#endif  // SEFX_MIGRATE_NAMES_H
