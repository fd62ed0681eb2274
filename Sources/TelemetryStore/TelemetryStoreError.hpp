// Failures of the telemetry store, each with the text shown for it.
#pragma once

#include <stdexcept>
#include <string>

namespace orvella {

class TelemetryStoreError : public std::runtime_error {
public:
    enum class Kind { openFailed, statementFailed, executionFailed, unsupportedSchema, decodeFailed };

    // `damagedFile`: the database reported the file itself as malformed or as no database at all.
    static TelemetryStoreError openFailed(std::string message, bool damagedFile = false);
    static TelemetryStoreError statementFailed(std::string message, bool damagedFile = false);
    static TelemetryStoreError executionFailed(std::string message, bool damagedFile = false);
    static TelemetryStoreError unsupportedSchema(int version);
    static TelemetryStoreError decodeFailed();

    Kind kind() const { return kind_; }
    // The database's own message (openFailed, statementFailed, executionFailed), or for an open that
    // could not lock the store's folder, the lock's (naming the folder); else empty.
    const std::string& message() const { return message_; }
    // The schema version found (unsupportedSchema), else 0.
    int version() const { return version_; }
    // Whether the database found the file damaged (malformed, or not a database): no later attempt on
    // the same file can do better. Implied by the message, so not compared.
    bool damagedFile() const { return damagedFile_; }
    // "Database open failed: ...", "Database schema 3 is newer than this application", ...
    std::string description() const { return what(); }

    friend bool operator==(const TelemetryStoreError& a, const TelemetryStoreError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_ && a.version_ == b.version_;
    }

private:
    TelemetryStoreError(Kind kind, std::string message, int version, bool damagedFile);

    Kind kind_;
    std::string message_;
    int version_;
    bool damagedFile_;
};

} // namespace orvella
