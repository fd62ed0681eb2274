// The agent's local history: one SQLite database per user holding one row per sampling pass, each row
// the complete dashboard snapshot of that pass as JSON. It keeps the retention window (24 hours by
// default), serves the full-range history as at most 600 evenly spaced rows, and deletes everything on
// the user's request.
//
// Operations run one at a time (a lock confines the connection), so a store may be shared by threads.
// Failures are thrown as TelemetryStoreError, except that append throws the JSON encoder's EncodingError
// for a snapshot it cannot write, and the file operations std::system_error.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <DomainModels/HistoricalTelemetrySample.hpp>
#include <DomainModels/HostSample.hpp>
#include <Platform/Coding/Date.hpp>
#include <TelemetryStore/TelemetryStoreError.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvella {

class SQLiteConnection;

class TelemetryStore {
public:
    static constexpr int schemaVersion = 2;
    static constexpr double defaultRetentionSeconds = 86400;

    // <application support>/telemetry.sqlite3. Makes the application-support folder when it is missing,
    // with mode 0700 (the rows name the user's processes), and narrows an existing folder of this user
    // to 0700; throws std::system_error when the folder cannot be made or belongs to someone else.
    static std::filesystem::path defaultDatabaseURL();

    // Opens or creates the database and brings it to the current schema and storage-order index, in one
    // transaction. A retention of 60 s or less becomes 60 s, a non-finite one 86400 s. Without a boot
    // session the current boot's is taken; either way it is reduced to letters, marks, numbers, "-", "."
    // and "_" (at most 128 characters, "unknown" when nothing is left). A file of a newer schema is refused
    // (unsupportedSchema) and left unchanged. When an older storage-order index cannot be replaced
    // (building the new one reads every row, and fails on a damaged page), the store opens with the older
    // one, tells so in indexReplacementFailure(), and the next open tries again.
    // The open holds the folder's lock (see setDamagedFileAside) until the file's log and its index (-wal,
    // -shm) exist, and lets go of it before a migration; when another holds it for 10 s, the open fails
    // (openFailed, naming the folder).
    TelemetryStore(const std::filesystem::path& path, double retentionSeconds,
                   std::optional<std::string> bootSessionID);
    ~TelemetryStore();

    // Which file a path names, as its folder's entry shows it (a link is not followed).
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };
    // What the path names now; none when nothing is there or it cannot be looked at.
    static std::optional<FileIdentity> identityOf(const std::filesystem::path& path);

    // Where a set-aside stands when it lets a test act as another process would.
    enum class SetAsideStep {
        looked,    // the path was looked at; nothing has moved yet
        fileMoved, // the file has moved, and is about to be looked at under its new name
    };
    // What a set-aside did.
    enum class SetAsideOutcome {
        damagedFileMoved,   // the damaged file, with its companions
        nothingMoved,       // the path named another file, which stays (or went back) where it was
        otherFileLeftAside, // another file that took the damaged one's place, which could not go back
    };
    struct SetAsideResult {
        SetAsideOutcome outcome = SetAsideOutcome::nothingMoved;
        // The new path of the file moved; empty when nothing moved.
        std::filesystem::path movedTo;
        friend bool operator==(const SetAsideResult&, const SetAsideResult&) = default;
    };
    // Moves a database file found damaged out of the way, within its folder, so that a fresh one can take
    // its place: "telemetry.sqlite3" becomes "telemetry-damaged-<UTC time>.sqlite3" (with "-2", "-3"...
    // when that is taken), and its "-wal", "-shm" and "-journal" files follow it under the new name. Only
    // while the path still names `damaged`: a file that is no longer there (another process set it aside
    // and a fresh one took its place) is left alone (nothingMoved). That is looked at again after the file
    // has moved, under its new name: one that took the damaged file's place since the first look goes
    // back (nothingMoved), and its companions are left alone; the companions follow only the damaged file.
    // When something took the path meanwhile, that other file stays under the new name
    // (otherFileLeftAside). When a move fails, the moves already made are undone, the file first and its
    // companions only beside it (a file that cannot go back keeps those that followed it), and
    // std::system_error is thrown. Nothing is deleted or overwritten.
    // From just after the first look to the last move, the folder is locked (an exclusive flock on it,
    // which an open takes too): another agent of the user never opens the path between the moves. When
    // another holds the lock for 10 s, std::system_error (EWOULDBLOCK) is thrown, naming the folder; a
    // file system without such locks is not locked.
    // `reached`, when given, is called at each step where another process may act (for tests): `looked`
    // before the folder is locked, `fileMoved` with it locked.
    static SetAsideResult setDamagedFileAside(const std::filesystem::path& path, const FileIdentity& damaged,
                                              const std::function<void(SetAsideStep)>& reached = {});

    TelemetryStore(const TelemetryStore&) = delete;
    TelemetryStore& operator=(const TelemetryStore&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The file this store opened; none when its path named another one by the time the open looked.
    const std::optional<FileIdentity>& openedFile() const { return openedFile_; }
    double retentionSeconds() const { return retentionSeconds_; }
    // Why this open kept the older storage-order index; none when the index is current.
    const std::optional<TelemetryStoreError>& indexReplacementFailure() const {
        return indexReplacementFailure_;
    }
    const std::string& bootSessionID() const { return bootSessionID_; }

    // Inserts the snapshot's row, replacing one of the same boot session and generation instant. A
    // snapshot that cannot be encoded throws EncodingError and writes nothing.
    void append(const DashboardSnapshot& snapshot);

    // The newest rows (limit clamped to 1...2000), oldest first.
    std::vector<DashboardSnapshot> recent(std::int64_t limit);

    // Up to `limit` rows (clamped to 1...600) spread evenly over the whole table, oldest first: the
    // oldest and the newest row always among them.
    std::vector<HistoricalTelemetrySample> sampledTelemetry(std::int64_t limit);
    // The host samples of sampledTelemetry.
    std::vector<HostSample> sampledHosts(std::int64_t limit);

    // Deletes the rows whose wall time lies before now minus the retention; a row exactly at the cut-off
    // stays. A damaged page that the deletion reaches fails it as a whole: no row is deleted, and the
    // damage is thrown (executionFailed, damagedFile).
    void prune(Date now);

    // How many rows pruneRowByRow tries a call unless told otherwise.
    static constexpr std::int64_t rowByRowPruneAttempts = 1000;
    // The prune of a file kept in use although a damaged page fails every prune of it as a whole (the rows
    // it held back would keep every later one too, and the file would grow for good): the rows before the
    // cut-off are deleted one at a time, each in a transaction of its own, so that a deletion that
    // reaches the damaged page fails alone and its row stays. It writes into the damaged file, so a file
    // about to be set aside is not pruned this way. At most `attempts` rows (at least 1) are tried a
    // call, whether their deletion works or fails: the oldest after those the previous call tried, or the
    // oldest of all once a call has come to the newest. So rows the damage holds back never keep a call
    // from the rows after them, and a caller that prunes this way before `attempts` more rows expire keeps
    // the history bounded. Throws (executionFailed) only when no row can be looked for, the damage of the
    // search's own index among others; rows past a damaged page of that index stay.
    void pruneRowByRow(Date now, std::int64_t attempts = rowByRowPruneAttempts);

    // Deletes every row and truncates the write-ahead log, so that no deleted snapshot stays on disk. A file
    // with a damaged page, whose rows cannot all be read to be deleted, is reset to an empty store.
    // Fails (executionFailed) when the log cannot be truncated, for example while another connection
    // reads the database. Then removes the files set aside from this store's path, as
    // removeSetAsideFiles, while the store's other calls go on.
    void deleteAll();

    // Removes the files set aside from a database at `path` (setDamagedFileAside) and their companions,
    // which hold old history too: the regular files of its folder with exactly those names, nothing else
    // and nothing a link points to. Needs no store, so that the history is deleted with them when none
    // can be opened. A missing folder holds none. Holds the folder's lock (see setDamagedFileAside), so
    // that a set-aside under way ends first. Throws std::system_error when the folder cannot be listed,
    // stays locked for 10 s, or a file cannot be removed.
    static void removeSetAsideFiles(const std::filesystem::path& path);

private:
    // deleteAll's part on the connection.
    void deleteAllRows();
    std::int64_t rowCount();
    std::vector<DashboardSnapshot> recentRows(std::int64_t limit);

    // A row by its place in the storage order's wall time, and its id.
    struct RowPosition {
        double wallTime = 0;
        std::int64_t row = 0;
    };

    const std::filesystem::path path_;
    std::optional<FileIdentity> openedFile_;
    std::mutex mutex_;
    std::unique_ptr<SQLiteConnection> connection_;
    // The last row pruneRowByRow tried, when the next call goes on after it.
    std::optional<RowPosition> rowByRowResume_;
    double retentionSeconds_;
    std::string bootSessionID_;
    std::optional<TelemetryStoreError> indexReplacementFailure_;
};

} // namespace orvella
