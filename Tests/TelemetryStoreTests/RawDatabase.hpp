// Direct access to a database file beside the store: building old files and inspecting what was written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvella::test {

// Owns one SQLite connection for the object's lifetime; copying is deleted so the handle is closed
// once.
class RawDatabase {
public:
    // Opens read-write and creates the file when it is missing; failure throws with the path.
    explicit RawDatabase(const std::filesystem::path& path) {
        if (sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            throw std::runtime_error("cannot open " + path.string());
        }
    }
    // sqlite3_close_v2 accepts a null handle and, if statements are still open, defers the close
    // until they are finalized.
    ~RawDatabase() { sqlite3_close_v2(handle_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    sqlite3* handle() const { return handle_; }

    // Runs sql as one or more statements. On failure, the error text, or "?" when none came back,
    // is freed before the throw.
    void execute(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(sql + ": " + text);
        }
    }

    // The first column of every row, as text.
    std::vector<std::string> column(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(handle_));
        }
        std::vector<std::string> values;
        // Steps until no row comes back, so an error midway ends the list instead of throwing; SQL
        // NULL reads as the text "NULL".
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        sqlite3_finalize(statement);
        return values;
    }

    // Parses the first row's first column. No rows throws out_of_range from at, and a NULL throws
    // from stoll.
    std::int64_t integer(const std::string& sql) { return std::stoll(column(sql).at(0)); }

    // Inserts one row with the payload bound as a blob.
    void insertRow(const std::string& table, const std::string& bootSession, std::int64_t revision,
                   std::int64_t timestamp, double wallTime, const std::string& payload) {
        // An empty boot session leaves that column out of the insert, for tables without it or to
        // let its default apply. The fixed ?2 to ?5 numbers keep the bindings below the same for
        // both forms.
        const std::string sql = "INSERT INTO " + table +
                                (bootSession.empty() ? " (revision, timestamp_ns, wall_time, payload)"
                                                       " VALUES (?2, ?3, ?4, ?5);"
                                                     : " (boot_session, revision, timestamp_ns, "
                                                       "wall_time, payload) VALUES (?1, ?2, ?3, ?4, ?5);");
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(handle_));
        }
        if (!bootSession.empty()) {
            sqlite3_bind_text(statement, 1, bootSession.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(statement, 2, revision);
        sqlite3_bind_int64(statement, 3, timestamp);
        sqlite3_bind_double(statement, 4, wallTime);
        // SQLITE_TRANSIENT makes SQLite copy the text and payload, so the strings need not outlive
        // the step.
        sqlite3_bind_blob(statement, 5, payload.data(), static_cast<int>(payload.size()), SQLITE_TRANSIENT);
        // The result is saved before finalizing so the statement is released even on failure; the
        // error text then comes from the connection.
        const int result = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (result != SQLITE_DONE) {
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(handle_));
        }
    }

private:
    sqlite3* handle_ = nullptr;
};

} // namespace orvella::test
