// The telemetry store over a full day of history (43,200 passes, one every 2 s) of realistic snapshots,
// beside bare SQLite doing the same storage work on the same bytes.
#include "StoredSnapshots.hpp"

#include <Platform/Coding/JSONCoder.hpp>
#include <Support/TemporaryFolder.hpp>
#include <TelemetryStore/TelemetryStore.hpp>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>
#include <stdexcept>

namespace orvella {
namespace {

constexpr std::uint64_t dayOfPasses = 43'200;

// Whole-run state: the day is written once, by the first benchmark, and read by the others.
struct Day {
    test::TemporaryFolder folder;
    std::unique_ptr<TelemetryStore> store;
    std::vector<double> appendMicroseconds;
    std::uint64_t payloadBytes = 0;
    std::vector<std::string> samplePayloads; // a few encoded rows for the bare baselines
};

Day& day() {
    static Day instance;
    return instance;
}

std::filesystem::path storePath() {
    return day().folder.path() / "telemetry.sqlite3";
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

std::uint64_t fileSize(const std::filesystem::path& path) {
    std::error_code ignored;
    const auto size = std::filesystem::file_size(path, ignored);
    return ignored ? 0 : size;
}

// The same rows without the store: the encoded payload and its keys inserted by plain SQLite calls, in
// a table of the same shape with the same settings.
class BareTable {
public:
    explicit BareTable(const std::filesystem::path& path) {
        sqlite3_open_v2(path.c_str(), &database_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(database_,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA secure_delete=ON;"
                     "CREATE TABLE t (boot_session TEXT NOT NULL, revision INTEGER NOT NULL, timestamp_ns "
                     "INTEGER NOT NULL, wall_time REAL NOT NULL, payload BLOB NOT NULL, PRIMARY KEY "
                     "(boot_session, timestamp_ns));"
                     "CREATE INDEX t_order ON t(wall_time, boot_session, timestamp_ns);",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(database_, "INSERT OR REPLACE INTO t VALUES (?, ?, ?, ?, ?);", -1, &insert_, nullptr);
    }
    ~BareTable() {
        sqlite3_finalize(insert_);
        sqlite3_close(database_);
    }
    void insert(std::uint64_t pass, const std::string& payload) {
        sqlite3_reset(insert_);
        sqlite3_bind_text(insert_, 1, "bare", -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert_, 2, static_cast<std::int64_t>(pass));
        sqlite3_bind_int64(insert_, 3, static_cast<std::int64_t>(pass) * 2'000'000'000);
        sqlite3_bind_double(insert_, 4, 1.8e9 + 2.0 * static_cast<double>(pass));
        sqlite3_bind_blob(insert_, 5, payload.data(), static_cast<int>(payload.size()), SQLITE_STATIC);
        if (sqlite3_step(insert_) != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(database_));
        }
    }

private:
    sqlite3* database_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

// Appends the day and reports the row and file sizes and the latency of single appends.
void fillDay(benchmark::State& state) {
    auto& d = day();
    BareTable bare(d.folder.path() / "bare-day.sqlite3");
    std::vector<double> bareMicroseconds;
    for (auto _ : state) {
        d.store = std::make_unique<TelemetryStore>(storePath(), 86400, "benchmark-boot");
        d.appendMicroseconds.reserve(dayOfPasses);
        for (std::uint64_t pass = 0; pass < dayOfPasses; ++pass) {
            const DashboardSnapshot snapshot = test::storedSnapshot(pass);
            if (pass % 4000 == 0) {
                d.samplePayloads.push_back(encodeJSON(snapshot));
            }
            const std::string payload = encodeJSON(snapshot);
            d.payloadBytes += payload.size();
            const auto start = std::chrono::steady_clock::now();
            d.store->append(snapshot);
            const auto end = std::chrono::steady_clock::now();
            d.appendMicroseconds.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            const auto bareStart = std::chrono::steady_clock::now();
            bare.insert(pass, payload);
            const auto bareEnd = std::chrono::steady_clock::now();
            bareMicroseconds.push_back(std::chrono::duration<double, std::micro>(bareEnd - bareStart).count());
        }
    }
    const auto databaseBytes = fileSize(storePath()) + fileSize(storePath().string() + "-wal");
    state.counters["payload_bytes_per_row"] = static_cast<double>(d.payloadBytes) / dayOfPasses;
    state.counters["file_bytes"] = static_cast<double>(databaseBytes);
    state.counters["file_over_payload"] = static_cast<double>(databaseBytes) / static_cast<double>(d.payloadBytes);
    state.counters["append_p50_us"] = percentile(d.appendMicroseconds, 0.5);
    state.counters["append_p99_us"] = percentile(d.appendMicroseconds, 0.99);
    state.counters["append_p999_us"] = percentile(d.appendMicroseconds, 0.999);
    state.counters["append_p90_us"] = percentile(d.appendMicroseconds, 0.9);
    state.counters["bare_p50_us"] = percentile(bareMicroseconds, 0.5);
    state.counters["bare_p99_us"] = percentile(bareMicroseconds, 0.99);
    state.counters["over_1ms"] = static_cast<double>(std::count_if(d.appendMicroseconds.begin(), d.appendMicroseconds.end(), [](double v){return v > 1000;}));
}
BENCHMARK(fillDay)->Iterations(1)->Unit(benchmark::kSecond);

void recent30(benchmark::State& state) {
    for (auto _ : state) {
        auto rows = day().store->recent(30);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(recent30)->Unit(benchmark::kMillisecond);

void sampledTelemetry600(benchmark::State& state) {
    for (auto _ : state) {
        auto rows = day().store->sampledTelemetry(600);
        if (rows.size() != 600) {
            state.SkipWithError("not 600 rows");
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(sampledTelemetry600)->Unit(benchmark::kMillisecond);

// Bare SQLite, same day: the 600 evenly spaced payloads read by row number, undecoded.
void bareRead600Payloads(benchmark::State& state) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(storePath().c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    std::string sql = "SELECT payload FROM dashboard_snapshots WHERE rowid IN (";
    for (int k = 0; k < 600; ++k) {
        sql += (k == 0 ? "" : ",") + std::to_string(1 + k * 72);
    }
    sql += ");";
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr);
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_blob(statement, 0));
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(database);
}
BENCHMARK(bareRead600Payloads)->Unit(benchmark::kMillisecond);

// The whole-snapshot decoder over 600 payloads: what the history rows would cost without the
// host-and-cooling reader.
void decode600WholeSnapshots(benchmark::State& state) {
    const auto& payloads = day().samplePayloads;
    for (auto _ : state) {
        for (int k = 0; k < 600; ++k) {
            auto snapshot = decodeJSON<DashboardSnapshot>(payloads[static_cast<std::size_t>(k) % payloads.size()]);
            benchmark::DoNotOptimize(snapshot);
        }
    }
}
BENCHMARK(decode600WholeSnapshots)->Unit(benchmark::kMillisecond);

// Bare SQLite appends of the same payload bytes, one implicit transaction each, same settings.
void bareInsert(benchmark::State& state) {
    const auto path = day().folder.path() / "bare.sqlite3";
    sqlite3* database = nullptr;
    sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(database,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA secure_delete=ON;"
                 "CREATE TABLE t (k INTEGER PRIMARY KEY, payload BLOB NOT NULL);",
                 nullptr, nullptr, nullptr);
    const auto& payload = day().samplePayloads.front();
    std::int64_t key = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, "INSERT INTO t (k, payload) VALUES (?, ?);", -1, &statement, nullptr);
        sqlite3_bind_int64(statement, 1, ++key);
        sqlite3_bind_blob(statement, 2, payload.data(), static_cast<int>(payload.size()), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
}
BENCHMARK(bareInsert)->Unit(benchmark::kMicrosecond);

// Deletes the oldest remaining hour (1,800 rows) per iteration.
void pruneOneHour(benchmark::State& state) {
    static int hoursPruned = 0;
    const double firstWallTime = test::storedSnapshot(0).host().wallTime.timeIntervalSince1970();
    for (auto _ : state) {
        ++hoursPruned;
        day().store->prune(Date::fromTimeIntervalSince1970(firstWallTime + 86400 + 3600.0 * hoursPruned));
    }
}
BENCHMARK(pruneOneHour)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
namespace orvella {
namespace {
void experimentReadJSON(benchmark::State& state) {
    const auto payload = encodeJSON(test::storedSnapshot(5));
    for (auto _ : state) {
        auto tree = readJSON(payload);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(experimentReadJSON);
void experimentDecodeTree(benchmark::State& state) {
    const auto payload = encodeJSON(test::storedSnapshot(5));
    auto tree = readJSON(payload);
    for (auto _ : state) {
        auto s = Decoder(tree, CodingFormat::json).decode<DashboardSnapshot>();
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(experimentDecodeTree);
void experimentHostOnly(benchmark::State& state) {
    const auto payload = encodeJSON(test::storedSnapshot(5).host());
    for (auto _ : state) {
        auto s = decodeJSON<HostSample>(payload);
        benchmark::DoNotOptimize(s);
    }
    state.counters["bytes"] = static_cast<double>(payload.size());
}
BENCHMARK(experimentHostOnly);
}
}
#include <TelemetryStore/HistoryRowReader.hpp>
namespace orvella {
namespace {
void experimentRowReader(benchmark::State& state) {
    const auto payload = encodeJSON(test::storedSnapshot(5));
    for (auto _ : state) {
        try { auto s = history_row_reader::read(payload);
        benchmark::DoNotOptimize(s); } catch (...) {}
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(experimentRowReader);
void experimentDecodeHostTree(benchmark::State& state) {
    const auto payload = encodeJSON(test::storedSnapshot(5).host());
    auto tree = readJSON(payload);
    for (auto _ : state) {
        auto s = Decoder(tree, CodingFormat::json).decode<HostSample>();
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(experimentDecodeHostTree);
}
}
namespace orvella {
namespace {
void experimentWindowRowids(benchmark::State& state) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(storePath().c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    std::string sql = std::string(state.range(0) == 0 ?
        "WITH ordered AS (SELECT rowid AS row_id, ROW_NUMBER() OVER (ORDER BY wall_time ASC, boot_session ASC, timestamp_ns ASC) - 1 AS sample_index FROM dashboard_snapshots) SELECT row_id FROM ordered WHERE sample_index IN (" :
        "SELECT row_id FROM (SELECT rowid AS row_id, ROW_NUMBER() OVER (ORDER BY wall_time ASC, boot_session ASC, timestamp_ns ASC) - 1 AS sample_index FROM dashboard_snapshots) WHERE sample_index IN (");
    for (int k = 0; k < 600; ++k) {
        sql += (k == 0 ? "" : ",") + std::to_string(k * 72);
    }
    sql += ") ORDER BY sample_index;";
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr);
        int n = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) { ++n; }
        sqlite3_finalize(statement);
        if (n != 600) state.SkipWithError("count");
    }
    sqlite3_close(database);
}
BENCHMARK(experimentWindowRowids)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
void experimentIndexWalk(benchmark::State& state) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(storePath().c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, "SELECT rowid FROM dashboard_snapshots ORDER BY wall_time, boot_session, timestamp_ns;", -1, &statement, nullptr);
        int n = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) { ++n; }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_close(database);
}
BENCHMARK(experimentIndexWalk)->Unit(benchmark::kMillisecond);
}
}
namespace orvella {
namespace {
void experimentWindowAll(benchmark::State& state) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(storePath().c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    const char* sql = state.range(0) == 0 ? "SELECT rowid, ROW_NUMBER() OVER (ORDER BY wall_time ASC, boot_session ASC, timestamp_ns ASC) - 1 FROM dashboard_snapshots;"
        : "SELECT rowid, ROW_NUMBER() OVER (ORDER BY wall_time ASC, boot_session ASC, timestamp_ns ASC ROWS UNBOUNDED PRECEDING) - 1 FROM dashboard_snapshots;";
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, sql, -1, &statement, nullptr);
        int n = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) { ++n; }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_close(database);
}
BENCHMARK(experimentWindowAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}
}
namespace orvella {
namespace {
void experimentWalkAndRead(benchmark::State& state) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(storePath().c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_exec(database, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* walk = nullptr;
        sqlite3_prepare_v2(database, "SELECT rowid FROM dashboard_snapshots ORDER BY wall_time, boot_session, timestamp_ns;", -1, &walk, nullptr);
        std::vector<std::int64_t> ids;
        int n = 0;
        while (sqlite3_step(walk) == SQLITE_ROW) { if (n % 72 == 0) ids.push_back(sqlite3_column_int64(walk, 0)); ++n; }
        sqlite3_finalize(walk);
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(database, "SELECT payload FROM dashboard_snapshots WHERE rowid = ?;", -1, &read, nullptr);
        std::size_t bytes = 0;
        for (auto id : ids) {
            sqlite3_reset(read);
            sqlite3_bind_int64(read, 1, id);
            if (sqlite3_step(read) == SQLITE_ROW) bytes += static_cast<std::size_t>(sqlite3_column_bytes(read, 0));
        }
        sqlite3_finalize(read);
        sqlite3_exec(database, "ROLLBACK;", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(database);
}
BENCHMARK(experimentWalkAndRead)->Unit(benchmark::kMillisecond);
}
}
