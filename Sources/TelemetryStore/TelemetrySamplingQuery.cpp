// Selection and reading of the evenly spaced history rows.
#include <TelemetryStore/SQLiteStatement.hpp>
#include <TelemetryStore/TelemetryPayload.hpp>
#include <TelemetryStore/TelemetrySamplingQuery.hpp>
#include <cmath>
#include <sqlite3.h>

namespace orvella::TelemetrySamplingQuery {

std::vector<std::int64_t> sampledIndices(std::int64_t limit, std::int64_t total) {
    std::vector<std::int64_t> indices;
    indices.reserve(static_cast<std::size_t>(limit));
    const double last = static_cast<double>(total - 1);
    const double steps = static_cast<double>(limit - 1);
    for (std::int64_t k = 0; k < limit; ++k) {
        // Multiply first, then divide: the order fixes which positions a tie rounds to.
        indices.push_back(static_cast<std::int64_t>(std::round(last * static_cast<double>(k) / steps)));
    }
    return indices;
}

std::vector<HistoricalTelemetrySample> run(sqlite3* database, std::int64_t limit, std::int64_t total) {
    const auto indices = sampledIndices(limit, total);

    // The positions are counted along the storage-order index, which holds the row identifiers, so no
    // payload is touched until the chosen rows are read. (Numbering the rows with a window function
    // costs about 1 µs a row in SQLite, 26 ms for a day of history, for the same positions.)
    std::vector<std::int64_t> rowIDs;
    rowIDs.reserve(indices.size());
    {
        SQLiteStatement walk(database, "SELECT rowid FROM dashboard_snapshots\n"
                                       "ORDER BY wall_time ASC, boot_session ASC, timestamp_ns ASC;");
        std::int64_t position = 0;
        for (std::size_t next = 0; next < indices.size(); ++position) {
            const int result = walk.step();
            if (result == SQLITE_DONE) {
                break;
            }
            if (result != SQLITE_ROW) {
                walk.throwExecutionFailed();
            }
            if (position == indices[next]) {
                rowIDs.push_back(walk.integerColumn(0));
                ++next;
            }
        }
    }

    SQLiteStatement read(database, "SELECT payload FROM dashboard_snapshots WHERE rowid = ?;");
    std::vector<HistoricalTelemetrySample> rows;
    rows.reserve(rowIDs.size());
    for (const std::int64_t rowID : rowIDs) {
        read.reset();
        read.bind(1, rowID);
        const int result = read.step();
        if (result == SQLITE_DONE) {
            continue;
        }
        if (result != SQLITE_ROW) {
            read.throwExecutionFailed();
        }
        if (const auto payload = read.blobColumn(0); !payload.empty()) {
            rows.push_back(telemetry_payload::decodeHistoryRow(payload));
        }
    }
    return rows;
}

} // namespace orvella::TelemetrySamplingQuery
