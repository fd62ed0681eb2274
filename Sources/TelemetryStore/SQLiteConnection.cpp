// Closing of a SQLite connection.
#include <TelemetryStore/SQLiteConnection.hpp>
#include <sqlite3.h>

namespace orvella {

SQLiteConnection::~SQLiteConnection() {
    // Every statement is finalised before its operation returns, so nothing keeps the connection open.
    sqlite3_close(handle_);
}

} // namespace orvella
