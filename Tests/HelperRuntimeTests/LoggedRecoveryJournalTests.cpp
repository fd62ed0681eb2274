// The journal's failures reach the helper's log with what the system said, and its callers unchanged.
#include "HelperRuntimeFakes.hpp"

#include <HelperRuntime/LoggedRecoveryJournal.hpp>
#include <HelperSafetyCore/FileRecoveryJournal.hpp>
#include <HelperSafetyCore/RecoveryJournalFileSystem.hpp>
#include <Support/TemporaryFolder.hpp>
#include <cerrno>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace orvella {
namespace {

// A journal whose every operation fails with one error.
class FailingJournal final : public RecoveryJournal {
public:
    // fail_ runs first in every method, and nothing else happens when it throws; loadState returns
    // its state only if fail_ returns.
    explicit FailingJournal(std::function<void()> fail) : fail_(std::move(fail)) {}
    RecoveryJournalState loadState() override {
        fail_();
        return RecoveryJournalState::appleOwnershipVerified();
    }
    void markOverrideMayBeActive(const SessionID&) override { fail_(); }
    void markAppleOwnershipVerified() override { fail_(); }

private:
    std::function<void()> fail_;
};

// Each row fails both marks, so two identical error events are expected. A system-call error adds
// its operation and the system's message, while any other error adds only its own text.
TEST(LoggedRecoveryJournalTest, AFailedWriteIsLoggedWithTheSystemsWordsAndThrownOnUnchanged) {
    test::TemporaryFolder folder;
    struct Row {
        const char* name;
        std::shared_ptr<RecoveryJournal> journal;
        EventMetadata logged;
    };
    // ENOSPC during writeTemporary, thrown as a value that can still be compared after it passes
    // through the logger.
    const auto full =
        RecoveryJournalFileSystemError::systemCall(RecoveryJournalFileOperation::writeTemporary, ENOSPC);
    // The middle row uses a real file journal inside a folder that does not exist, so its failure
    // comes from the system at createTemporary.
    const std::vector<Row> rows{
        {"full disk",
         std::make_shared<FailingJournal>([full] { throw full; }),
         {{"operation", "writeTemporary"}, {"error", "No space left on device"}}},
        {"missing folder",
         std::make_shared<FileRecoveryJournal>(folder.path() / "missing" / "helper-recovery"),
         {{"operation", "createTemporary"}, {"error", "No such file or directory"}}},
        {"not a file error",
         std::make_shared<FailingJournal>([] {
             throw RecoveryJournalFileSystemError::of(RecoveryJournalFileSystemError::zeroLengthWrite);
         }),
         {{"error", "recovery journal write made no progress"}}},
    };
    for (const auto& row : rows) {
        auto logger = std::make_shared<test::RecordingLogger>();
        LoggedRecoveryJournal journal(row.journal, logger);
        // Only that something is thrown is checked here; the exact error is checked after the
        // loop.
        EXPECT_THROW(journal.markOverrideMayBeActive(SessionID{UUID::random()}), std::exception) << row.name;
        EXPECT_THROW(journal.markAppleOwnershipVerified(), std::exception) << row.name;
        const test::LoggedEvent expected{ThermalLogLevel::error, "helper.journal_write_failed", row.logged};
        EXPECT_EQ(logger->events(), (std::vector<test::LoggedEvent>{expected, expected})) << row.name;
    }

    // The error itself goes on, for the engine to refuse the update or keep the record pending.
    LoggedRecoveryJournal journal(std::make_shared<FailingJournal>([full] { throw full; }),
                                  std::make_shared<test::RecordingLogger>());
    // The error that comes out must compare equal to full, not be replaced by another one.
    try {
        journal.markAppleOwnershipVerified();
        ADD_FAILURE() << "the failed mark returned";
    } catch (const RecoveryJournalFileSystemError& error) {
        EXPECT_EQ(error, full);
    }
}

TEST(LoggedRecoveryJournalTest, AnUnreadableRecordIsLoggedAndAWholeOneIsNot) {
    test::TemporaryFolder folder;
    const auto record = folder.path() / "helper-recovery";
    auto logger = std::make_shared<test::RecordingLogger>();
    LoggedRecoveryJournal journal(std::make_shared<FileRecoveryJournal>(record), logger);
    // A real write followed by a read gives back the override state and logs nothing.
    journal.markOverrideMayBeActive(SessionID{UUID::random()});
    EXPECT_TRUE(std::holds_alternative<RecoveryJournalState::OverrideMayBeActive>(journal.loadState().value));
    EXPECT_TRUE(logger->events().empty());

    // Overwrites the saved record with filler, so the next read fails its checksum.
    std::ofstream{record, std::ios::binary | std::ios::trunc} << std::string(58, 'x');
    EXPECT_ANY_THROW(journal.loadState());
    // Read failures have their own event name, separate from write failures, and carry only the
    // error text.
    EXPECT_EQ(logger->events(),
              (std::vector<test::LoggedEvent>{{ThermalLogLevel::error,
                                               "helper.journal_read_failed",
                                               {{"error", "recovery record checksum does not match"}}}}));
}

} // namespace
} // namespace orvella
