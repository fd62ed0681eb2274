// Coding of stored snapshots.
#include <Platform/Coding/JSONCoder.hpp>
#include <TelemetryStore/HistoryRowReader.hpp>
#include <TelemetryStore/TelemetryPayload.hpp>
#include <TelemetryStore/TelemetryStoreError.hpp>
#include <new>

namespace orvella::telemetry_payload {

std::string encode(const DashboardSnapshot& snapshot) {
    return encodeJSON(snapshot);
}

DashboardSnapshot decodeSnapshot(std::string_view payload) {
    try {
        return decodeJSON<DashboardSnapshot>(payload);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Malformed JSON, a missing field, or a record's own validation failing.
        throw TelemetryStoreError::decodeFailed();
    }
}

HistoricalTelemetrySample decodeHistoryRow(std::string_view payload) {
    return history_row_reader::read(payload);
}

} // namespace orvella::telemetry_payload
