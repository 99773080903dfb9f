// The SQL the migration sends: the DDL that brings the catalog up to the
// current release, and the two catalog queries.
#ifndef SEFX_MIGRATE_CATALOG_SQL_H
#define SEFX_MIGRATE_CATALOG_SQL_H

#include <string>
#include <vector>

namespace migrate {

// Lists the index identifiers of the catalog.
inline constexpr const char *kListIndexesSql = "SELECT ID FROM SEFX.FPCOLUMN";

// Looks up the directory of one index; the identifier is parameter 1.
inline constexpr const char *kIndexDirectorySql = "SELECT DIRECTORY FROM SEFX.FPCOLUMN WHERE ID = ?";

// The DDL statements in the order they are sent: the FPNUMBER table, then
// the two search procedures of the stored-procedure library.
const std::vector<std::string> &migrationDdl();

}  // namespace migrate

#endif  // SEFX_MIGRATE_CATALOG_SQL_H
