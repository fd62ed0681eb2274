/*
 * These tests check FileRecoveryJournal against a real temporary folder. A missing record loads as
 * Apple-owned and is never created by a load. Marks are written through a uniquely named temporary
 * file and then renamed. Records that are not private single-link regular files of bounded size
 * are refused. A failure at any write step keeps the previous record, and paths are validated and
 * normalized. One journal serializes its operations, and a record left marked forces the state
 * machine to recover. The helpers turn directory contents and load failures into strings so that
 * each table row can be compared with one EXPECT_EQ.
 */
#include "FaultInjectingRecoveryJournalFileSystem.hpp"
#include "SafetyHarness.hpp"

#include <HelperSafetyCore/FileRecoveryJournal.hpp>
#include <Platform/Paths/Paths.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvella::test::file_recovery_journal_tests {
namespace {

namespace fs = std::filesystem;
using FileError = RecoveryJournalFileSystemError;
using Operation = RecoveryJournalFileOperation;

const SessionID sessionA{*UUID::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9")};
const SessionID sessionB{*UUID::parse("F0E1D2C3-B4A5-4687-8869-5A4B3C2D1E0F")};

// Names are sorted so the comparisons do not depend on the order in which the directory is listed.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The error of one load, of whichever kind it is.
std::string loadError(FileRecoveryJournal& journal) {
    try {
        journal.loadState();
    } catch (const FileError& error) {
        if (error.errorCase() == FileError::system) {
            return "system " + std::string{rawValue(error.operation())} + " " + std::to_string(error.code());
        }
        if (error.errorCase() == FileError::recordTooLarge) {
            return "recordTooLarge " + std::to_string(error.actual()) + " " + std::to_string(error.maximum());
        }
        return "file error " + std::to_string(error.errorCase());
    } catch (const RecoveryJournalRecordError& error) {
        return "record error " + std::to_string(error.errorCase()) + " " + std::to_string(error.byteCount());
    }
    return "no error";
}

std::string fileErrorText(FileError::Case errorCase) {
    return "file error " + std::to_string(errorCase);
}

class FileRecoveryJournalTest : public ::testing::Test {
protected:
    fs::path record() const { return folder_.path() / "helper-recovery"; }
    // The mode defaults to owner-only read and write, which is the only permission set the journal
    // accepts.
    void writeRecord(const std::string& bytes, mode_t mode = 0600) {
        writeFile(record(), bytes);
        ::chmod(record().c_str(), mode);
    }

    TemporaryFolder folder_;
};

TEST_F(FileRecoveryJournalTest, NoFileMeansTheSystemOwnsTheFansAndNothingIsCreated) {
    FileRecoveryJournal journal{record()};
    // Without a record, the fans are reported as system-owned and the load leaves the folder
    // empty.
    EXPECT_EQ(journal.loadState(), RecoveryJournalState::appleOwnershipVerified());
    EXPECT_TRUE(entries(folder_.path()).empty());
}

TEST_F(FileRecoveryJournalTest, MarksAreReadBackFromAPrivateFileWithNothingLeftBeside) {
    FileRecoveryJournal journal{record()};
    journal.markOverrideMayBeActive(sessionA);
    EXPECT_EQ(journal.loadState(), RecoveryJournalState::overrideMayBeActive(sessionA));
    const auto expected =
        RecoveryJournalRecordCodec{}.encode(RecoveryJournalState::overrideMayBeActive(sessionA));
    EXPECT_EQ(readFile(record()), std::string(expected.begin(), expected.end()));
    EXPECT_EQ(permissionsOf(record()), 0600u);

    journal.markAppleOwnershipVerified();
    EXPECT_EQ(FileRecoveryJournal{record()}.loadState(), RecoveryJournalState::appleOwnershipVerified());
    // Only the record remains after the second mark, so the temporary file was renamed over it
    // rather than left beside it.
    EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"helper-recovery"});
}

TEST_F(FileRecoveryJournalTest, TemporaryFilesAreNamedAfterTheRecordBesideIt) {
    const auto fileSystem = std::make_shared<FaultInjectingRecoveryJournalFileSystem>();
    FileRecoveryJournal journal{record(), fileSystem};
    // Two marks for the same session still use two temporaries, and each name must match the
    // pattern: a leading dot, the record's name, an uppercase version-4 UUID and ".tmp", all in
    // the record's folder.
    journal.markOverrideMayBeActive(sessionA);
    journal.markOverrideMayBeActive(sessionA);
    const auto temporaries = fileSystem->temporaries();
    ASSERT_EQ(temporaries.size(), 2u);
    EXPECT_NE(temporaries[0], temporaries[1]);
    for (const fs::path& temporary : temporaries) {
        EXPECT_EQ(temporary.parent_path(), folder_.path());
        EXPECT_TRUE(std::regex_match(
            temporary.filename().string(),
            std::regex{
                R"(\.helper-recovery\.[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\.tmp)"}))
            << temporary;
    }
}

TEST_F(FileRecoveryJournalTest, RecordsThatAreNotPrivateRegularFilesAreRefused) {
    struct Row {
        std::string name;
        std::function<void(const fs::path&)> make;
        std::string expected;
    };
    // Each row builds one kind of unsafe record. An empty file fails decoding with record case 0
    // and 0 bytes. A 59-byte file is one byte over the 58-byte limit. A symbolic link is refused
    // at open with ELOOP. A FIFO or a folder is not a regular file. Group or other read
    // permission, or a second hard link, makes the metadata insecure.
    const std::vector<Row> rows{
        {"empty file", [](const fs::path& path) { writeFile(path, ""), ::chmod(path.c_str(), 0600); },
         "record error 0 0"},
        {"59 bytes",
         [](const fs::path& path) { writeFile(path, std::string(59, 'x')), ::chmod(path.c_str(), 0600); },
         "recordTooLarge 59 58"},
        {"symbolic link",
         [this](const fs::path& path) {
             // The target is a valid record, so only the link itself can cause the refusal.
             FileRecoveryJournal{folder_.path() / "target"}.markAppleOwnershipVerified();
             fs::create_symlink(folder_.path() / "target", path);
         },
         "system openForRead " + std::to_string(ELOOP)},
        {"FIFO", [](const fs::path& path) { ::mkfifo(path.c_str(), 0600); },
         fileErrorText(FileError::notRegularFile)},
        {"folder", [](const fs::path& path) { fs::create_directory(path); },
         fileErrorText(FileError::notRegularFile)},
        {"group-readable",
         [](const fs::path& path) {
             FileRecoveryJournal{path}.markAppleOwnershipVerified();
             ::chmod(path.c_str(), 0640);
         },
         fileErrorText(FileError::insecureFileMetadata)},
        {"readable by others",
         [](const fs::path& path) {
             FileRecoveryJournal{path}.markAppleOwnershipVerified();
             ::chmod(path.c_str(), 0604);
         },
         fileErrorText(FileError::insecureFileMetadata)},
        {"two links",
         [this](const fs::path& path) {
             FileRecoveryJournal{path}.markAppleOwnershipVerified();
             // The second hard link raises the record's link count to 2 without changing its bytes
             // or mode.
             fs::create_hard_link(path, folder_.path() / "second-link");
         },
         fileErrorText(FileError::insecureFileMetadata)},
    };
    for (const Row& row : rows) {
        // Clears what the previous row made. remove_all on a missing path does nothing, so the
        // first row starts the same way as the rest.
        fs::remove_all(record());
        fs::remove_all(folder_.path() / "second-link");
        fs::remove_all(folder_.path() / "target");
        row.make(record());
        FileRecoveryJournal journal{record()};
        EXPECT_EQ(loadError(journal), row.expected) << row.name;
    }
}

TEST_F(FileRecoveryJournalTest, ARecordOwnedByAnotherUserIsRefused) {
    // Only root can give a file to another user, so the test is skipped otherwise.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file away needs root";
    }
    FileRecoveryJournal journal{record()};
    journal.markAppleOwnershipVerified();
    ASSERT_EQ(::chown(record().c_str(), 65534, 65534), 0);
    EXPECT_EQ(loadError(journal), fileErrorText(FileError::insecureFileMetadata));
}

TEST_F(FileRecoveryJournalTest, AFileThatHoldsMoreThanItsSizeSaidIsRefused) {
    // The kernel reports size 0 for this private, single-link file and then yields its bytes, as a
    // record that grew after it was measured would.
    const fs::path growing = "/proc/self/auxv";
    struct stat status {};
    ASSERT_EQ(::stat(growing.c_str(), &status), 0);
    ASSERT_EQ(status.st_size, 0);
    try {
        // Calls the POSIX file system directly, so the changedDuringRead check is shown to live in
        // readFile itself.
        POSIXRecoveryJournalFileSystem{}.readFile(growing, 58);
        FAIL() << "read a file that grew";
    } catch (const FileError& error) {
        EXPECT_EQ(error, FileError::of(FileError::changedDuringRead));
    }
}

TEST_F(FileRecoveryJournalTest, AFailureAtAnyStepKeepsTheOldRecordAndRemovesTheTemporaryFile) {
    // synchronizeParent is left out because its failure comes after the rename, which is covered
    // by the next test. removeTemporary is the cleanup step whose failure is tested with the crash
    // below.
    for (const Operation step : {Operation::createTemporary, Operation::writeTemporary, Operation::closeFile,
                                 Operation::synchronizeTemporary, Operation::replaceRecord}) {
        SCOPED_TRACE(std::string{rawValue(step)});
        fs::remove_all(record());
        // A fresh file system per step ensures that no earlier chosen failure carries into this
        // iteration.
        const auto fileSystem = std::make_shared<FaultInjectingRecoveryJournalFileSystem>();
        FileRecoveryJournal journal{record(), fileSystem};
        journal.markOverrideMayBeActive(sessionA);
        fileSystem->fail(step);
        try {
            journal.markAppleOwnershipVerified();
            FAIL() << "the mark did not fail";
        } catch (const FileError& error) {
            // The error reported is the chosen step's own EIO, not one from the cleanup that
            // follows it.
            EXPECT_EQ(error, FileError::systemCall(step, EIO));
        }
        EXPECT_EQ(journal.loadState(), RecoveryJournalState::overrideMayBeActive(sessionA));
        // Only the record is left, so even the half-written temporary from writeTemporary was
        // removed.
        EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"helper-recovery"});
    }
}

TEST_F(FileRecoveryJournalTest, AFailedFolderFlushLeavesTheNewRecordInPlace) {
    const auto fileSystem = std::make_shared<FaultInjectingRecoveryJournalFileSystem>();
    FileRecoveryJournal journal{record(), fileSystem};
    journal.markOverrideMayBeActive(sessionA);
    fileSystem->fail(Operation::synchronizeParent);
    try {
        journal.markOverrideMayBeActive(sessionB);
        FAIL() << "the mark did not fail";
    } catch (const FileError& error) {
        EXPECT_EQ(error, FileError::systemCall(Operation::synchronizeParent, EIO));
    }
    // The rename already happened before the folder flush failed, so the mark throws yet loading
    // returns the new session.
    EXPECT_EQ(journal.loadState(), RecoveryJournalState::overrideMayBeActive(sessionB));
    EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"helper-recovery"});
}

TEST_F(FileRecoveryJournalTest, ARecordSurvivesACrashBetweenWriteAndRename) {
    const auto fileSystem = std::make_shared<FaultInjectingRecoveryJournalFileSystem>();
    FileRecoveryJournal journal{record(), fileSystem};
    journal.markOverrideMayBeActive(sessionA);
    // The process dies after the new record was written and flushed, before the rename: nothing
    // removes the temporary file.
    fileSystem->fail(Operation::replaceRecord);
    fileSystem->fail(Operation::removeTemporary);
    EXPECT_THROW(journal.markAppleOwnershipVerified(), FileError);
    // Two entries remain: the old record and the orphaned temporary file.
    ASSERT_EQ(entries(folder_.path()).size(), 2u);

    // A new journal on the real file system ignores the orphan when loading and can still write a
    // new mark beside it.
    FileRecoveryJournal restarted{record()};
    EXPECT_EQ(restarted.loadState(), RecoveryJournalState::overrideMayBeActive(sessionA));
    restarted.markAppleOwnershipVerified();
    EXPECT_EQ(restarted.loadState(), RecoveryJournalState::appleOwnershipVerified());
}

TEST_F(FileRecoveryJournalTest, PathsThatDoNotNameAnAbsoluteFileAreRefused) {
    // Empty, relative, root, trailing-slash and "."- or ".."-ending paths all fail to name a file
    // and are refused in the constructor.
    for (const char* path : {"", "relative/helper-recovery", "/", "/var/lib/orvella/", "/var/lib/orvella/.",
                             "/var/lib/orvella/.."}) {
        try {
            FileRecoveryJournal{path};
            ADD_FAILURE() << "accepted " << path;
        } catch (const FileRecoveryJournalError& error) {
            EXPECT_EQ(error.errorCase(), FileRecoveryJournalError::invalidRecordURL) << path;
        }
    }
    // The path is normalized lexically: "." is dropped and "orvella/.." is collapsed, so the
    // record and parent paths are exact.
    const FileRecoveryJournal journal{"/var/lib/./orvella/../orvella/helper-recovery"};
    EXPECT_EQ(journal.recordPath(), "/var/lib/orvella/helper-recovery");
    EXPECT_EQ(journal.parentPath(), "/var/lib/orvella");
}

TEST_F(FileRecoveryJournalTest, TheHelpersJournalNeverCreatesItsFolder) {
    ScopedEnvironment environment;
    environment.set("ORVELLA_SYSTEM_STATE_DIR", (folder_.path() / "missing").string());
    FileRecoveryJournal journal{paths::helperRecoveryJournal()};
    EXPECT_EQ(journal.recordPath(), folder_.path() / "missing/helper-recovery");
    try {
        journal.markOverrideMayBeActive(sessionA);
        FAIL() << "the mark succeeded without a folder";
    } catch (const FileError& error) {
        // The temporary cannot be created in a missing folder, so the mark fails with ENOENT at
        // createTemporary.
        EXPECT_EQ(error, FileError::systemCall(Operation::createTemporary, ENOENT));
    }
    EXPECT_FALSE(fs::exists(folder_.path() / "missing"));
    // A load without the folder still succeeds, because a missing record reads as Apple-owned.
    EXPECT_EQ(journal.loadState(), RecoveryJournalState::appleOwnershipVerified());
}

TEST_F(FileRecoveryJournalTest, OneJournalRunsOneOperationAtATime) {
    const auto fileSystem = std::make_shared<FaultInjectingRecoveryJournalFileSystem>();
    FileRecoveryJournal journal{record(), fileSystem};
    // Each thread alternates a mark and a load twenty times, so the two threads' steps would
    // overlap if the journal did not serialize them.
    auto marking = [&](const SessionID& session) {
        for (int i = 0; i < 20; ++i) {
            journal.markOverrideMayBeActive(session);
            journal.loadState();
        }
    };
    std::thread first{marking, sessionA};
    std::thread second{marking, sessionB};
    first.join();
    second.join();
    // An overlap of exactly 1 shows that no two file-system steps were ever under way together.
    EXPECT_EQ(fileSystem->maximumOverlap(), 1);
    EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"helper-recovery"});
}

TEST_F(FileRecoveryJournalTest, AJournalLeftMarkedMakesTheNextStartRecover) {
    MachineHarness first;
    {
        // This is a real file journal given to the state machine, so the mark written by
        // updateControl lands on disk.
        auto journal = std::make_shared<FileRecoveryJournal>(record());
        HelperSafetyStateMachine machine{first.clock, first.adapter, journal, first.ids, helperLeasePolicy};
        machine.acquireSession(acquireRequest());
        ASSERT_TRUE(std::holds_alternative<UpdateControlResult::Applied>(
            machine.updateControl(updateRequest(1)).value));
        // The process ends here without restoring.
    }
    // The restarted machine shares the clock, adapter and ids with the first, and only the journal
    // on disk carries state across.
    auto journal = std::make_shared<FileRecoveryJournal>(record());
    HelperSafetyStateMachine restarted{first.clock, first.adapter, journal, first.ids, helperLeasePolicy};
    // The record left marked makes the new machine start in recoveryRequired, and restoring clears
    // the record.
    EXPECT_EQ(restarted.snapshot().state, HelperSafetyState::recoveryRequired);
    EXPECT_EQ(restarted.restoreSystemControl({}), RestoreSystemControlResult::restored(verified));
    EXPECT_EQ(journal->loadState(), RecoveryJournalState::appleOwnershipVerified());
}

} // namespace
} // namespace orvella::test::file_recovery_journal_tests
