// Reads a history row (host sample and cooling sample) straight from a stored snapshot's JSON.
//
// The dashboard's full history reads 600 payloads of about 19 kB each, and only the host sample and the
// control state of each are wanted. This reader checks the whole text against the same JSON grammar as
// the general reader (so malformed text fails as it would there). It reads the host sample straight into
// its record, with the record decoders' rules for required and ignored keys and their scalar decoders for
// every value; it decodes the other members except the seven lists as a whole-snapshot read does; of
// the lists, whose elements a history row never uses, it checks only presence and kind. For every stored
// snapshot it returns what a whole-snapshot read gives.
#pragma once

#include <DomainModels/HistoricalTelemetrySample.hpp>
#include <string_view>

namespace orvella::history_row_reader {

// Throws TelemetryStoreError::decodeFailed when the payload is not a snapshot.
HistoricalTelemetrySample read(std::string_view payload);

} // namespace orvella::history_row_reader
