// Removal of an index's files of the previous release before the index is
// rebuilt. The files of an index are named by a prefix (the catalog
// directory immediately followed by the index identifier), a "." and any
// extension. The directory holding them is listed and names are matched by
// exact byte prefix; no pattern is ever handed to a shell or a glob.
#ifndef SEFX_MIGRATE_OLD_FILES_H
#define SEFX_MIGRATE_OLD_FILES_H

#include <optional>
#include <string>

namespace migrate {

// Deletes every non-directory entry whose full name is `prefix` + "." +
// anything. The part of `prefix` after its last '/' is the name prefix, the
// part before it the directory to list (the current directory when there is
// no '/'). A missing directory or a file that vanishes meanwhile is no error.
// Returns the failure text when a directory cannot be read or a file cannot
// be deleted; files matched before the failing one are already gone.
std::optional<std::string> deleteFilesWithPrefix(const std::string &prefix);

}  // namespace migrate

#endif  // SEFX_MIGRATE_OLD_FILES_H
