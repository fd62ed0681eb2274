// The telemetry store over a full day of history (43,200 passes, one every 2 s) of realistic snapshots,
// beside bare SQLite doing the same storage work on the same bytes.
#include "StoredSnapshots.hpp"

#include <Platform/Coding/JSONCoder.hpp>
#include <Support/TemporaryFolder.hpp>
#include <TelemetryStore/HistoryRowReader.hpp>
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
        sqlite3_prepare_v2(database_, "INSERT OR REPLACE INTO t VALUES (?, ?, ?, ?, ?);", -1, &insert_,
                           nullptr);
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
        // Each repetition appends the day again, over the same rows.
        d.payloadBytes = 0;
        d.appendMicroseconds.clear();
        bareMicroseconds.clear();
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
            bareMicroseconds.push_back(
                std::chrono::duration<double, std::micro>(bareEnd - bareStart).count());
        }
    }
    const auto databaseBytes = fileSize(storePath()) + fileSize(storePath().string() + "-wal");
    state.counters["payload_bytes_per_row"] = static_cast<double>(d.payloadBytes) / dayOfPasses;
    state.counters["file_bytes"] = static_cast<double>(databaseBytes);
    state.counters["file_over_payload"] =
        static_cast<double>(databaseBytes) / static_cast<double>(d.payloadBytes);
    state.counters["append_p50_us"] = percentile(d.appendMicroseconds, 0.5);
    state.counters["append_p99_us"] = percentile(d.appendMicroseconds, 0.99);
    state.counters["bare_p50_us"] = percentile(bareMicroseconds, 0.5);
    state.counters["bare_p99_us"] = percentile(bareMicroseconds, 0.99);
}
BENCHMARK(fillDay)->Iterations(1)->Unit(benchmark::kSecond);

// Bare SQLite, same day and same rows: the storage-order walk and the 600 payload reads of the evenly
// spaced history, without decoding.
void bareSampledPayloads600(benchmark::State& state) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(storePath().c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_exec(database, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* walk = nullptr;
        sqlite3_prepare_v2(
            database, "SELECT rowid FROM dashboard_snapshots ORDER BY wall_time, boot_session, timestamp_ns;",
            -1, &walk, nullptr);
        std::vector<std::int64_t> rowIDs;
        for (std::uint64_t position = 0; sqlite3_step(walk) == SQLITE_ROW; ++position) {
            if (position % 72 == 0) {
                rowIDs.push_back(sqlite3_column_int64(walk, 0));
            }
        }
        sqlite3_finalize(walk);
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(database, "SELECT payload FROM dashboard_snapshots WHERE rowid = ?;", -1, &read,
                           nullptr);
        std::size_t bytes = 0;
        for (const auto rowID : rowIDs) {
            sqlite3_reset(read);
            sqlite3_bind_int64(read, 1, rowID);
            if (sqlite3_step(read) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_blob(read, 0));
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(read, 0));
            }
        }
        sqlite3_finalize(read);
        sqlite3_exec(database, "ROLLBACK;", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(database);
}
BENCHMARK(bareSampledPayloads600)->Unit(benchmark::kMillisecond);

// The history-row reader alone over 600 stored payloads.
void readHistoryRows600(benchmark::State& state) {
    const auto& payloads = day().samplePayloads;
    for (auto _ : state) {
        for (int k = 0; k < 600; ++k) {
            auto row = history_row_reader::read(payloads[static_cast<std::size_t>(k) % payloads.size()]);
            benchmark::DoNotOptimize(row);
        }
    }
}
BENCHMARK(readHistoryRows600)->Unit(benchmark::kMillisecond);

// Bare SQLite, same day: the 30 newest payloads, undecoded.
void bareNewestPayloads30(benchmark::State& state) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(storePath().c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(
            database,
            "SELECT payload FROM dashboard_snapshots ORDER BY wall_time DESC, boot_session DESC, "
            "timestamp_ns DESC LIMIT 30;",
            -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_blob(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
}
BENCHMARK(bareNewestPayloads30)->Unit(benchmark::kMillisecond);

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

// A file written by an earlier version keeps its storage-order index on wall_time alone: the day's index
// is put back to that form, read through the open store, then a store opened on the file replaces it.
void executeOnDay(const char* sql) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(storePath().c_str(), &database, SQLITE_OPEN_READWRITE, nullptr);
    char* message = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message != nullptr ? message : "?";
        sqlite3_free(message);
        sqlite3_close(database);
        throw std::runtime_error(text);
    }
    sqlite3_close(database);
}

void putBackSingleColumnIndex() {
    executeOnDay("DROP INDEX dashboard_snapshots_wall_time;"
                 "CREATE INDEX dashboard_snapshots_wall_time ON dashboard_snapshots(wall_time);");
}

void sampledTelemetry600SingleColumnIndex(benchmark::State& state) {
    putBackSingleColumnIndex();
    for (auto _ : state) {
        auto rows = day().store->sampledTelemetry(600);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(sampledTelemetry600SingleColumnIndex)->Unit(benchmark::kMillisecond);

// Opening a store on that file, which replaces the index in the transaction that checks the schema.
void openFileWithSingleColumnIndex(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        putBackSingleColumnIndex();
        state.ResumeTiming();
        const TelemetryStore reopened(storePath(), 86400, "benchmark-boot");
        benchmark::DoNotOptimize(&reopened);
    }
}
BENCHMARK(openFileWithSingleColumnIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

void sampledTelemetry600AfterReopening(benchmark::State& state) {
    for (auto _ : state) {
        auto rows = day().store->sampledTelemetry(600);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(sampledTelemetry600AfterReopening)->Unit(benchmark::kMillisecond);

// The whole-snapshot decoder over 600 payloads: what the history rows would cost without the
// history-row reader.
void decode600WholeSnapshots(benchmark::State& state) {
    const auto& payloads = day().samplePayloads;
    for (auto _ : state) {
        for (int k = 0; k < 600; ++k) {
            auto snapshot =
                decodeJSON<DashboardSnapshot>(payloads[static_cast<std::size_t>(k) % payloads.size()]);
            benchmark::DoNotOptimize(snapshot);
        }
    }
}
BENCHMARK(decode600WholeSnapshots)->Unit(benchmark::kMillisecond);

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

// Bare SQLite: the same deletion of the oldest remaining hour in the bare copy of the day.
void bareDeleteOneHour(benchmark::State& state) {
    static int hoursDeleted = 0;
    sqlite3* database = nullptr;
    sqlite3_open_v2((day().folder.path() / "bare-day.sqlite3").c_str(), &database, SQLITE_OPEN_READWRITE,
                    nullptr);
    sqlite3_exec(database, "PRAGMA secure_delete=ON;", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, "DELETE FROM t WHERE wall_time < ?;", -1, &statement, nullptr);
    for (auto _ : state) {
        ++hoursDeleted;
        sqlite3_reset(statement);
        sqlite3_bind_double(statement, 1, 1.8e9 + 3600.0 * hoursDeleted);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
}
BENCHMARK(bareDeleteOneHour)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
