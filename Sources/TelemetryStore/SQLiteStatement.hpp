// One prepared SQLite statement, finalised when it goes out of scope; values are only ever bound to it,
// never written into its text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace orvella {

// Whether a result code (primary or extended) says the file is malformed or no database at all.
bool isDamagedFileResult(int resultCode);

class SQLiteStatement {
public:
    // Prepares the text; throws TelemetryStoreError::statementFailed with the connection's message.
    SQLiteStatement(sqlite3* database, const char* sql);
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    // Parameters count from 1. Text and blobs are bound as copies, so the arguments need not outlive the
    // call.
    void bind(int parameter, std::string_view text);
    void bind(int parameter, std::span<const std::uint8_t> blob);
    void bind(int parameter, std::int64_t value);
    void bind(int parameter, double value);

    // Makes the statement ready to run again with new bindings.
    void reset();

    // One step: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Steps once and expects the statement to finish (SQLITE_DONE), else throws executionFailed.
    void run();
    // Steps once and expects a row (SQLITE_ROW), else throws executionFailed.
    void requireRow();

    std::int64_t integerColumn(int column) const;
    double doubleColumn(int column) const;
    // The bytes of a blob or text column; empty for NULL. Valid until the next step.
    std::string_view blobColumn(int column) const;

    [[noreturn]] void throwExecutionFailed() const;

private:
    sqlite3* database_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace orvella
