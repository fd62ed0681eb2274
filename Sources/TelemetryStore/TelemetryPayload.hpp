// Stored rows' payloads: the JSON of a dashboard snapshot, read back whole or as a history row.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <DomainModels/HistoricalTelemetrySample.hpp>
#include <string>
#include <string_view>

namespace orvella::telemetry_payload {

// The JSON of the snapshot; throws EncodingError for a value JSON cannot hold.
std::string encode(const DashboardSnapshot& snapshot);

// Throw TelemetryStoreError::decodeFailed for a payload that is not a snapshot.
DashboardSnapshot decodeSnapshot(std::string_view payload);
HistoricalTelemetrySample decodeHistoryRow(std::string_view payload);

} // namespace orvella::telemetry_payload
