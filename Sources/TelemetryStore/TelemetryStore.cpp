// Opening, migrating, writing and reading the telemetry database.
#include <Platform/Paths/Paths.hpp>
#include <Platform/Posix/DirectoryDescriptor.hpp>
#include <Platform/Posix/DirectoryLock.hpp>
#include <Platform/Posix/FileEntries.hpp>
#include <Platform/Posix/PrivateFolder.hpp>
#include <TelemetryStore/BootSession.hpp>
#include <TelemetryStore/SQLiteConnection.hpp>
#include <TelemetryStore/SQLiteStatement.hpp>
#include <TelemetryStore/TelemetryPayload.hpp>
#include <TelemetryStore/TelemetrySamplingQuery.hpp>
#include <TelemetryStore/TelemetryStore.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvella {
namespace {

constexpr std::int64_t largestStoredInteger = std::numeric_limits<std::int64_t>::max();

// The snapshot table's columns and key: the table a migration builds is renamed into its place, so both
// statements take them from here.
constexpr std::string_view snapshotColumns = " (\n"
                                             "    boot_session TEXT NOT NULL,\n"
                                             "    revision INTEGER NOT NULL,\n"
                                             "    timestamp_ns INTEGER NOT NULL,\n"
                                             "    wall_time REAL NOT NULL,\n"
                                             "    payload BLOB NOT NULL,\n"
                                             "    PRIMARY KEY (boot_session, timestamp_ns)\n"
                                             ");";
const std::string createTable =
    "CREATE TABLE IF NOT EXISTS dashboard_snapshots" + std::string(snapshotColumns);
const std::string createNextTable = "CREATE TABLE dashboard_snapshots_v2" + std::string(snapshotColumns);

constexpr const char* copyOldRows = "INSERT OR IGNORE INTO dashboard_snapshots_v2\n"
                                    "(boot_session, revision, timestamp_ns, wall_time, payload)\n"
                                    "SELECT 'legacy', revision, timestamp_ns, wall_time, payload\n"
                                    "FROM dashboard_snapshots;";

// The storage order in full: the ordered reads and the evenly spaced history walk this index alone and
// never the rows, whose payloads fill most of the file. Files of earlier versions hold an index of this
// name on wall_time alone, which leaves every ordered read sorting the whole table.
constexpr const char* wallTimeIndex = "dashboard_snapshots_wall_time";
constexpr const char* createWallTimeIndex = "CREATE INDEX IF NOT EXISTS dashboard_snapshots_wall_time\n"
                                            "ON dashboard_snapshots(wall_time, boot_session, timestamp_ns);";
const std::vector<std::string> wallTimeIndexColumns{"wall_time", "boot_session", "timestamp_ns"};

double clampedRetention(double seconds) {
    if (!std::isfinite(seconds)) {
        return TelemetryStore::defaultRetentionSeconds;
    }
    return std::max(seconds, 60.0);
}

std::int64_t storedInteger(std::uint64_t value) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(value, largestStoredInteger));
}

// Runs fixed statement text, throwing executionFailed with SQLite's message.
void execute(sqlite3* database, const char* sql) {
    char* message = nullptr;
    if (const int result = sqlite3_exec(database, sql, nullptr, nullptr, &message); result != SQLITE_OK) {
        const std::string text = message != nullptr ? message : sqlite3_errmsg(database);
        sqlite3_free(message);
        throw TelemetryStoreError::executionFailed(text, isDamagedFileResult(result));
    }
}

int schemaVersionOf(sqlite3* database) {
    SQLiteStatement statement(database, "PRAGMA user_version;");
    statement.requireRow();
    return static_cast<int>(statement.integerColumn(0));
}

bool tableExists(sqlite3* database, std::string_view name) {
    SQLiteStatement statement(database, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=? LIMIT 1;");
    statement.bind(1, name);
    return statement.step() == SQLITE_ROW;
}

// One consistent view of the table for several statements; ended (it never writes) when it goes out of
// scope.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* database) : database_(database) { execute(database, "BEGIN;"); }
    ~ReadTransaction() { sqlite3_exec(database_, "ROLLBACK;", nullptr, nullptr, nullptr); }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* database_;
};

// The columns of the storage-order index, in order; none when it is missing.
std::vector<std::string> indexColumns(sqlite3* database) {
    SQLiteStatement statement(database, "SELECT name FROM pragma_index_info(?) ORDER BY seqno;");
    statement.bind(1, std::string_view(wallTimeIndex));
    std::vector<std::string> columns;
    for (int result = statement.step(); result != SQLITE_DONE; result = statement.step()) {
        if (result != SQLITE_ROW) {
            statement.throwExecutionFailed();
        }
        columns.emplace_back(statement.blobColumn(0));
    }
    return columns;
}

bool isCurrent(sqlite3* database) {
    const ReadTransaction transaction(database);
    return schemaVersionOf(database) == TelemetryStore::schemaVersion &&
           tableExists(database, "dashboard_snapshots") && indexColumns(database) == wallTimeIndexColumns;
}

// Brings the file to the current schema and storage-order index in one transaction that first checks the
// version again: every change is made or none, and never to a file another process moved on meanwhile.
// Building the index reads every row, so one damaged page fails it. When the index was the only change,
// that failure undoes the transaction and is returned rather than thrown: the file opens with the old
// index (its ordered reads sort, as before) and the next open tries again.
std::optional<TelemetryStoreError> migrateSchema(sqlite3* database) {
    try {
        execute(database, "BEGIN IMMEDIATE;");
        const int version = schemaVersionOf(database);
        if (version > TelemetryStore::schemaVersion) {
            throw TelemetryStoreError::unsupportedSchema(version);
        }
        if (version == TelemetryStore::schemaVersion) {
            execute(database, createTable.c_str());
        } else {
            execute(database, createNextTable.c_str());
            if (tableExists(database, "dashboard_snapshots")) {
                execute(database, copyOldRows);
                execute(database, "DROP TABLE dashboard_snapshots;");
            }
            execute(database, "ALTER TABLE dashboard_snapshots_v2\nRENAME TO dashboard_snapshots;");
            execute(database, "PRAGMA user_version=2;");
        }
        if (indexColumns(database) != wallTimeIndexColumns) {
            try {
                execute(database, "DROP INDEX IF EXISTS dashboard_snapshots_wall_time;");
                execute(database, createWallTimeIndex);
            } catch (const TelemetryStoreError& error) {
                if (version != TelemetryStore::schemaVersion) {
                    throw;
                }
                sqlite3_exec(database, "ROLLBACK;", nullptr, nullptr, nullptr);
                return error;
            }
        }
        execute(database, "COMMIT;");
        return std::nullopt;
    } catch (const TelemetryStoreError&) {
        // The first failure is the one reported; the rollback's own failure adds nothing.
        sqlite3_exec(database, "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
}

// Reads payload rows until the statement finishes. A step that fails part-way throws: the rows read so
// far would pass for the whole answer.
void readPayloads(SQLiteStatement& statement, const std::function<void(std::string_view)>& take) {
    for (;;) {
        const int result = statement.step();
        if (result == SQLITE_DONE) {
            return;
        }
        if (result != SQLITE_ROW) {
            statement.throwExecutionFailed();
        }
        if (const auto payload = statement.blobColumn(0); !payload.empty()) {
            take(payload);
        }
    }
}

void readNewestPayloads(sqlite3* database, std::int64_t limit,
                        const std::function<void(std::string_view)>& take) {
    SQLiteStatement statement(database, "SELECT payload FROM dashboard_snapshots\n"
                                        "ORDER BY wall_time DESC, boot_session DESC, timestamp_ns DESC "
                                        "LIMIT ?;");
    statement.bind(1, limit);
    readPayloads(statement, take);
}

// The companions of a database file, in the order they are set aside.
constexpr std::array<std::string_view, 3> companionSuffixes{"-wal", "-shm", "-journal"};

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// How long a set-aside, an open or a removal of the files set aside waits for another agent of the
// user to let go of the store's folder.
constexpr std::chrono::milliseconds folderLockPatience = std::chrono::seconds(10);

// Whether `name` is one that setDamagedFileAside gives a file of this stem and extension, or that of one
// of its companions: "<stem>-damaged-<8 digits>T<6 digits>Z", then "-<number>" or nothing, the
// extension, and then "-wal", "-shm", "-journal" or nothing.
bool isSetAsideName(std::string_view name, std::string_view stem, std::string_view extension) {
    const auto take = [&name](std::string_view text) {
        if (!name.starts_with(text)) {
            return false;
        }
        name.remove_prefix(text.size());
        return true;
    };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto takeDigits = [&](std::size_t count) {
        if (name.size() < count || !std::all_of(name.begin(), name.begin() + count, isDigit)) {
            return false;
        }
        name.remove_prefix(count);
        return true;
    };
    if (!take(stem) || !take("-damaged-") || !takeDigits(8) || !take("T") || !takeDigits(6) || !take("Z")) {
        return false;
    }
    if (take("-")) {
        if (name.empty() || name.front() < '1' || name.front() > '9') {
            return false;
        }
        while (!name.empty() && isDigit(name.front())) {
            name.remove_prefix(1);
        }
    }
    if (!take(extension)) {
        return false;
    }
    return name.empty() ||
           std::find(companionSuffixes.begin(), companionSuffixes.end(), name) != companionSuffixes.end();
}

} // namespace

void TelemetryStore::removeSetAsideFiles(const std::filesystem::path& path) {
    // The opened folder: a rename along its path cannot redirect what follows. Without one, nothing was
    // set aside.
    std::optional<posix::DirectoryDescriptor> opened;
    try {
        opened.emplace(posix::DirectoryDescriptor::open(folderOf(path)));
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) {
            return;
        }
        throw;
    }
    const posix::DirectoryDescriptor& folder = *opened;
    // A set-aside under way finishes first, so that no file it moves escapes the listing.
    const posix::DirectoryLock lock(folder, folderLockPatience, folderOf(path));
    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();
    std::vector<std::string> names;
    {
        // The listing closes the descriptor it is given: a second one of the same folder.
        const int listed = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::unique_ptr<DIR, int (*)(DIR*)> listing(listed < 0 ? nullptr : ::fdopendir(listed), ::closedir);
        if (!listing) {
            const int error = errno;
            if (listed >= 0) {
                ::close(listed);
            }
            throw std::system_error(error, std::generic_category(), "cannot list " + folderOf(path).string());
        }
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(listing.get());
            if (entry == nullptr) {
                if (errno != 0) {
                    throw std::system_error(errno, std::generic_category(),
                                            "cannot list " + folderOf(path).string());
                }
                break;
            }
            if (isSetAsideName(entry->d_name, stem, extension)) {
                names.emplace_back(entry->d_name);
            }
        }
    }
    for (const std::string& name : names) {
        if (const auto found = folder.status(name); found && S_ISREG(found->st_mode)) {
            try {
                folder.removeFile(name);
            } catch (const std::system_error& error) {
                if (error.code() != std::errc::no_such_file_or_directory) {
                    throw;
                }
            }
        }
    }
}

std::filesystem::path TelemetryStore::defaultDatabaseURL() {
    const auto folder = paths::applicationSupportDirectory();
    posix::createDirectories(folder.parent_path(), 0700, std::nullopt);
    const uid_t owner = ::geteuid();
    try {
        posix::makePrivateFolder(folder, 0700, owner);
    } catch (const std::system_error& error) {
        // A folder of this user that others could only read (made by hand, or by an older version) is
        // narrowed; one that others may write to, or someone else's, is refused.
        if (error.code() != std::errc::operation_not_permitted ||
            !posix::folderIsTrusted(folder, 0755, owner)) {
            throw;
        }
        posix::applyAttributes(folder.string(), 0700, std::nullopt);
    }
    return folder / "telemetry.sqlite3";
}

std::optional<TelemetryStore::FileIdentity> TelemetryStore::identityOf(const std::filesystem::path& path) {
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0) {
        return std::nullopt;
    }
    return FileIdentity{.device = found.st_dev, .inode = found.st_ino};
}

TelemetryStore::SetAsideResult
TelemetryStore::setDamagedFileAside(const std::filesystem::path& path, const FileIdentity& damaged,
                                    const std::function<void(SetAsideStep)>& reached) {
    // Every name is taken and moved within the opened folder.
    const auto folder = posix::DirectoryDescriptor::open(folderOf(path));
    const std::string name = path.filename().string();
    const auto namesDamaged = [&folder, &damaged](const std::string& entry) {
        const auto found = folder.status(entry);
        return found && FileIdentity{.device = found->st_dev, .inode = found->st_ino} == damaged;
    };
    if (!namesDamaged(name)) {
        return SetAsideResult{};
    }
    if (reached) {
        reached(SetAsideStep::looked);
    }
    // Until the last move: another agent of the user that opens the path meanwhile would find the
    // damaged file without its log, or the log without the file (and reset it), and then lose its own
    // log and index to this set-aside. A file that took the damaged one's place before the lock is told
    // by the look after the move.
    const posix::DirectoryLock lock(folder, folderLockPatience, folderOf(path));
    // A name that cannot even be looked at counts as free: its move then fails and says why.
    const auto taken = [&folder](const std::string& candidate) {
        struct stat ignored {};
        if (::fstatat(folder.get(), candidate.c_str(), &ignored, AT_SYMLINK_NOFOLLOW) == 0) {
            return true;
        }
        return std::any_of(companionSuffixes.begin(), companionSuffixes.end(), [&](std::string_view suffix) {
            const std::string companion = candidate + std::string(suffix);
            return ::fstatat(folder.get(), companion.c_str(), &ignored, AT_SYMLINK_NOFOLLOW) == 0;
        });
    };
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path.stem().string() + "-damaged-" + stamp;
    const std::string extension = path.extension().string();
    std::string aside = base + extension;
    for (int number = 2; taken(aside); ++number) {
        aside = base + "-" + std::to_string(number) + extension;
    }

    // The file itself moves first: only the file moved tells whether the path still named the damaged
    // one. Another process may have set that aside since the look and started a fresh store, whose file
    // goes back and whose companions are left alone.
    folder.renameNoReplace(name, aside);
    std::vector<std::pair<std::string, std::string>> moved{{name, aside}};
    bool damagedMoved = false;
    try {
        if (reached) {
            reached(SetAsideStep::fileMoved);
        }
        damagedMoved = namesDamaged(aside);
        if (damagedMoved) {
            // Then its companions, before a fresh store opens at the path: a log left behind would be
            // replayed into it.
            for (const std::string_view suffix : companionSuffixes) {
                const std::string from = name + std::string(suffix);
                const std::string to = aside + std::string(suffix);
                try {
                    folder.renameNoReplace(from, to);
                } catch (const std::system_error& error) {
                    if (error.code() == std::errc::no_such_file_or_directory) {
                        continue;
                    }
                    throw;
                }
                moved.emplace_back(from, to);
            }
        }
    } catch (...) {
        // The first failure is the one reported. The file goes back first, and its companions only
        // beside it: one that cannot go back keeps them, aside.
        try {
            folder.renameNoReplace(aside, name);
            for (auto move = moved.begin() + 1; move != moved.end(); ++move) {
                try {
                    folder.renameNoReplace(move->second, move->first);
                } catch (const std::system_error&) {
                    // It stays aside.
                }
            }
        } catch (const std::system_error&) {
            // The file stays aside, with the companions that followed it.
        }
        throw;
    }
    if (!damagedMoved) {
        try {
            folder.renameNoReplace(aside, name);
        } catch (const std::system_error& error) {
            // Something took the path since the move: the file moved stays under the new name rather
            // than replace it.
            if (error.code() != std::errc::file_exists) {
                throw;
            }
            return SetAsideResult{.outcome = SetAsideOutcome::otherFileLeftAside,
                                  .movedTo = path.parent_path() / aside};
        }
        return SetAsideResult{};
    }
    return SetAsideResult{.outcome = SetAsideOutcome::damagedFileMoved,
                          .movedTo = path.parent_path() / aside};
}

TelemetryStore::TelemetryStore(const std::filesystem::path& path, double retentionSeconds,
                               std::optional<std::string> bootSessionID)
    : path_(path), retentionSeconds_(clampedRetention(retentionSeconds)),
      bootSessionID_(boot_session::sanitizedBootSessionID(
          bootSessionID ? *bootSessionID : boot_session::currentBootSessionID())) {
    // The folder stays locked until the file's log and its index (-wal, -shm) exist: a set-aside by
    // another agent of the user moves the file before this open, or after it together with them. Not
    // through a migration, which may read every row for longer than another agent waits for the folder.
    std::optional<posix::DirectoryDescriptor> folder;
    try {
        folder.emplace(posix::DirectoryDescriptor::open(folderOf(path)));
    } catch (const std::system_error&) {
        // Left to the database to report.
    }
    std::optional<posix::DirectoryLock> lock;
    if (folder) {
        try {
            lock.emplace(*folder, folderLockPatience, folderOf(path));
        } catch (const std::system_error& error) {
            throw TelemetryStoreError::openFailed(error.what());
        }
    }
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(
        path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK || handle == nullptr) {
        const std::string message =
            handle != nullptr && result != SQLITE_OK ? sqlite3_errmsg(handle) : "unknown";
        sqlite3_close(handle);
        throw TelemetryStoreError::openFailed(message, isDamagedFileResult(result));
    }
    connection_ = std::make_unique<SQLiteConnection>(handle);
    // The file the connection opened, as setting it aside must find it at the path. Looked at after the
    // open, and kept only when the connection confirms that its file is still the one at the path.
    openedFile_ = identityOf(path);
    if (int moved = 0;
        sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0) {
        openedFile_.reset();
    }

    // Checked before anything can write, so that a newer schema's file stays as it was, byte for byte
    // (switching the journal mode rewrites the file header).
    if (const int version = schemaVersionOf(handle); version > schemaVersion) {
        throw TelemetryStoreError::unsupportedSchema(version);
    }
    execute(handle, "PRAGMA journal_mode=WAL;");
    execute(handle, "PRAGMA synchronous=NORMAL;");
    execute(handle, "PRAGMA secure_delete=ON;");
    // A file that is up to date is only read, so that opening it never waits for another writer. That
    // read, the first in the log's mode, makes the log and its index.
    const bool current = isCurrent(handle);
    lock.reset();
    if (!current) {
        indexReplacementFailure_ = migrateSchema(handle);
    }
}

TelemetryStore::~TelemetryStore() = default;

void TelemetryStore::append(const DashboardSnapshot& snapshot) {
    const std::string payload = telemetry_payload::encode(snapshot);
    const std::lock_guard lock(mutex_);
    SQLiteStatement statement(connection_->handle(),
                              "INSERT OR REPLACE INTO dashboard_snapshots\n"
                              "(boot_session, revision, timestamp_ns, wall_time, payload)\n"
                              "VALUES (?, ?, ?, ?, ?);");
    statement.bind(1, std::string_view(bootSessionID_));
    statement.bind(2, storedInteger(snapshot.revision()));
    statement.bind(3, storedInteger(snapshot.generatedAt().rawValue()));
    statement.bind(4, snapshot.host().wallTime.timeIntervalSince1970());
    statement.bind(5, std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
    statement.run();
}

std::vector<DashboardSnapshot> TelemetryStore::recent(std::int64_t limit) {
    const std::lock_guard lock(mutex_);
    return recentRows(limit);
}

std::vector<DashboardSnapshot> TelemetryStore::recentRows(std::int64_t limit) {
    std::vector<DashboardSnapshot> snapshots;
    readNewestPayloads(connection_->handle(), std::clamp<std::int64_t>(limit, 1, 2000),
                       [&snapshots](std::string_view payload) {
                           snapshots.push_back(telemetry_payload::decodeSnapshot(payload));
                       });
    std::reverse(snapshots.begin(), snapshots.end());
    return snapshots;
}

std::vector<HistoricalTelemetrySample> TelemetryStore::sampledTelemetry(std::int64_t limit) {
    const std::lock_guard lock(mutex_);
    const std::int64_t sampleLimit = std::clamp<std::int64_t>(limit, 1, 600);
    const ReadTransaction transaction(connection_->handle());
    const std::int64_t total = rowCount();
    if (total < 1) {
        return {};
    }
    if (sampleLimit > 1 && sampleLimit < total) {
        return TelemetrySamplingQuery::run(connection_->handle(), sampleLimit, total);
    }
    // Every row, or only the newest when one is asked for.
    std::vector<HistoricalTelemetrySample> rows;
    readNewestPayloads(
        connection_->handle(), sampleLimit >= total ? sampleLimit : 1,
        [&rows](std::string_view payload) { rows.push_back(telemetry_payload::decodeHistoryRow(payload)); });
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<HostSample> TelemetryStore::sampledHosts(std::int64_t limit) {
    std::vector<HistoricalTelemetrySample> rows = sampledTelemetry(limit);
    std::vector<HostSample> hosts;
    hosts.reserve(rows.size());
    for (auto& row : rows) {
        hosts.push_back(std::move(row).host());
    }
    return hosts;
}

void TelemetryStore::prune(Date now) {
    const std::lock_guard lock(mutex_);
    SQLiteStatement statement(connection_->handle(), "DELETE FROM dashboard_snapshots WHERE wall_time < ?;");
    statement.bind(1, now.timeIntervalSince1970() - retentionSeconds_);
    statement.run();
}

void TelemetryStore::pruneRowByRow(Date now, std::int64_t attempts) {
    const std::lock_guard lock(mutex_);
    sqlite3* database = connection_->handle();
    attempts = std::max<std::int64_t>(attempts, 1);
    // Found by the storage-order index, which holds the wall time and the row id (in its current form
    // and in that of earlier versions) without reading the rows. A damaged page of the index ends the
    // search; the rows found before it are still tried.
    std::vector<RowPosition> rows;
    {
        SQLiteStatement search(database,
                               "SELECT wall_time, rowid FROM dashboard_snapshots\n"
                               "WHERE wall_time < ?1 AND wall_time >= ?2 AND (wall_time > ?2 OR rowid > ?3)\n"
                               "ORDER BY wall_time, rowid LIMIT ?4;");
        const RowPosition after =
            rowByRowResume_.value_or(RowPosition{.wallTime = -std::numeric_limits<double>::infinity(),
                                                 .row = std::numeric_limits<std::int64_t>::min()});
        search.bind(1, now.timeIntervalSince1970() - retentionSeconds_);
        search.bind(2, after.wallTime);
        search.bind(3, after.row);
        search.bind(4, attempts);
        for (int result = search.step(); result != SQLITE_DONE; result = search.step()) {
            if (result != SQLITE_ROW) {
                if (rows.empty()) {
                    // The next call starts from the oldest again rather than stop here for good.
                    rowByRowResume_.reset();
                    search.throwExecutionFailed();
                }
                break;
            }
            rows.push_back(RowPosition{.wallTime = search.doubleColumn(0), .row = search.integerColumn(1)});
        }
    }
    // Each deletion is a transaction of its own: one that reaches a damaged page fails and is undone
    // alone, and the row stays.
    SQLiteStatement remove(database, "DELETE FROM dashboard_snapshots WHERE rowid = ?;");
    for (const RowPosition& row : rows) {
        remove.bind(1, row.row);
        remove.step();
        remove.reset();
    }
    // The rows a damage holds back would otherwise be the oldest again at every call, and the call would
    // never reach those after them.
    if (static_cast<std::int64_t>(rows.size()) < attempts) {
        rowByRowResume_.reset();
    } else {
        rowByRowResume_ = rows.back();
    }
}

void TelemetryStore::deleteAll() {
    deleteAllRows();
    // Without the store's lock: the files set aside are no part of its connection, and another agent may
    // keep their folder for up to 10 s, which the store's other calls would wait out.
    removeSetAsideFiles(path_);
}

void TelemetryStore::deleteAllRows() {
    const std::lock_guard lock(mutex_);
    sqlite3* database = connection_->handle();
    try {
        execute(database, "DELETE FROM dashboard_snapshots;");
    } catch (const TelemetryStoreError& error) {
        if (!error.damagedFile()) {
            throw;
        }
        // A damaged page cannot be read to be freed, so the rows cannot be deleted one by one: the file
        // is reset to an empty database (SQLite's own way for a damaged one) and the schema made again.
        sqlite3_db_config(database, SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr);
        const int reset = sqlite3_exec(database, "VACUUM;", nullptr, nullptr, nullptr);
        sqlite3_db_config(database, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
        if (reset != SQLITE_OK) {
            throw TelemetryStoreError::executionFailed(sqlite3_errmsg(database), isDamagedFileResult(reset));
        }
        migrateSchema(database);
    }
    // The pragma answers with a row (busy, log frames, checkpointed frames) and reports success even
    // when another connection kept it from copying and truncating the log; the deleted payloads would
    // then stay on disk in the log, so that counts as a failure.
    SQLiteStatement checkpoint(database, "PRAGMA wal_checkpoint(TRUNCATE);");
    checkpoint.requireRow();
    if (checkpoint.integerColumn(0) != 0) {
        throw TelemetryStoreError::executionFailed(sqlite3_errstr(SQLITE_BUSY));
    }
}

std::int64_t TelemetryStore::rowCount() {
    SQLiteStatement statement(connection_->handle(), "SELECT COUNT(*) FROM dashboard_snapshots;");
    statement.requireRow();
    return statement.integerColumn(0);
}

} // namespace orvella
