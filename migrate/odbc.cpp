// Handle ownership, connection, diagnostics and fetched columns over ODBC.
#include "odbc.h"

namespace migrate {

OdbcHandle::~OdbcHandle() {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
}

bool OdbcHandle::allocate(SQLHANDLE parent) {
    return SQL_SUCCEEDED(SQLAllocHandle(type_, parent, &handle_));
}

OdbcConnection::~OdbcConnection() {
    if (connected_) SQLDisconnect(dbc_.get());
}

bool OdbcConnection::connect(const std::string &name) {
    connected_ = SQL_SUCCEEDED(
        SQLConnect(dbc_.get(), sqlText(name.c_str()), SQL_NTS, nullptr, 0, nullptr, 0));
    return connected_;
}

void printDiagnostics(std::FILE *err, const OdbcHandle &handle) {
    if (handle.get() == SQL_NULL_HANDLE) return;
    SQLCHAR state[6] = {};
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT record = 1;
         SQL_SUCCEEDED(SQLGetDiagRec(handle.type(), handle.get(), record, state, &native, text,
                                     sizeof text, &length));
         ++record) {
        std::fprintf(err, "    [%s] %s\n", reinterpret_cast<const char *>(state),
                     reinterpret_cast<const char *>(text));
    }
}

FetchedText fetchedText(const char *buffer, std::size_t size, SQLLEN indicator) {
    if (indicator == SQL_NULL_DATA) return {{}, true, false};
    const std::size_t room = size - 1;
    if (indicator == SQL_NO_TOTAL || indicator < 0 || static_cast<std::size_t>(indicator) > room) {
        return {std::string_view(buffer, room), false, true};
    }
    return {std::string_view(buffer, static_cast<std::size_t>(indicator)), false, false};
}

}  // namespace migrate
