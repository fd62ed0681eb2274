// The telemetry store on real database files in a temporary folder.
#include "DamagedPages.hpp"
#include "RawDatabase.hpp"
#include "StoredSnapshots.hpp"

#include <Platform/Coding/EncodingError.hpp>
#include <Platform/Coding/JSONCoder.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <TelemetryStore/TelemetrySamplingQuery.hpp>
#include <TelemetryStore/TelemetryStore.hpp>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <poll.h>
#include <sqlite3.h>
#include <string_view>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvella {
namespace {

using test::RawDatabase;
using test::storedSnapshot;
using test::storedSnapshotAt;

class TelemetryStoreTest : public ::testing::Test {
protected:
    std::filesystem::path databasePath() const { return folder.path() / "telemetry.sqlite3"; }
    std::unique_ptr<TelemetryStore> open(std::optional<std::string> boot = std::string("boot-a")) {
        return std::make_unique<TelemetryStore>(databasePath(), 86400, std::move(boot));
    }

    // Sixty rows two seconds apart from start, the page of the oldest then damaged.
    void storeRowsWithADamagedOldestPage(double start) {
        {
            const auto store = open();
            for (std::uint64_t pass = 0; pass < 60; ++pass) {
                store->append(storedSnapshotAt(pass, start + 2.0 * static_cast<double>(pass)));
            }
        }
        test::damageLeaf(databasePath(), test::LeafPage::oldest);
    }

    test::TemporaryFolder folder;
};

template <class Operation> void expectStoreError(Operation&& operation, TelemetryStoreError::Kind kind) {
    try {
        operation();
        ADD_FAILURE() << "no error";
    } catch (const TelemetryStoreError& error) {
        EXPECT_EQ(error.kind(), kind) << error.description();
    }
}

// The schema of files written by earlier versions, whose storage-order index holds wall_time alone.
constexpr const char* olderStorageOrderSchema =
    "CREATE TABLE dashboard_snapshots (boot_session TEXT NOT NULL, revision INTEGER NOT NULL, "
    "timestamp_ns INTEGER NOT NULL, wall_time REAL NOT NULL, payload BLOB NOT NULL, "
    "PRIMARY KEY (boot_session, timestamp_ns));"
    "CREATE INDEX dashboard_snapshots_wall_time ON dashboard_snapshots(wall_time);"
    "PRAGMA user_version=2;";

// The names of the folder's entries, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder's lock, held as another agent of the user holds it (or tried for, with LOCK_NB).
struct HeldFolder {
    explicit HeldFolder(const std::filesystem::path& path, int operation = LOCK_EX)
        : descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          held(descriptor >= 0 && ::flock(descriptor, operation) == 0) {}
    ~HeldFolder() { ::close(descriptor); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    int descriptor;
    bool held;
};

std::vector<std::uint64_t> revisions(const std::vector<DashboardSnapshot>& snapshots) {
    std::vector<std::uint64_t> values;
    for (const auto& snapshot : snapshots) {
        values.push_back(snapshot.revision());
    }
    return values;
}

std::vector<std::uint64_t> passes(const std::vector<HistoricalTelemetrySample>& rows) {
    std::vector<std::uint64_t> values;
    for (const auto& row : rows) {
        values.push_back((row.host().timestamp.rawValue() - snapshot_samples::passInstant(0).rawValue()) /
                         2'000'000'000);
    }
    return values;
}

TEST(TelemetryStoreErrorText, EachCaseHasItsText) {
    EXPECT_EQ(TelemetryStoreError::openFailed("unable to open database file").description(),
              "Database open failed: unable to open database file");
    EXPECT_EQ(TelemetryStoreError::statementFailed("no such table: x").description(),
              "Statement failed: no such table: x");
    EXPECT_EQ(TelemetryStoreError::executionFailed("disk I/O error").description(),
              "Execution failed: disk I/O error");
    EXPECT_EQ(TelemetryStoreError::unsupportedSchema(3).description(),
              "Database schema 3 is newer than this application");
    EXPECT_EQ(TelemetryStoreError::decodeFailed().description(), "Stored telemetry could not be decoded");
    EXPECT_EQ(TelemetryStoreError::executionFailed("a"), TelemetryStoreError::executionFailed("a"));
    EXPECT_FALSE(TelemetryStoreError::executionFailed("a") == TelemetryStoreError::statementFailed("a"));
}

TEST_F(TelemetryStoreTest, NewFileHasTheCurrentSchemaInWriteAheadMode) {
    const auto store = open();
    RawDatabase raw(databasePath());
    EXPECT_EQ(raw.integer("PRAGMA user_version;"), 2);
    EXPECT_EQ(raw.column("PRAGMA journal_mode;").at(0), "wal");
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM dashboard_snapshots;"), 0);
    EXPECT_EQ(
        raw.column("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='dashboard_snapshots' "
                   "AND sql IS NOT NULL;"),
        std::vector<std::string>{"dashboard_snapshots_wall_time"});
    EXPECT_EQ(raw.column("SELECT name FROM pragma_table_info('dashboard_snapshots') ORDER BY cid;"),
              (std::vector<std::string>{"boot_session", "revision", "timestamp_ns", "wall_time", "payload"}));
    EXPECT_EQ(store->retentionSeconds(), 86400);
    EXPECT_EQ(store->bootSessionID(), "boot-a");
}

TEST_F(TelemetryStoreTest, RetentionAndBootSessionAreNormalised) {
    struct Case {
        double retention;
        double expected;
    };
    for (const auto c : {Case{30, 60}, Case{60, 60}, Case{60.5, 60.5}, Case{-5, 60},
                         Case{std::numeric_limits<double>::infinity(), 86400},
                         Case{std::numeric_limits<double>::quiet_NaN(), 86400}}) {
        EXPECT_EQ(TelemetryStore(databasePath(), c.retention, "b").retentionSeconds(), c.expected)
            << c.retention;
    }
    struct Session {
        std::string given;
        std::string expected;
    };
    const std::string eAcute = "e\xCC\x81";
    for (const auto& c :
         {Session{"boot a/b", "bootab"}, Session{"///", "unknown"}, Session{"", "unknown"},
          Session{"1765000000.25_x-y", "1765000000.25_x-y"},
          Session{"\xC3\xA9t\xC3\xA9" + eAcute + "\xD9\xA3!", "\xC3\xA9t\xC3\xA9" + eAcute + "\xD9\xA3"},
          Session{std::string(200, 'k'), std::string(128, 'k')},
          Session{std::string(127, 'k') + eAcute + "z", std::string(127, 'k') + eAcute}}) {
        EXPECT_EQ(TelemetryStore(databasePath(), 86400, c.given).bootSessionID(), c.expected) << c.given;
    }
    // Without one, the current boot's identifier: the boot time, the same for every store of this boot.
    const TelemetryStore first(databasePath(), 86400, std::nullopt);
    const TelemetryStore second(databasePath(), 86400, std::nullopt);
    EXPECT_EQ(first.bootSessionID(), second.bootSessionID());
    EXPECT_NE(first.bootSessionID().find('.'), std::string::npos);
}

TEST_F(TelemetryStoreTest, AppendedRowsHoldTheSnapshotAndItsKeys) {
    const auto store = open();
    const auto snapshot = storedSnapshot(7);
    store->append(snapshot);
    RawDatabase raw(databasePath());
    EXPECT_EQ(
        raw.column("SELECT boot_session || '|' || revision || '|' || timestamp_ns FROM dashboard_snapshots;"),
        std::vector<std::string>{"boot-a|7|" + std::to_string(snapshot.generatedAt().rawValue())});
    EXPECT_DOUBLE_EQ(std::stod(raw.column("SELECT wall_time FROM dashboard_snapshots;").at(0)),
                     snapshot.host().wallTime.timeIntervalSince1970());
    EXPECT_EQ(raw.column("SELECT typeof(payload) FROM dashboard_snapshots;").at(0), "blob");
    EXPECT_EQ(raw.column("SELECT CAST(payload AS TEXT) FROM dashboard_snapshots;").at(0),
              encodeJSON(snapshot));
    EXPECT_EQ(store->recent(10), std::vector<DashboardSnapshot>{snapshot});
}

// What a row holds is pinned by its size and an FNV-1a digest: readers of older rows rely on it.
TEST_F(TelemetryStoreTest, AppendedPayloadIsTheKnownJSONText) {
    open()->append(storedSnapshot(7));
    const std::string payload =
        RawDatabase(databasePath()).column("SELECT CAST(payload AS TEXT) FROM dashboard_snapshots;").at(0);
    std::uint64_t digest = 0xCBF29CE484222325;
    for (const char byte : payload) {
        digest = (digest ^ static_cast<std::uint8_t>(byte)) * 0x100000001B3;
    }
    EXPECT_EQ(payload.size(), 18768u);
    EXPECT_EQ(digest, 132522682839464877u);
}

TEST_F(TelemetryStoreTest, SameBootAndInstantReplacesOtherBootsKeepTheirRows) {
    {
        const auto store = open();
        store->append(storedSnapshot(1));
        store->append(storedSnapshot(1, "replacement-process"));
    }
    open("boot-b")->append(storedSnapshot(1));
    RawDatabase raw(databasePath());
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM dashboard_snapshots;"), 2);
    const auto rows = open()->recent(10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(std::count(rows.begin(), rows.end(), storedSnapshot(1, "replacement-process")), 0);
    EXPECT_NE(std::count(rows.begin(), rows.end(), storedSnapshot(1)), 0);
}

TEST_F(TelemetryStoreTest, LargeCountersAreStoredAtTheLargestSignedValue) {
    const auto store = open();
    const auto base = storedSnapshot(3);
    store->append(DashboardSnapshot{DashboardSnapshot::Fields{
        .revision = std::numeric_limits<std::uint64_t>::max(),
        .capability = base.capability(),
        .host = base.host(),
        .generatedAt = MonotonicInstant{std::numeric_limits<std::uint64_t>::max() - 1}}});
    RawDatabase raw(databasePath());
    EXPECT_EQ(raw.column("SELECT revision || ' ' || timestamp_ns FROM dashboard_snapshots;").at(0),
              "9223372036854775807 9223372036854775807");
    EXPECT_EQ(store->recent(1).at(0).revision(), std::numeric_limits<std::uint64_t>::max());
}

TEST_F(TelemetryStoreTest, RecentReturnsTheNewestRowsOldestFirstWithinItsCaps) {
    const auto store = open();
    // Appended out of order: the wall time orders them.
    for (const std::uint64_t pass : {4, 1, 5, 2, 3}) {
        store->append(storedSnapshotAt(pass, 1'800'000'000.0 + static_cast<double>(pass)));
    }
    EXPECT_EQ(revisions(store->recent(3)), (std::vector<std::uint64_t>{3, 4, 5}));
    EXPECT_EQ(revisions(store->recent(100)), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(revisions(store->recent(0)), std::vector<std::uint64_t>{5});
    EXPECT_EQ(revisions(store->recent(-7)), std::vector<std::uint64_t>{5});
}

TEST_F(TelemetryStoreTest, RecentReadsAtMost2000Rows) {
    RawDatabase raw(databasePath());
    open();
    // Small valid payloads keep the table quick to fill.
    HostSample host = storedSnapshot(0).host();
    host.temperatures.clear();
    const std::string payload =
        encodeJSON(DashboardSnapshot{DashboardSnapshot::Fields{.revision = 1,
                                                               .capability = storedSnapshot(0).capability(),
                                                               .host = host,
                                                               .generatedAt = MonotonicInstant{1}}});
    raw.execute("BEGIN;");
    for (int row = 0; row < 2005; ++row) {
        raw.insertRow("dashboard_snapshots", "boot-a", row, row, row, payload);
    }
    raw.execute("COMMIT;");
    EXPECT_EQ(open()->recent(5000).size(), 2000u);
}

TEST_F(TelemetryStoreTest, EqualWallTimesAreOrderedByBootSessionThenTimestamp) {
    open("boot-b")->append(storedSnapshotAt(2, 1'800'000'000.0));
    open("boot-a")->append(storedSnapshotAt(3, 1'800'000'000.0));
    open("boot-a")->append(storedSnapshotAt(1, 1'800'000'000.0));
    EXPECT_EQ(revisions(open()->recent(10)), (std::vector<std::uint64_t>{1, 3, 2}));
    EXPECT_EQ(passes(open()->sampledTelemetry(2)), (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(TelemetryStoreTest, SampledTelemetryOfAFewRowsIsEveryRowOldestFirst) {
    const auto store = open();
    EXPECT_TRUE(store->sampledTelemetry(600).empty());
    for (std::uint64_t pass = 1; pass <= 5; ++pass) {
        store->append(storedSnapshot(pass));
    }
    const auto rows = store->sampledTelemetry(600);
    EXPECT_EQ(passes(rows), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
    const auto snapshot = storedSnapshot(3);
    EXPECT_EQ(rows.at(2), HistoricalTelemetrySample(snapshot));
    EXPECT_EQ(rows.at(2).cooling(), CoolingHistorySample(snapshot.host(), snapshot.controlState()));
    EXPECT_EQ(store->sampledHosts(600).at(2), snapshot.host());
}

TEST_F(TelemetryStoreTest, SampledTelemetryOfOneIsTheNewestRow) {
    const auto store = open();
    for (std::uint64_t pass = 1; pass <= 10; ++pass) {
        store->append(storedSnapshot(pass));
    }
    EXPECT_EQ(passes(store->sampledTelemetry(1)), std::vector<std::uint64_t>{10});
    EXPECT_EQ(passes(store->sampledTelemetry(0)), std::vector<std::uint64_t>{10});
    EXPECT_EQ(passes(store->sampledTelemetry(2)), (std::vector<std::uint64_t>{1, 10}));
    EXPECT_EQ(passes(store->sampledTelemetry(4)), (std::vector<std::uint64_t>{1, 4, 7, 10}));
}

TEST_F(TelemetryStoreTest, SampledTelemetryOf600Among1000RowsTakesTheEvenlySpacedPositions) {
    const auto store = open();
    for (std::uint64_t pass = 0; pass < 1000; ++pass) {
        store->append(storedSnapshot(pass));
    }
    const auto rows = passes(store->sampledTelemetry(5000));
    ASSERT_EQ(rows.size(), 600u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k], static_cast<std::uint64_t>(std::round(999.0 * static_cast<double>(k) / 599.0)));
    }
    EXPECT_EQ(rows.front(), 0u);
    EXPECT_EQ(rows.back(), 999u);
}

// The positions count rows in the order a window function numbers them: wall time, then boot session,
// then timestamp.
TEST_F(TelemetryStoreTest, SampledRowsAreThoseTheWindowNumberingPicks) {
    const std::vector<std::string> boots{"boot-c", "boot-a", "boot-b"};
    for (std::uint64_t pass = 0; pass < 60; ++pass) {
        // Three rows share each wall time, from different boots; every fifth pass lies in the past.
        const double wallTime = 1'800'000'000.0 + static_cast<double>(pass / 3) - (pass % 5 == 0 ? 30 : 0);
        open(boots[pass % 3])->append(storedSnapshotAt(pass, wallTime));
    }
    const auto store = open();
    RawDatabase raw(databasePath());
    for (const std::int64_t limit : {2, 7, 31, 59}) {
        std::string positions;
        for (const auto index : TelemetrySamplingQuery::sampledIndices(limit, 60)) {
            positions += (positions.empty() ? "" : ",") + std::to_string(index);
        }
        const auto numbered = raw.column(
            "WITH ordered AS (SELECT payload, ROW_NUMBER() OVER (ORDER BY wall_time ASC, boot_session ASC, "
            "timestamp_ns ASC) - 1 AS sample_index FROM dashboard_snapshots) "
            "SELECT json_extract(CAST(payload AS TEXT), '$.revision') FROM ordered WHERE sample_index IN (" +
            positions + ") ORDER BY sample_index ASC;");
        std::vector<std::string> sampled;
        for (const auto pass : passes(store->sampledTelemetry(limit))) {
            sampled.push_back(std::to_string(pass));
        }
        EXPECT_EQ(sampled, numbered) << limit;
    }
}

TEST_F(TelemetryStoreTest, PruneKeepsTheRowAtTheCutOff) {
    const auto store = std::make_unique<TelemetryStore>(databasePath(), 3600, "boot-a");
    const double now = 1'800'000'000.0;
    store->append(storedSnapshotAt(1, now - 3601));
    store->append(storedSnapshotAt(2, now - 3600));
    store->append(storedSnapshotAt(3, now - 10));
    store->prune(Date::fromTimeIntervalSince1970(now));
    EXPECT_EQ(revisions(store->recent(10)), (std::vector<std::uint64_t>{2, 3}));
}

// One deletion of every expired row fails as a whole on a damaged page among them, and every later row
// would stay behind it for good. The prune writes nothing then (the file may be kept as evidence) and
// reports the damage; the row-by-row prune still deletes the rows it can reach, so that the rows kept
// stay bounded.
TEST_F(TelemetryStoreTest, PruningPastADamagedPageKeepsTheHistoryBounded) {
    const double start = 1'800'000'000.0;
    storeRowsWithADamagedOldestPage(start);

    // A minute of retention is 30 rows: ten minutes of them, pruned after each minute. After each prune,
    // the rows older than the retention are counted by the storage-order index, which the damage spares.
    const auto store = std::make_unique<TelemetryStore>(databasePath(), 60, "boot-a");
    RawDatabase raw(databasePath());
    const auto expiredRows = [&raw](double now) {
        return raw.integer("SELECT COUNT(*) FROM dashboard_snapshots WHERE wall_time < " +
                           std::to_string(now - 60) + ";");
    };
    std::vector<std::int64_t> expiredRowsKept;
    std::uint64_t pass = 60;
    for (int minute = 0; minute < 10; ++minute) {
        for (int row = 0; row < 30; ++row, ++pass) {
            store->append(storedSnapshotAt(pass, start + 2.0 * static_cast<double>(pass)));
        }
        const double now = start + 2.0 * static_cast<double>(pass - 1);
        const auto bytes = [this] {
            return test::readFile(databasePath()) + test::readFile(databasePath().string() + "-wal");
        };
        const std::string before = bytes();
        try {
            store->prune(Date::fromTimeIntervalSince1970(now));
            ADD_FAILURE() << "no damage reported";
        } catch (const TelemetryStoreError& error) {
            EXPECT_TRUE(error.damagedFile()) << error.description();
        }
        EXPECT_TRUE(bytes() == before) << "the failed prune wrote into the damaged file";
        EXPECT_EQ(expiredRows(now), minute == 0 ? 59 : 30 + expiredRowsKept.back());
        store->pruneRowByRow(Date::fromTimeIntervalSince1970(now));
        expiredRowsKept.push_back(expiredRows(now));
    }
    EXPECT_LT(expiredRowsKept.front(), 59) << "of the 59 expired at the first prune, those reached went";
    EXPECT_EQ(expiredRowsKept, std::vector<std::int64_t>(10, expiredRowsKept.front())) << "and none since";
    std::vector<std::uint64_t> lastMinute;
    for (std::uint64_t row = 329; row < 360; ++row) {
        lastMinute.push_back(row);
    }
    EXPECT_EQ(revisions(store->recent(31)), lastMinute) << "the retention's rows and the one at its cut-off";
}

// The rows a damaged page holds back stay the oldest expired ones for good. A row-by-row prune that tries
// fewer rows a call than the damage holds back still reaches the rows after them, at each call those
// after the rows the call before tried, and the history stays bounded: here one row expires between two
// prunes, two rows are tried at each.
TEST_F(TelemetryStoreTest, RowByRowPrunesGoOnPastTheRowsADamageHoldsBack) {
    const double start = 1'800'000'000.0;
    storeRowsWithADamagedOldestPage(start);

    const auto store = std::make_unique<TelemetryStore>(databasePath(), 60, "boot-a");
    RawDatabase raw(databasePath());
    // The expired rows still stored, oldest first, as the storage-order index lists them.
    const auto expiredRows = [&raw](double now) {
        return raw.column("SELECT rowid FROM dashboard_snapshots INDEXED BY dashboard_snapshots_wall_time "
                          "WHERE wall_time < " +
                          std::to_string(now - 60) + " ORDER BY wall_time;");
    };
    std::size_t mostKept = 0;
    std::uint64_t pass = 60;
    for (int prune = 0; prune < 200; ++prune, ++pass) {
        store->append(storedSnapshotAt(pass, start + 2.0 * static_cast<double>(pass)));
        const double now = start + 2.0 * static_cast<double>(pass);
        store->pruneRowByRow(Date::fromTimeIntervalSince1970(now), 2);
        mostKept = std::max(mostKept, expiredRows(now).size());
    }
    EXPECT_LE(mostKept, 30u) << "the expired rows kept outgrew those of the first prune";

    // With nothing more expiring, the calls sweep what is left down to the rows that no deletion of one
    // row alone can remove, as one call that tries every expired row shows; those are more than a call
    // tries, so calls that tried the oldest rows every time would never have gone past them.
    const double now = start + 2.0 * static_cast<double>(pass - 1);
    for (int prune = 0; prune < 100; ++prune) {
        store->pruneRowByRow(Date::fromTimeIntervalSince1970(now), 2);
    }
    const auto kept = expiredRows(now);
    ASSERT_GE(kept.size(), 2u);
    store->pruneRowByRow(Date::fromTimeIntervalSince1970(now), 1000);
    EXPECT_EQ(expiredRows(now), kept) << "rows that could go were kept";
}

TEST_F(TelemetryStoreTest, DeleteAllLeavesNoRowAndAnEmptyLog) {
    const auto store = open();
    for (std::uint64_t pass = 0; pass < 20; ++pass) {
        store->append(storedSnapshot(pass, "secret-project-build"));
    }
    const auto log = std::filesystem::path(databasePath().string() + "-wal");
    ASSERT_GT(std::filesystem::file_size(log), 0u);
    store->deleteAll();
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
    EXPECT_TRUE(store->recent(10).empty());
    // Deleted content is overwritten, not only unlinked from the table.
    EXPECT_EQ(test::readFile(databasePath()).find("secret-project-build"), std::string::npos);
    store->append(storedSnapshot(30));
    EXPECT_EQ(store->recent(10).size(), 1u);
}

TEST_F(TelemetryStoreTest, DeleteAllFailsWhileAnotherConnectionKeepsTheLog) {
    const auto store = open();
    store->append(storedSnapshot(1));
    RawDatabase reader(databasePath());
    reader.execute("BEGIN;");
    reader.column("SELECT COUNT(*) FROM dashboard_snapshots;");
    expectStoreError([&] { store->deleteAll(); }, TelemetryStoreError::Kind::executionFailed);
    reader.execute("COMMIT;");
    store->deleteAll();
    EXPECT_EQ(std::filesystem::file_size(databasePath().string() + "-wal"), 0u);
}

// Deleting the history removes the files set aside beside the store and their companions, and nothing
// else of its folder: no other name, no folder, and neither a link nor what it points to.
TEST_F(TelemetryStoreTest, DeleteAllRemovesTheFilesSetAside) {
    const auto store = open();
    store->append(storedSnapshot(1));
    const std::vector<std::string> setAside{
        "telemetry-damaged-20261213T101010Z.sqlite3",
        "telemetry-damaged-20261213T101010Z.sqlite3-wal",
        "telemetry-damaged-20261213T101010Z.sqlite3-shm",
        "telemetry-damaged-20261213T101010Z.sqlite3-journal",
        "telemetry-damaged-20261213T101010Z-2.sqlite3",
        "telemetry-damaged-20261213T101010Z-13.sqlite3-wal",
    };
    std::vector<std::string> kept{
        "telemetry.sqlite3",
        "telemetry.sqlite3-shm",
        "telemetry.sqlite3-wal",
        "telemetry-damaged-20261213T101010Z.sqlite3.bak",
        "telemetry-damaged-20261213T101010Z.sqlite3-wal2",
        "telemetry-damaged-20261213T101010Z.db",
        "telemetry-damaged-20261213T101010Z",
        "telemetry-damaged-2026121T101010Z.sqlite3",
        "telemetry-damaged-20261213T1010100Z.sqlite3",
        "telemetry-damaged-20261213T101010.sqlite3",
        "telemetry-damaged-20261213T101010Z-.sqlite3",
        "telemetry-damaged-20261213T101010Z-0.sqlite3",
        "telemetry-damaged-20261213T101010Z-x.sqlite3",
        "xtelemetry-damaged-20261213T101010Z.sqlite3",
        "other-damaged-20261213T101010Z.sqlite3",
        "notes.txt",
    };
    for (const auto& name : setAside) {
        test::writeFile(folder.path() / name, "old history");
    }
    for (std::size_t index = 3; index < kept.size(); ++index) {
        test::writeFile(folder.path() / kept[index], "other");
    }
    // A folder and a link that bear set-aside names.
    const std::string folderName = "telemetry-damaged-20261213T101010Z-3.sqlite3";
    std::filesystem::create_directory(folder.path() / folderName);
    test::writeFile(folder.path() / folderName / "inside", "other");
    const test::TemporaryFolder outside;
    test::writeFile(outside.path() / "target", "other");
    const std::string linkName = "telemetry-damaged-20261213T101010Z-4.sqlite3";
    std::filesystem::create_symlink(outside.path() / "target", folder.path() / linkName);
    kept.push_back(folderName);
    kept.push_back(linkName);

    store->deleteAll();
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(namesIn(folder.path()), kept);
    EXPECT_EQ(test::readFile(folder.path() / folderName / "inside"), "other");
    EXPECT_EQ(test::readFile(outside.path() / "target"), "other");
}

// Another agent of the user keeps the folder while the history is deleted: the deletion waits for it
// only to remove the files set aside, and the store's other calls go on meanwhile.
TEST_F(TelemetryStoreTest, CallsGoOnWhileADeletionWaitsForTheFolder) {
    const auto store = open();
    for (std::uint64_t pass = 0; pass < 5; ++pass) {
        store->append(storedSnapshot(pass));
    }
    const auto log = std::filesystem::path(databasePath().string() + "-wal");
    ASSERT_GT(std::filesystem::file_size(log), 0u);
    const auto setAside = folder.path() / "telemetry-damaged-20261213T101010Z.sqlite3";
    test::writeFile(setAside, "old history");

    std::future<void> deleted;
    // Let go of before the deletion is waited for.
    std::optional<HeldFolder> otherAgent(std::in_place, folder.path());
    ASSERT_TRUE(otherAgent->held);
    deleted = std::async(std::launch::async, [&store] { store->deleteAll(); });
    // The rows are gone and the log truncated: what is left is the files set aside.
    ASSERT_TRUE(
        test::eventually("the log truncated", [&log] { return std::filesystem::file_size(log) == 0; }));
    auto read = std::async(std::launch::async, [&store] { return store->recent(10).size(); });
    ASSERT_TRUE(test::ready("the read", read));
    EXPECT_EQ(read.get(), 0u);
    EXPECT_EQ(deleted.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the read waited until the deletion gave up the folder";

    otherAgent.reset();
    ASSERT_TRUE(test::ready("the deletion", deleted));
    EXPECT_NO_THROW(deleted.get());
    EXPECT_FALSE(std::filesystem::exists(setAside));
}

// Without its folder nothing is set aside, so there is nothing to remove; a folder that cannot be looked
// through (a file stands in its place) still fails.
TEST_F(TelemetryStoreTest, RemovingTheFilesSetAsideOfAMissingFolderRemovesNothing) {
    EXPECT_NO_THROW(TelemetryStore::removeSetAsideFiles(folder.path() / "gone" / "telemetry.sqlite3"));
    EXPECT_NO_THROW(
        TelemetryStore::removeSetAsideFiles(folder.path() / "gone" / "too" / "telemetry.sqlite3"));

    test::writeFile(folder.path() / "file", "other");
    try {
        TelemetryStore::removeSetAsideFiles(folder.path() / "file" / "telemetry.sqlite3");
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::not_a_directory);
    }
    EXPECT_EQ(test::readFile(folder.path() / "file"), "other");
}

TEST_F(TelemetryStoreTest, UndecodablePayloadFailsEveryReadThatMeetsIt) {
    const auto store = open();
    for (std::uint64_t pass = 1; pass <= 3; ++pass) {
        store->append(storedSnapshot(pass));
    }
    // Between the second and the third row: the third of four rows, which three evenly spaced rows take.
    const double middle = (storedSnapshot(2).host().wallTime.timeIntervalSince1970() +
                           storedSnapshot(3).host().wallTime.timeIntervalSince1970()) /
                          2;
    for (const std::string& payload : {std::string("{\"revision\": 1"), std::string("[]"), std::string("{}"),
                                       encodeJSON(storedSnapshot(9)).substr(1)}) {
        {
            RawDatabase raw(databasePath());
            raw.execute("DELETE FROM dashboard_snapshots WHERE boot_session = 'raw';");
            raw.insertRow("dashboard_snapshots", "raw", 0, 0, middle, payload);
        }
        expectStoreError([&] { store->recent(10); }, TelemetryStoreError::Kind::decodeFailed);
        expectStoreError([&] { store->sampledTelemetry(600); }, TelemetryStoreError::Kind::decodeFailed);
        expectStoreError([&] { store->sampledTelemetry(3); }, TelemetryStoreError::Kind::decodeFailed);
        // Reads that do not meet the row still work.
        EXPECT_EQ(revisions(store->recent(1)), std::vector<std::uint64_t>{3});
    }
    // An empty payload is passed over.
    RawDatabase(databasePath())
        .execute("UPDATE dashboard_snapshots SET payload = x'' WHERE boot_session = 'raw';");
    EXPECT_EQ(revisions(store->recent(10)), (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST_F(TelemetryStoreTest, SnapshotThatCannotBeEncodedFailsAloneAndLosesNothing) {
    const auto store = open();
    store->append(storedSnapshot(1));
    const auto base = storedSnapshot(2);
    auto impacts = base.processImpacts();
    impacts.at(3).cpuFraction = std::numeric_limits<double>::quiet_NaN();
    auto fields = test::fieldsOf(base);
    fields.processImpacts = impacts;
    const DashboardSnapshot broken{std::move(fields)};
    try {
        store->append(broken);
        ADD_FAILURE() << "encoded a NaN";
    } catch (const EncodingError& error) {
        EXPECT_EQ(error.codingPath(), (std::vector<std::string>{"processImpacts", "Index 3", "cpuFraction"}));
    }
    store->append(storedSnapshot(3));
    EXPECT_EQ(revisions(store->recent(10)), (std::vector<std::uint64_t>{1, 3}));
}

// A page fault part-way through a read: the rows before it must not pass for the whole history.
TEST_F(TelemetryStoreTest, ReadThatFailsPartWayIsAnErrorNotAShorterList) {
    {
        const auto store = open();
        for (std::uint64_t pass = 0; pass < 40; ++pass) {
            store->append(storedSnapshot(pass, pass == 25 ? "marker-process-of-row-25" : ""));
        }
    }
    // Closing checkpointed the log into the file. Break the overflow chain that holds the marker: the
    // page's link to the next page now points past the end of the file.
    std::string bytes = test::readFile(databasePath());
    const std::size_t pageSize = (static_cast<std::size_t>(static_cast<unsigned char>(bytes[16])) << 8) |
                                 static_cast<unsigned char>(bytes[17]);
    const std::size_t marker = bytes.find("marker-process-of-row-25");
    ASSERT_NE(marker, std::string::npos);
    bytes.replace(marker / pageSize * pageSize, 4, "\xFF\xFF\xFF\x7F");
    test::writeFile(databasePath(), bytes);

    const auto store = open();
    EXPECT_EQ(revisions(store->recent(10)),
              (std::vector<std::uint64_t>{30, 31, 32, 33, 34, 35, 36, 37, 38, 39}));
    expectStoreError([&] { store->recent(30); }, TelemetryStoreError::Kind::executionFailed);
    expectStoreError([&] { store->sampledTelemetry(600); }, TelemetryStoreError::Kind::executionFailed);
    expectStoreError([&] { store->sampledTelemetry(20); }, TelemetryStoreError::Kind::executionFailed);
}

TEST_F(TelemetryStoreTest, OldSchemaIsMigratedUnderTheLegacySession) {
    const std::string first = encodeJSON(storedSnapshot(1));
    const std::string second = encodeJSON(storedSnapshot(2));
    {
        RawDatabase raw(databasePath());
        raw.execute(
            "CREATE TABLE dashboard_snapshots (revision INTEGER NOT NULL, timestamp_ns INTEGER NOT NULL "
            "PRIMARY KEY, wall_time REAL NOT NULL, payload BLOB NOT NULL);");
        raw.insertRow("dashboard_snapshots", "", 1, 100, 1'800'000'001.5, first);
        raw.insertRow("dashboard_snapshots", "", 2, 200, 1'800'000'003.5, second);
    }
    const auto store = open();
    RawDatabase raw(databasePath());
    EXPECT_EQ(raw.integer("PRAGMA user_version;"), 2);
    EXPECT_EQ(raw.column("SELECT boot_session || '|' || revision || '|' || timestamp_ns || '|' || wall_time "
                         "FROM dashboard_snapshots ORDER BY timestamp_ns;"),
              (std::vector<std::string>{"legacy|1|100|1800000001.5", "legacy|2|200|1800000003.5"}));
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type='table';"),
              std::vector<std::string>{"dashboard_snapshots"});
    EXPECT_EQ(revisions(store->recent(10)), (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(TelemetryStoreTest, OldRowsWithEqualTimestampsKeepTheFirstCopied) {
    {
        RawDatabase raw(databasePath());
        raw.execute(
            "CREATE TABLE dashboard_snapshots (revision INTEGER, timestamp_ns INTEGER, wall_time REAL, "
            "payload BLOB);");
        raw.insertRow("dashboard_snapshots", "", 1, 100, 1.0, encodeJSON(storedSnapshot(1)));
        raw.insertRow("dashboard_snapshots", "", 2, 100, 2.0, encodeJSON(storedSnapshot(2)));
    }
    EXPECT_EQ(revisions(open()->recent(10)), std::vector<std::uint64_t>{1});
}

TEST_F(TelemetryStoreTest, FailedMigrationRollsBackAndLeavesTheOldFileReadable) {
    {
        RawDatabase raw(databasePath());
        // No wall_time column: the copy fails after the new table was made.
        raw.execute(
            "CREATE TABLE dashboard_snapshots (revision INTEGER, timestamp_ns INTEGER, payload BLOB);");
        raw.execute("INSERT INTO dashboard_snapshots VALUES (1, 100, x'7b7d'), (2, 200, x'7b7d');");
    }
    try {
        open();
        ADD_FAILURE() << "migrated a table without wall times";
    } catch (const TelemetryStoreError& error) {
        EXPECT_EQ(error.kind(), TelemetryStoreError::Kind::executionFailed);
        EXPECT_NE(error.message().find("wall_time"), std::string::npos) << error.message();
    }
    RawDatabase raw(databasePath());
    EXPECT_EQ(raw.integer("PRAGMA user_version;"), 0);
    EXPECT_EQ(raw.column("SELECT revision FROM dashboard_snapshots ORDER BY revision;"),
              (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type='table';"),
              std::vector<std::string>{"dashboard_snapshots"});
}

// Files written by earlier versions index wall_time alone, which leaves every ordered read sorting the
// whole table: the index is replaced when the file is opened, in the transaction that checks the schema.
TEST_F(TelemetryStoreTest, SingleColumnWallTimeIndexIsReplacedOnOpen) {
    const std::string indexColumns =
        "SELECT name FROM pragma_index_info('dashboard_snapshots_wall_time') ORDER BY seqno;";
    {
        RawDatabase raw(databasePath());
        raw.execute(olderStorageOrderSchema);
        for (std::uint64_t pass = 0; pass < 5; ++pass) {
            const auto snapshot = storedSnapshot(pass);
            raw.insertRow("dashboard_snapshots", "boot-old", static_cast<std::int64_t>(pass),
                          static_cast<std::int64_t>(snapshot.generatedAt().rawValue()),
                          snapshot.host().wallTime.timeIntervalSince1970(), encodeJSON(snapshot));
        }
    }
    const auto store = open();
    RawDatabase raw(databasePath());
    EXPECT_EQ(raw.column(indexColumns),
              (std::vector<std::string>{"wall_time", "boot_session", "timestamp_ns"}));
    EXPECT_EQ(raw.integer("PRAGMA user_version;"), 2);
    EXPECT_EQ(passes(store->sampledTelemetry(3)), (std::vector<std::uint64_t>{0, 2, 4}));
    EXPECT_EQ(revisions(store->recent(10)), (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
}

// What an open shows another agent of the user when its migration begins (its first BEGIN IMMEDIATE):
// seen through a trace that every connection opened meanwhile gets.
class MigrationStartSeen {
public:
    explicit MigrationStartSeen(std::filesystem::path database) : database_(std::move(database)) {
        active_ = this;
        EXPECT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(&MigrationStartSeen::traced)),
                  SQLITE_OK);
    }
    ~MigrationStartSeen() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&MigrationStartSeen::traced));
        active_ = nullptr;
    }
    MigrationStartSeen(const MigrationStartSeen&) = delete;
    MigrationStartSeen& operator=(const MigrationStartSeen&) = delete;

    bool seen = false;
    bool folderFree = false;
    bool logAndIndexExist = false;

private:
    static int traced(sqlite3* database, const char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(database, SQLITE_TRACE_STMT, &MigrationStartSeen::statement, nullptr);
        return SQLITE_OK;
    }
    static int statement(unsigned, void*, void* prepared, void*) {
        MigrationStartSeen* self = active_;
        const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(prepared));
        if (self == nullptr || self->seen || text == nullptr ||
            std::string_view(text) != "BEGIN IMMEDIATE;") {
            return 0;
        }
        self->seen = true;
        const HeldFolder other(self->database_.parent_path(), LOCK_EX | LOCK_NB);
        self->folderFree = other.held;
        self->logAndIndexExist = std::filesystem::exists(self->database_.string() + "-wal") &&
                                 std::filesystem::exists(self->database_.string() + "-shm");
        return 0;
    }

    static inline MigrationStartSeen* active_ = nullptr;
    std::filesystem::path database_;
};

// An open lets go of the folder before it migrates the file (replacing an index reads every row), once
// the file's log and index exist: a new file, and one of an older storage-order index.
TEST_F(TelemetryStoreTest, AMigrationRunsWithTheFolderLetGo) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older index" : "a new file");
        const auto path = folder.path() / (older ? "older" : "new") / "telemetry.sqlite3";
        std::filesystem::create_directory(path.parent_path());
        if (older) {
            RawDatabase raw(path);
            raw.execute(olderStorageOrderSchema);
        }
        const MigrationStartSeen migration(path);
        const TelemetryStore store(path, 86400, "boot-a");
        ASSERT_TRUE(migration.seen);
        EXPECT_TRUE(migration.folderFree);
        EXPECT_TRUE(migration.logAndIndexExist);
    }
}

// Replacing the index fails on a table without the columns it orders by: the replacement is undone, the
// old index and the rows stay, and the store opens, telling why.
TEST_F(TelemetryStoreTest, FailedIndexReplacementIsUndoneAndTheStoreStillOpens) {
    {
        RawDatabase raw(databasePath());
        raw.execute(
            "CREATE TABLE dashboard_snapshots (revision INTEGER, timestamp_ns INTEGER, wall_time REAL, "
            "payload BLOB);"
            "CREATE INDEX dashboard_snapshots_wall_time ON dashboard_snapshots(wall_time);"
            "INSERT INTO dashboard_snapshots VALUES (1, 100, 1.0, x'7b7d');"
            "PRAGMA user_version=2;");
    }
    const auto store = open();
    ASSERT_TRUE(store->indexReplacementFailure());
    EXPECT_EQ(store->indexReplacementFailure()->kind(), TelemetryStoreError::Kind::executionFailed);
    EXPECT_NE(store->indexReplacementFailure()->message().find("boot_session"), std::string::npos)
        << store->indexReplacementFailure()->message();
    EXPECT_FALSE(store->indexReplacementFailure()->damagedFile());
    RawDatabase raw(databasePath());
    EXPECT_EQ(raw.column("SELECT name FROM pragma_index_info('dashboard_snapshots_wall_time');"),
              std::vector<std::string>{"wall_time"});
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM dashboard_snapshots;"), 1);
}

// A file of the earlier index whose oldest rows sit on a leaf page that can no longer be read (its page
// type is invalid). Building the new index reads every row, so it fails; the store still opens with the
// old index, takes new rows and serves the newest ones, and only the reads that reach the damaged page
// fail. The next open tries the replacement again, and deleting the history still deletes it.
TEST_F(TelemetryStoreTest, ADamagedPageCostsOnlyTheReadsThatReachIt) {
    {
        RawDatabase raw(databasePath());
        raw.execute(olderStorageOrderSchema);
        for (std::uint64_t pass = 0; pass < 60; ++pass) {
            const auto snapshot = storedSnapshot(pass);
            raw.insertRow("dashboard_snapshots", "boot-old", static_cast<std::int64_t>(pass),
                          static_cast<std::int64_t>(snapshot.generatedAt().rawValue()),
                          snapshot.host().wallTime.timeIntervalSince1970(), encodeJSON(snapshot));
        }
    }
    test::damageLeaf(databasePath(), test::LeafPage::oldest);

    auto store = open();
    ASSERT_TRUE(store->indexReplacementFailure());
    EXPECT_EQ(*store->indexReplacementFailure(),
              TelemetryStoreError::executionFailed("database disk image is malformed"));
    EXPECT_TRUE(store->indexReplacementFailure()->damagedFile());

    store->append(storedSnapshot(60));
    EXPECT_EQ(revisions(store->recent(5)), (std::vector<std::uint64_t>{56, 57, 58, 59, 60}));
    expectStoreError([&] { store->recent(2000); }, TelemetryStoreError::Kind::executionFailed);
    expectStoreError([&] { store->sampledTelemetry(600); }, TelemetryStoreError::Kind::executionFailed);
    {
        RawDatabase raw(databasePath());
        EXPECT_EQ(raw.column("SELECT name FROM pragma_index_info('dashboard_snapshots_wall_time');"),
                  std::vector<std::string>{"wall_time"});
    }

    store.reset();
    store = open();
    ASSERT_TRUE(store->indexReplacementFailure());
    EXPECT_EQ(revisions(store->recent(2)), (std::vector<std::uint64_t>{59, 60}));

    // Deleting the history cannot read the damaged page to free it: the file is made an empty, whole store.
    store->deleteAll();
    EXPECT_TRUE(store->recent(10).empty());
    store->append(storedSnapshot(61));
    store.reset();
    store = open();
    EXPECT_FALSE(store->indexReplacementFailure());
    EXPECT_EQ(revisions(store->recent(2000)), std::vector<std::uint64_t>{61});
    EXPECT_EQ(RawDatabase(databasePath()).integer("PRAGMA user_version;"), 2);
}

TEST_F(TelemetryStoreTest, NewerSchemaIsRefusedAndTheFileLeftAsItWas) {
    {
        RawDatabase raw(databasePath());
        raw.execute(
            "CREATE TABLE dashboard_snapshots (anything BLOB); INSERT INTO dashboard_snapshots VALUES (1);");
        raw.execute("PRAGMA user_version=3;");
    }
    const std::string before = test::readFile(databasePath());
    try {
        open();
        ADD_FAILURE() << "opened a newer schema";
    } catch (const TelemetryStoreError& error) {
        EXPECT_EQ(error, TelemetryStoreError::unsupportedSchema(3));
        EXPECT_EQ(error.description(), "Database schema 3 is newer than this application");
    }
    EXPECT_EQ(test::readFile(databasePath()), before);
}

TEST_F(TelemetryStoreTest, SchemaVersionTwoWithoutTheTableGetsIt) {
    RawDatabase(databasePath()).execute("PRAGMA user_version=2;");
    const auto store = open();
    store->append(storedSnapshot(1));
    EXPECT_EQ(store->recent(1).size(), 1u);
}

TEST_F(TelemetryStoreTest, FileThatIsNotADatabaseFailsToOpenAsDamaged) {
    test::writeFile(databasePath(), std::string(8192, 'x'));
    try {
        open();
        ADD_FAILURE() << "opened a file of garbage";
    } catch (const TelemetryStoreError& error) {
        EXPECT_TRUE(error.damagedFile()) << error.description();
    }
}

// A damaged file goes aside with its companions under a name nothing has, within its folder; a second
// one in the same second takes the next number. Nothing is overwritten.
TEST_F(TelemetryStoreTest, ADamagedFileIsSetAsideWithItsCompanions) {
    const auto path = databasePath();
    test::writeFile(path, "first");
    test::writeFile(path.string() + "-wal", "first log");
    test::writeFile(path.string() + "-journal", "first journal");
    const auto firstResult = TelemetryStore::setDamagedFileAside(path, *TelemetryStore::identityOf(path));
    ASSERT_EQ(firstResult.outcome, TelemetryStore::SetAsideOutcome::damagedFileMoved);
    const auto first = firstResult.movedTo;
    EXPECT_EQ(first.parent_path(), folder.path());
    EXPECT_TRUE(first.filename().string().starts_with("telemetry-damaged-")) << first;
    EXPECT_EQ(first.extension(), ".sqlite3");
    EXPECT_EQ(test::readFile(first), "first");
    EXPECT_EQ(test::readFile(first.string() + "-wal"), "first log");
    EXPECT_EQ(test::readFile(first.string() + "-journal"), "first journal");
    EXPECT_FALSE(std::filesystem::exists(first.string() + "-shm"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));

    // The next one, within the same second or not, never takes the first one's names.
    test::writeFile(path, "second");
    test::writeFile(path.string() + "-shm", "second index");
    const auto secondResult = TelemetryStore::setDamagedFileAside(path, *TelemetryStore::identityOf(path));
    ASSERT_EQ(secondResult.outcome, TelemetryStore::SetAsideOutcome::damagedFileMoved);
    const auto second = secondResult.movedTo;
    EXPECT_NE(second, first);
    EXPECT_EQ(test::readFile(first), "first");
    EXPECT_EQ(test::readFile(second), "second");
    EXPECT_EQ(test::readFile(second.string() + "-shm"), "second index");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator{}),
              5);
}

// Two agents that opened the same damaged file, one step after the other: the first sets it aside and
// starts a fresh store; the second, finding the file damaged too, must not move that fresh store aside.
TEST_F(TelemetryStoreTest, OnlyTheFileFoundDamagedIsSetAside) {
    const auto path = databasePath();
    test::writeFile(path, std::string(8192, 'x'));
    const auto first = TelemetryStore::identityOf(path);
    const auto second = TelemetryStore::identityOf(path);
    ASSERT_TRUE(first);
    expectStoreError([&] { open(); }, TelemetryStoreError::Kind::executionFailed);

    const auto aside = TelemetryStore::setDamagedFileAside(path, *first);
    ASSERT_EQ(aside.outcome, TelemetryStore::SetAsideOutcome::damagedFileMoved);
    const auto fresh = open();
    fresh->append(storedSnapshot(1));
    EXPECT_EQ(fresh->openedFile(), TelemetryStore::identityOf(path));

    EXPECT_EQ(TelemetryStore::setDamagedFileAside(path, *second), TelemetryStore::SetAsideResult{});
    EXPECT_EQ(fresh->openedFile(), TelemetryStore::identityOf(path)) << "the fresh store stays in place";
    EXPECT_EQ(revisions(open()->recent(10)), std::vector<std::uint64_t>{1});
    EXPECT_EQ(test::readFile(aside.movedTo), std::string(8192, 'x'));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator{}),
              4)
        << "the store, its two companions and the one file set aside";
}

// Another agent sets the damaged file aside and starts a fresh store after this one looked at the path,
// but before it moved anything: the fresh file and its companions stay where they are, with its row.
TEST_F(TelemetryStoreTest, AFileReplacedAfterTheLookIsNotSetAside) {
    const auto path = databasePath();
    test::writeFile(path, "damaged");
    test::writeFile(path.string() + "-wal", "damaged log");
    const auto damaged = TelemetryStore::identityOf(path);
    ASSERT_TRUE(damaged);
    std::unique_ptr<TelemetryStore> fresh;
    const auto replace = [&](TelemetryStore::SetAsideStep step) {
        if (step != TelemetryStore::SetAsideStep::looked) {
            return;
        }
        std::filesystem::rename(path, folder.path() / "other.sqlite3");
        std::filesystem::rename(path.string() + "-wal", folder.path() / "other.sqlite3-wal");
        fresh = open();
        fresh->append(storedSnapshot(1));
    };

    EXPECT_EQ(TelemetryStore::setDamagedFileAside(path, *damaged, replace), TelemetryStore::SetAsideResult{});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->openedFile(), TelemetryStore::identityOf(path)) << "the fresh store stays in place";
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"other.sqlite3", "other.sqlite3-wal", "telemetry.sqlite3",
                                        "telemetry.sqlite3-shm", "telemetry.sqlite3-wal"}));
    fresh->append(storedSnapshot(2));
    EXPECT_EQ(revisions(open()->recent(10)), (std::vector<std::uint64_t>{1, 2}));
}

// Another agent of the user opens the store while this one sets the damaged file aside, after the file
// has moved and before its log and index follow: the open waits until they have, so that the damaged
// file keeps its own and the fresh file gets a log and index of its own.
TEST_F(TelemetryStoreTest, AnOpenWaitsUntilASetAsideHasMovedEverything) {
    const auto path = databasePath();
    test::writeFile(path, "damaged");
    test::writeFile(path.string() + "-wal", "damaged log");
    test::writeFile(path.string() + "-shm", "damaged index");
    const auto damaged = TelemetryStore::identityOf(path);
    ASSERT_TRUE(damaged);
    int reports[2] = {-1, -1};
    ASSERT_EQ(::pipe(reports), 0);
    pid_t child = -1;
    std::string reported; // by the other agent while the set-aside ran
    const auto openMeanwhile = [&](TelemetryStore::SetAsideStep step) {
        if (step != TelemetryStore::SetAsideStep::fileMoved) {
            return;
        }
        child = ::fork();
        if (child == 0) {
            ::close(reports[0]);
            // "w" when the folder is locked now (the open is to wait), "o" once it opened.
            const int probe = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) != 0 && ::write(reports[1], "w", 1) != 1) {
                ::_exit(2);
            }
            ::close(probe);
            try {
                TelemetryStore(path, 86400, "boot-b").append(storedSnapshot(1));
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(::write(reports[1], "o", 1) == 1 ? 0 : 2);
        }
        // The other agent goes on beside the set-aside only once it waits or has opened.
        pollfd readable{reports[0], POLLIN, 0};
        char first = 0;
        if (child > 0 && ::poll(&readable, 1, static_cast<int>(test::hangGuard.count() * 1000)) == 1 &&
            ::read(reports[0], &first, 1) == 1) {
            reported.push_back(first);
        }
    };

    const auto aside = TelemetryStore::setDamagedFileAside(path, *damaged, openMeanwhile);
    ::close(reports[1]);
    const auto later = child > 0 ? test::readToEnd(reports[0]) : std::nullopt;
    ::close(reports[0]);
    ASSERT_GT(child, 0);
    const auto ended = test::waitForChild(child);
    ASSERT_TRUE(ended) << "the other agent never ended";
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << *ended;
    EXPECT_EQ(reported, "w") << "the other agent opened the path while the set-aside ran";
    EXPECT_EQ(later, "o");
    ASSERT_EQ(aside.outcome, TelemetryStore::SetAsideOutcome::damagedFileMoved);
    EXPECT_EQ(test::readFile(aside.movedTo), "damaged");
    EXPECT_EQ(test::readFile(aside.movedTo.string() + "-wal"), "damaged log");
    EXPECT_EQ(test::readFile(aside.movedTo.string() + "-shm"), "damaged index");
    EXPECT_EQ(revisions(open()->recent(10)), std::vector<std::uint64_t>{1});
}

// The file moved was another one, and something took the path before it could go back: it stays under
// the new name, nothing is overwritten, and the caller learns where that other file went.
TEST_F(TelemetryStoreTest, AReplacementThatCannotGoBackStaysAsideAndNothingIsOverwritten) {
    const auto path = databasePath();
    test::writeFile(path, "damaged");
    const auto damaged = TelemetryStore::identityOf(path);
    ASSERT_TRUE(damaged);
    const auto replaceTwice = [&](TelemetryStore::SetAsideStep step) {
        if (step == TelemetryStore::SetAsideStep::looked) {
            std::filesystem::rename(path, folder.path() / "other.sqlite3");
            test::writeFile(path, "replacement");
            test::writeFile(path.string() + "-wal", "replacement log");
        } else {
            test::writeFile(path, "newcomer");
        }
    };

    const auto result = TelemetryStore::setDamagedFileAside(path, *damaged, replaceTwice);
    EXPECT_EQ(result.outcome, TelemetryStore::SetAsideOutcome::otherFileLeftAside);
    EXPECT_EQ(test::readFile(path), "newcomer");
    EXPECT_EQ(test::readFile(path.string() + "-wal"), "replacement log");
    EXPECT_EQ(test::readFile(folder.path() / "other.sqlite3"), "damaged");
    auto aside = namesIn(folder.path());
    std::erase_if(aside, [](const std::string& name) { return !name.starts_with("telemetry-damaged-"); });
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(folder.path() / aside.front()), "replacement");
    EXPECT_EQ(result.movedTo, folder.path() / aside.front());
}

// A companion whose move fails (its new name is longer than a name may be, the others' are not): the
// moves already made are undone, so that the file and its companions stay together, where they were. When
// the file cannot go back (something took the path meanwhile), the companions that followed it stay
// with it rather than go back beside what is there now.
TEST_F(TelemetryStoreTest, ASetAsideThatFailsPartWayKeepsTheFileAndItsCompanionsTogether) {
    for (const bool pathTaken : {false, true}) {
        SCOPED_TRACE(pathTaken ? "the path taken meanwhile" : "nothing in the way");
        const auto within = folder.path() / (pathTaken ? "taken" : "free");
        std::filesystem::create_directory(within);
        // 224 characters: with "-damaged-<time>" 249, with "-wal" 253, with "-journal" 257.
        const std::string name = std::string(216, 't') + ".sqlite3";
        const auto path = within / name;
        test::writeFile(path, "main");
        test::writeFile(path.string() + "-wal", "log");
        test::writeFile(path.string() + "-journal", "journal");
        const auto takePath = [&](TelemetryStore::SetAsideStep step) {
            if (pathTaken && step == TelemetryStore::SetAsideStep::fileMoved) {
                test::writeFile(path, "newcomer");
            }
        };
        try {
            TelemetryStore::setDamagedFileAside(path, *TelemetryStore::identityOf(path), takePath);
            ADD_FAILURE() << "moved a companion to a name too long";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::filename_too_long) << error.what();
        }
        const auto names = namesIn(within);
        const auto found = std::find_if(names.begin(), names.end(), [](const std::string& entry) {
            return entry.find("-damaged-") != std::string::npos && entry.ends_with(".sqlite3");
        });
        const std::string aside = found == names.end() ? std::string{} : *found;
        if (!pathTaken) {
            EXPECT_EQ(names, (std::vector<std::string>{name, name + "-journal", name + "-wal"}));
            EXPECT_EQ(test::readFile(path.string() + "-wal"), "log");
            continue;
        }
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(names, (std::vector<std::string>{aside, aside + "-wal", name, name + "-journal"}));
        EXPECT_EQ(test::readFile(path), "newcomer");
        EXPECT_EQ(test::readFile(within / aside), "main");
        EXPECT_EQ(test::readFile(within / (aside + "-wal")), "log");
    }
}

TEST_F(TelemetryStoreTest, MissingOrBlockedFolderGivesTheOpenError) {
    for (const auto& path : {folder.path() / "missing" / "telemetry.sqlite3"}) {
        try {
            TelemetryStore(path, 86400, "b");
            ADD_FAILURE() << path;
        } catch (const TelemetryStoreError& error) {
            EXPECT_EQ(error, TelemetryStoreError::openFailed("unable to open database file"));
            EXPECT_FALSE(error.damagedFile());
        }
    }
    test::writeFile(folder.path() / "file", "x");
    expectStoreError([&] { TelemetryStore(folder.path() / "file" / "telemetry.sqlite3", 86400, "b"); },
                     TelemetryStoreError::Kind::openFailed);
}

// Root may write anywhere, so the read-only folder is tried by a child that has given up root.
TEST_F(TelemetryStoreTest, ReadOnlyFolderGivesTheOpenError) {
    const auto readOnly = folder.path() / "read-only";
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(readOnly, std::filesystem::perms(0555));
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        try {
            TelemetryStore(readOnly / "telemetry.sqlite3", 86400, "b");
        } catch (const TelemetryStoreError& error) {
            ::_exit(error == TelemetryStoreError::openFailed("unable to open database file") ? 0 : 3);
        } catch (...) {
            ::_exit(4);
        }
        ::_exit(5);
    }
    int status = 0;
    const auto ended = orvella::test::waitForChild(child);
    ASSERT_TRUE(ended) << "the child never ended";
    status = *ended;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::filesystem::permissions(readOnly, std::filesystem::perms(0755));
}

TEST_F(TelemetryStoreTest, DefaultLocationIsAPrivateFolderInTheDataHome) {
    test::ScopedEnvironment environment;
    environment.set("ORVELLA_DATA_HOME", (folder.path() / "data").string());
    const auto path = TelemetryStore::defaultDatabaseURL();
    EXPECT_EQ(path, folder.path() / "data" / "Orvella" / "telemetry.sqlite3");
    EXPECT_EQ(test::permissionsOf(path.parent_path()), 0700u);
    // A folder of this user that others could read is narrowed; one others may write to is refused.
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms(0755));
    EXPECT_EQ(TelemetryStore::defaultDatabaseURL(), path);
    EXPECT_EQ(test::permissionsOf(path.parent_path()), 0700u);
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms(0777));
    EXPECT_THROW(TelemetryStore::defaultDatabaseURL(), std::system_error);
    EXPECT_EQ(test::permissionsOf(path.parent_path()), 0777u);
}

TEST_F(TelemetryStoreTest, StoreIsSafeToShareBetweenThreads) {
    const auto store = open();
    std::vector<std::thread> threads;
    for (std::uint64_t t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (std::uint64_t i = 0; i < 25; ++i) {
                store->append(storedSnapshot(t * 100 + i));
                store->recent(5);
                store->sampledTelemetry(10);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(store->recent(2000).size(), 100u);
}

} // namespace
} // namespace orvella
