// The evenly spaced history: which rows of a table of `total` rows to read, and reading them.
#pragma once

#include <DomainModels/HistoricalTelemetrySample.hpp>
#include <cstdint>
#include <vector>

struct sqlite3;

namespace orvella::TelemetrySamplingQuery {

// For 2 <= limit < total: the zero-based positions round((total - 1) * k / (limit - 1)), k = 0...limit-1,
// in double precision, halves away from zero. The first is 0, the last total - 1, and all are distinct.
std::vector<std::int64_t> sampledIndices(std::int64_t limit, std::int64_t total);

// The rows at those positions in storage order (wall time, boot session, timestamp), oldest first. The
// caller holds a read transaction, so that `total` is the count of the rows read. Throws TelemetryStoreError:
// statementFailed, executionFailed for a read that fails part-way (the list would be incomplete),
// decodeFailed for a row that is not a snapshot.
std::vector<HistoricalTelemetrySample> run(sqlite3* database, std::int64_t limit, std::int64_t total);

} // namespace orvella::TelemetrySamplingQuery
