// sefxupd712: migrates the text-search catalog of one database to the
// current release and rebuilds its indexes.
//     sefxupd712 database-name
#include <cstdio>
#include <span>

#include "migration.h"

int main(int argc, char **argv) {
    const std::size_t count = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
    const std::span<const char *const> arguments(argv + (argc > 0 ? 1 : 0), count);
    return migrate::runMigration(arguments, {stdout, stderr});
}
