// Selection and reading of the evenly spaced history rows.
#include <TelemetryStore/SQLiteStatement.hpp>
#include <TelemetryStore/TelemetryPayload.hpp>
#include <TelemetryStore/TelemetrySamplingQuery.hpp>
#include <cmath>
#include <sqlite3.h>
#include <string>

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
    std::string sql = "WITH ordered AS (\n"
                      "    SELECT payload,\n"
                      "           ROW_NUMBER() OVER (\n"
                      "               ORDER BY wall_time ASC,\n"
                      "                        boot_session ASC,\n"
                      "                        timestamp_ns ASC\n"
                      "           ) - 1 AS sample_index\n"
                      "    FROM dashboard_snapshots\n"
                      ")\n"
                      "SELECT payload FROM ordered\n"
                      "WHERE sample_index IN (";
    for (std::size_t i = 0; i < indices.size(); ++i) {
        sql += i == 0 ? "?" : ",?";
    }
    sql += ")\nORDER BY sample_index ASC;";

    SQLiteStatement statement(database, sql.c_str());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        statement.bind(static_cast<int>(i + 1), indices[i]);
    }
    std::vector<HistoricalTelemetrySample> rows;
    rows.reserve(indices.size());
    for (;;) {
        const int result = statement.step();
        if (result == SQLITE_DONE) {
            return rows;
        }
        if (result != SQLITE_ROW) {
            statement.throwExecutionFailed();
        }
        const auto payload = statement.blobColumn(0);
        if (!payload.empty()) {
            rows.push_back(telemetry_payload::decodeHistoryRow(payload));
        }
    }
}

} // namespace orvella::TelemetrySamplingQuery
