// Preparing, binding, stepping and reading SQLite statements.
#include <TelemetryStore/SQLiteStatement.hpp>
#include <TelemetryStore/TelemetryStoreError.hpp>
#include <sqlite3.h>

namespace orvella {

// Masking keeps the low 8 bits, so an extended code such as a corrupt-virtual-table code reduces
// to its primary SQLITE_CORRUPT before the comparison.
bool isDamagedFileResult(int resultCode) {
    const int primary = resultCode & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

SQLiteStatement::SQLiteStatement(sqlite3* database, const char* sql) : database_(database) {
    // Text that prepares to no statement, such as an empty or comment-only string, leaves
    // statement_ null with SQLITE_OK and is treated as a failure too.
    if (sqlite3_prepare_v2(database, sql, -1, &statement_, nullptr) != SQLITE_OK || statement_ == nullptr) {
        // The message and damage flag are copied out before finalising, so the thrown error still
        // describes the prepare failure.
        const std::string message = sqlite3_errmsg(database);
        const bool damaged = isDamagedFileResult(sqlite3_errcode(database));
        sqlite3_finalize(statement_);
        throw TelemetryStoreError::statementFailed(message, damaged);
    }
}

SQLiteStatement::~SQLiteStatement() {
    sqlite3_finalize(statement_);
}

void SQLiteStatement::bind(int parameter, std::string_view text) {
    sqlite3_bind_text64(statement_, parameter, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SQLiteStatement::bind(int parameter, std::span<const std::uint8_t> blob) {
    // A zero-length blob stays a blob (not NULL), which the NOT NULL column accepts.
    static constexpr std::uint8_t empty = 0;
    sqlite3_bind_blob64(statement_, parameter, blob.empty() ? &empty : blob.data(), blob.size(),
                        SQLITE_TRANSIENT);
}

void SQLiteStatement::bind(int parameter, std::int64_t value) {
    sqlite3_bind_int64(statement_, parameter, value);
}

void SQLiteStatement::bind(int parameter, double value) {
    sqlite3_bind_double(statement_, parameter, value);
}

void SQLiteStatement::reset() {
    // Clearing the bindings after the reset makes every parameter NULL again, so a value from the
    // previous run never carries into the next one.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int SQLiteStatement::step() {
    return sqlite3_step(statement_);
}

void SQLiteStatement::run() {
    if (step() != SQLITE_DONE) {
        throwExecutionFailed();
    }
}

void SQLiteStatement::requireRow() {
    if (step() != SQLITE_ROW) {
        throwExecutionFailed();
    }
}

std::int64_t SQLiteStatement::integerColumn(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SQLiteStatement::doubleColumn(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::string_view SQLiteStatement::blobColumn(int column) const {
    // The blob pointer is fetched before the byte count, the order SQLite needs to keep the
    // pointer valid.
    const void* bytes = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    // A NULL column and a zero-length blob both come back as an empty view.
    if (bytes == nullptr || size <= 0) {
        return {};
    }
    return {static_cast<const char*>(bytes), static_cast<std::size_t>(size)};
}

void SQLiteStatement::throwExecutionFailed() const {
    // The connection's last message and code describe the step that just failed.
    throw TelemetryStoreError::executionFailed(sqlite3_errmsg(database_),
                                               isDamagedFileResult(sqlite3_errcode(database_)));
}

} // namespace orvella
