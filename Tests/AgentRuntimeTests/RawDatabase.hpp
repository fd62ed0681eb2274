// A second connection to the telemetry database, as another process would hold it: tests use it to make the
// store's statements fail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace orvella::test {

class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &handle_) != SQLITE_OK) {
            throw std::runtime_error("cannot open the database");
        }
    }
    ~RawDatabase() { sqlite3_close(handle_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void execute(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(handle_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "unknown";
            sqlite3_free(message);
            throw std::runtime_error(text);
        }
    }

    // The first column of the statement's first row, as a number.
    std::int64_t integer(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(handle_));
        }
        const bool found = sqlite3_step(statement) == SQLITE_ROW;
        const std::int64_t value = found ? sqlite3_column_int64(statement, 0) : 0;
        sqlite3_finalize(statement);
        if (!found) {
            throw std::runtime_error(sqlite3_errmsg(handle_));
        }
        return value;
    }

private:
    sqlite3* handle_ = nullptr;
};

} // namespace orvella::test
