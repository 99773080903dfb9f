// The migration run over ODBC.
#include "migration.h"

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "admin_command.h"
#include "catalog_sql.h"
#include "console.h"
#include "names.h"
#include "odbc.h"
#include "old_files.h"

namespace migrate {

namespace {

// Fetch buffers: the identifier column and the directory column.
constexpr std::size_t kIdBufferSize = 19;
constexpr std::size_t kDirectoryBufferSize = 128;

// Prints the diagnostics of `handle`, then `message` and the failure line.
void reportFailure(const Streams &io, const OdbcHandle &handle, const std::string &message) {
    printDiagnostics(io.err, handle);
    printFailure(io.out, message);
}

int failRun(const Streams &io, const OdbcHandle &handle, const std::string &message) {
    reportFailure(io, handle, message);
    return 1;
}

bool failStep(const Streams &io, const OdbcHandle &handle, const std::string &message) {
    reportFailure(io, handle, message);
    return false;
}

SQLPOINTER integerAttribute(SQLULEN value) {
    return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(value));
}

// unixODBC refuses connection handles until the environment declares which
// ODBC version's behaviour the program expects.
bool declareOdbc3(const OdbcHandle &env) {
    return SQL_SUCCEEDED(
        SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, integerAttribute(SQL_OV_ODBC3), 0));
}

bool switchAutocommitOn(const OdbcHandle &dbc) {
    return SQL_SUCCEEDED(SQLSetConnectAttr(dbc.get(), SQL_ATTR_AUTOCOMMIT,
                                           integerAttribute(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER));
}

bool execute(const OdbcHandle &stmt, const char *sql) {
    return SQL_SUCCEEDED(SQLExecDirect(stmt.get(), sqlText(sql), SQL_NTS));
}

bool bindCharColumn(const OdbcHandle &stmt, char *buffer, std::size_t size, SQLLEN *indicator) {
    return SQL_SUCCEEDED(SQLBindCol(stmt.get(), 1, SQL_C_CHAR, buffer, static_cast<SQLLEN>(size),
                                    indicator));
}

bool bindIdParameter(const OdbcHandle &stmt, const std::string &id, SQLLEN *length) {
    *length = static_cast<SQLLEN>(id.size());
    return SQL_SUCCEEDED(SQLBindParameter(stmt.get(), 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR,
                                          id.size(), 0, sqlText(id.c_str()), *length, length));
}

void closeCursor(const OdbcHandle &stmt) {
    SQLFreeStmt(stmt.get(), SQL_CLOSE);
    SQLFreeStmt(stmt.get(), SQL_UNBIND);
}

// A release that already has these objects refuses them again; that is a
// warning, not a failure.
void sendDdl(const OdbcHandle &stmt, const Streams &io) {
    for (const std::string &statement : migrationDdl()) {
        if (execute(stmt, statement.c_str())) continue;
        printDiagnostics(io.err, stmt);
        printStatementWarning(io.out, statement);
    }
}

// Why a fetched directory cannot name the index's files: a NULL, a value cut
// to the buffer, or one a NUL byte would cut short would all point the
// deletion at another place than the catalog directory.
std::optional<std::string> directoryProblem(const FetchedText &directory) {
    if (directory.null) return "is NULL";
    if (directory.truncated) {
        return "is longer than " + std::to_string(kDirectoryBufferSize - 1) + " characters";
    }
    if (directory.text.find('\0') != std::string_view::npos) return "contains a NUL byte";
    return std::nullopt;
}

// Deletes the files of index `id` left by the previous release. Every
// failure prints its message and the failure line.
bool deleteOldFiles(const OdbcHandle &dbc, const std::string &id, const Streams &io) {
    if (const auto problem = fileNameProblem(id)) {
        printFailure(io.out, "The index identifier '" + printable(id) +
                                 "' cannot be used in a file name: " + *problem + ".");
        return false;
    }
    OdbcHandle stmt(SQL_HANDLE_STMT);
    if (!stmt.allocate(dbc.get())) {
        return failStep(io, dbc, "Error while allocating a statement handle.");
    }
    SQLLEN idLength = 0;
    if (!bindIdParameter(stmt, id, &idLength) || !execute(stmt, kIndexDirectorySql)) {
        return failStep(io, stmt, "Error while processing SQLExecDirect().");
    }
    char buffer[kDirectoryBufferSize] = {};
    SQLLEN indicator = 0;
    if (!bindCharColumn(stmt, buffer, sizeof buffer, &indicator)) {
        return failStep(io, stmt, "Error while processing SQLBindCol().");
    }
    const SQLRETURN fetched = SQLFetch(stmt.get());
    if (fetched != SQL_SUCCESS && fetched != SQL_SUCCESS_WITH_INFO) {
        return failStep(io, stmt, "Error while processing SQLFetch() to get index.");
    }
    const FetchedText directory = fetchedText(buffer, sizeof buffer, indicator);
    if (const auto problem = directoryProblem(directory)) {
        return failStep(io, stmt, "The directory of index " + id + " " + *problem + ".");
    }
    std::string prefix;
    try {
        prefix = std::string(directory.text) + id;
    } catch (const std::bad_alloc &) {
        return failStep(io, stmt, "Error while allocating storage.");
    }
    if (const auto problem = deleteFilesWithPrefix(prefix)) {
        return failStep(io, stmt, *problem + ".");
    }
    closeCursor(stmt);
    return true;
}

void rebuildIndex(const std::string &id, const std::string &database, const Streams &io) {
    const std::vector<std::string> command = rebuildCommand(id, database);
    printMigrateLine(io.out, id, commandLineText(command));
    // The command writes to the same console; what was printed comes first.
    std::fflush(nullptr);
    if (const auto problem = runAndWait(command)) std::fprintf(io.err, "    %s\n", problem->c_str());
}

// The help text of --help and -h, which no database name can be (the
// program would otherwise try to connect to a database called "--help").
constexpr const char *kHelp =
    "Usage: sefxupd712 DATABASE\n"
    "Migrates the text-search catalog of DATABASE to the current release and\n"
    "rebuilds its indexes with the administration command sefx. DATABASE is\n"
    "reached through the ODBC data source named after its upper-cased name\n"
    "(at most 19 characters).\n"
    "\n"
    "Exit status: 1 on any failure; after a complete run the return code of\n"
    "the catalog listing's last fetch, 100 when every index was processed.\n";

bool asksForHelp(const char *argument) {
    return std::string_view(argument) == "--help" || std::string_view(argument) == "-h";
}

}  // namespace

int runMigration(std::span<const char *const> arguments, const Streams &io) {
    if (arguments.size() == 1 && asksForHelp(arguments[0])) {
        std::fputs(kHelp, io.out);
        return 0;
    }
    if (arguments.size() != 1) {
        printUsage(io.out);
        return 1;
    }
    const std::string database = databaseName(arguments[0]);

    OdbcHandle env(SQL_HANDLE_ENV);
    if (!env.allocate(SQL_NULL_HANDLE) || !declareOdbc3(env)) {
        return failRun(io, env, "Error while allocating an environment handle.");
    }
    OdbcHandle dbc(SQL_HANDLE_DBC);
    if (!dbc.allocate(env.get())) return failRun(io, env, "Error while allocating a connection handle.");
    OdbcConnection connection(dbc);
    if (!connection.connect(database)) return failRun(io, dbc, "Error while connecting to the database.");
    if (!switchAutocommitOn(dbc)) return failRun(io, dbc, "Error while setting connection attributes.");
    OdbcHandle stmt(SQL_HANDLE_STMT);
    if (!stmt.allocate(dbc.get())) return failRun(io, dbc, "Error while allocating a statement handle.");

    sendDdl(stmt, io);
    if (!execute(stmt, kListIndexesSql)) {
        printDiagnostics(io.err, stmt);
        printMessage(io.out, "Error while processing SQLExecDirect() call.");
        printFailure(io.out, std::string("The Statement ") + kListIndexesSql + " failed.");
        return 1;
    }
    char idBuffer[kIdBufferSize] = {};
    SQLLEN idIndicator = 0;
    if (!bindCharColumn(stmt, idBuffer, sizeof idBuffer, &idIndicator)) {
        return failRun(io, stmt, "Error while processing SQLBindCol() call.");
    }
    SQLRETURN fetched = SQL_SUCCESS;
    while ((fetched = SQLFetch(stmt.get())) == SQL_SUCCESS) {
        const std::string id(cutAtFirstBlank(fetchedText(idBuffer, sizeof idBuffer, idIndicator).text));
        if (!deleteOldFiles(dbc, id, io)) return 1;
        rebuildIndex(id, database, io);
    }
    if (fetched != SQL_NO_DATA) printDiagnostics(io.err, stmt);

    SQLEndTran(SQL_HANDLE_DBC, dbc.get(), SQL_COMMIT);
    closeCursor(stmt);
    return fetched;
}

}  // namespace migrate
