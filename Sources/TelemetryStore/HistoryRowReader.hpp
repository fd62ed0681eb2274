// Reads a history row (host sample and cooling sample) straight from a stored snapshot's JSON.
//
// The dashboard's full history reads 600 payloads of about 19 kB each, and only the host sample and the
// control state of each are wanted. This reader checks the whole text against the same JSON grammar as
// the general reader (so malformed text fails as it would there), but builds values only for the
// snapshot's fields other than its seven lists, whose presence and kind it checks without building their
// elements. The snapshot decoder then runs on that, so required fields, types and the host sample's and
// control state's own rules are those of a whole-snapshot read.
#pragma once

#include <DomainModels/HistoricalTelemetrySample.hpp>
#include <string_view>

namespace orvella::history_row_reader {

// Throws TelemetryStoreError::decodeFailed when the payload is not a snapshot.
HistoricalTelemetrySample read(std::string_view payload);

} // namespace orvella::history_row_reader
