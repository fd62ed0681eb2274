// Owner of one open SQLite connection: closes it when released.
#pragma once

struct sqlite3;

namespace orvella {

class SQLiteConnection {
public:
    explicit SQLiteConnection(sqlite3* handle) noexcept : handle_(handle) {}
    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection&) = delete;
    SQLiteConnection& operator=(const SQLiteConnection&) = delete;

    sqlite3* handle() const noexcept { return handle_; }

private:
    sqlite3* handle_;
};

} // namespace orvella
