// Texts of the telemetry store's failures.
#include <TelemetryStore/TelemetryStoreError.hpp>
#include <utility>

namespace orvella {
namespace {

std::string failureText(TelemetryStoreError::Kind kind, const std::string& message, int version) {
    switch (kind) {
    case TelemetryStoreError::Kind::openFailed:
        return "Database open failed: " + message;
    case TelemetryStoreError::Kind::statementFailed:
        return "Statement failed: " + message;
    case TelemetryStoreError::Kind::executionFailed:
        return "Execution failed: " + message;
    case TelemetryStoreError::Kind::unsupportedSchema:
        return "Database schema " + std::to_string(version) + " is newer than this application";
    case TelemetryStoreError::Kind::decodeFailed:
        return "Stored telemetry could not be decoded";
    }
    // Reached only for a Kind value outside the listed enumerators; such an error then carries an
    // empty what() text.
    return {};
}

} // namespace

// The std::runtime_error base is initialised before the members, so failureText reads `message`
// before it is moved into message_; reversing that order would build the text from an emptied
// string.
TelemetryStoreError::TelemetryStoreError(Kind kind, std::string message, int version, bool damagedFile)
    : std::runtime_error(failureText(kind, message, version)), kind_(kind), message_(std::move(message)),
      version_(version), damagedFile_(damagedFile) {}

// These three kinds keep version at 0, as version() promises for every kind but unsupportedSchema.
TelemetryStoreError TelemetryStoreError::openFailed(std::string message, bool damagedFile) {
    return {Kind::openFailed, std::move(message), 0, damagedFile};
}
TelemetryStoreError TelemetryStoreError::statementFailed(std::string message, bool damagedFile) {
    return {Kind::statementFailed, std::move(message), 0, damagedFile};
}
TelemetryStoreError TelemetryStoreError::executionFailed(std::string message, bool damagedFile) {
    return {Kind::executionFailed, std::move(message), 0, damagedFile};
}
// No message and never damagedFile, so two such errors compare equal exactly when their versions
// match.
TelemetryStoreError TelemetryStoreError::unsupportedSchema(int version) {
    return {Kind::unsupportedSchema, {}, version, false};
}
TelemetryStoreError TelemetryStoreError::decodeFailed() {
    return {Kind::decodeFailed, {}, 0, false};
}

} // namespace orvella
