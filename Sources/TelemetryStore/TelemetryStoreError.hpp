// Failures of the telemetry store, each with the text shown for it.
#pragma once

#include <stdexcept>
#include <string>

namespace orvella {

class TelemetryStoreError : public std::runtime_error {
public:
    enum class Kind { openFailed, statementFailed, executionFailed, unsupportedSchema, decodeFailed };

    static TelemetryStoreError openFailed(std::string message);
    static TelemetryStoreError statementFailed(std::string message);
    static TelemetryStoreError executionFailed(std::string message);
    static TelemetryStoreError unsupportedSchema(int version);
    static TelemetryStoreError decodeFailed();

    Kind kind() const { return kind_; }
    // The database's own message (openFailed, statementFailed, executionFailed), else empty.
    const std::string& message() const { return message_; }
    // The schema version found (unsupportedSchema), else 0.
    int version() const { return version_; }
    // "Database open failed: ...", "Database schema 3 is newer than this application", ...
    std::string description() const { return what(); }

    friend bool operator==(const TelemetryStoreError& a, const TelemetryStoreError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_ && a.version_ == b.version_;
    }

private:
    TelemetryStoreError(Kind kind, std::string message, int version);

    Kind kind_;
    std::string message_;
    int version_;
};

} // namespace orvella
