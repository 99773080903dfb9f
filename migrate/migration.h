// The migration run: brings the catalog of one database up to the current
// release and rebuilds every index it lists.
//
// Flow, each step only when the previous one succeeded: check the argument
// count, connect to the data source named by the upper-cased database name,
// switch auto-commit on, send the DDL (a refused statement is only a
// warning), list the catalog's indexes and, for each, delete its old files
// and run the administration command that rebuilds it; then commit and
// release everything. A failure prints its message and the failure line and
// ends the run with status 1; a complete run ends with the return code of
// the last fetch of the listing (100, no data).
#ifndef SEFX_MIGRATE_MIGRATION_H
#define SEFX_MIGRATE_MIGRATION_H

#include <cstdio>
#include <span>

namespace migrate {

struct Streams {
    std::FILE *out;  // console texts
    std::FILE *err;  // database diagnostics and start failures of the command
};

// `arguments` are the command-line arguments without the program name.
// Returns the process exit status.
int runMigration(std::span<const char *const> arguments, const Streams &io);

}  // namespace migrate

#endif  // SEFX_MIGRATE_MIGRATION_H
