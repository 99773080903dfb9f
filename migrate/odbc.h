// Thin ownership layer over the ODBC call-level interface: handles that are
// freed when they go out of scope, a connection that disconnects likewise,
// diagnostics printing, and the reading of fetched character columns.
//
// Declare the handles in the order environment, connection handle,
// connection, statement: leaving the scope then frees the statement,
// disconnects, and frees the connection and the environment, in that order.
#ifndef SEFX_MIGRATE_ODBC_H
#define SEFX_MIGRATE_ODBC_H

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace migrate {

class OdbcHandle {
public:
    explicit OdbcHandle(SQLSMALLINT type) : type_(type) {}
    ~OdbcHandle();
    OdbcHandle(const OdbcHandle &) = delete;
    OdbcHandle &operator=(const OdbcHandle &) = delete;

    // Allocates the handle under `parent` (SQL_NULL_HANDLE for an
    // environment). Returns false on failure.
    bool allocate(SQLHANDLE parent);

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

class OdbcConnection {
public:
    explicit OdbcConnection(const OdbcHandle &dbc) : dbc_(dbc) {}
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection &) = delete;
    OdbcConnection &operator=(const OdbcConnection &) = delete;

    // Connects to the data source `name` with no user id and no password:
    // the data source's own configuration carries the connection details.
    bool connect(const std::string &name);

private:
    const OdbcHandle &dbc_;
    bool connected_ = false;
};

// ODBC wants writable SQLCHAR pointers even for texts it only reads.
inline SQLCHAR *sqlText(const char *text) {
    return reinterpret_cast<SQLCHAR *>(const_cast<char *>(text));
}

// Writes the diagnostic records of `handle` to `err`, one line each.
void printDiagnostics(std::FILE *err, const OdbcHandle &handle);

// A character column as fetched into a buffer of `size` bytes with
// `indicator` as its length/indicator value.
struct FetchedText {
    std::string_view text;  // the bytes received (at most size - 1)
    bool null = false;      // the column was NULL
    bool truncated = false; // the value did not fit into the buffer
};
FetchedText fetchedText(const char *buffer, std::size_t size, SQLLEN indicator);

}  // namespace migrate

#endif  // SEFX_MIGRATE_ODBC_H
