// Each journal operation passed through, its failure logged on the way out.
#include <HelperRuntime/LoggedRecoveryJournal.hpp>
#include <HelperSafetyCore/RecoveryJournalFileSystem.hpp>
#include <string>
#include <system_error>

namespace orvella {

namespace {

// Returns the operation's own result, or void for the writes. Only std::exception-derived errors
// are logged; `throw;` rethrows the same object unchanged, and other throws pass through unlogged.
template <typename Operation>
auto logging(EventLogging& logger, std::string_view event, Operation&& operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const std::exception& error) {
        logger.record(ThermalLogLevel::error, event, journalFailureMetadata(error));
        throw;
    }
}

} // namespace

EventMetadata journalFailureMetadata(const std::exception& error) {
    // A null cast means the error is not a journal file-system error, and its own what() text is
    // used.
    const auto* fileSystem = dynamic_cast<const RecoveryJournalFileSystemError*>(&error);
    // Only the system case has an operation and an errno-style code to report; the other
    // file-system cases fall back to what().
    if (fileSystem == nullptr || fileSystem->errorCase() != RecoveryJournalFileSystemError::system) {
        return {{"error", error.what()}};
    }
    // system_category turns the stored code into the system's message text.
    return {{"operation", std::string{rawValue(fileSystem->operation())}},
            {"error", std::system_category().message(fileSystem->code())}};
}

// Shares ownership of both the wrapped journal and the logger.
LoggedRecoveryJournal::LoggedRecoveryJournal(std::shared_ptr<RecoveryJournal> journal,
                                             std::shared_ptr<EventLogging> logger)
    : journal_(std::move(journal)), logger_(std::move(logger)) {}

RecoveryJournalState LoggedRecoveryJournal::loadState() {
    // The lambda captures by reference, which holds because logging calls it before returning.
    return logging(*logger_, "helper.journal_read_failed", [&] { return journal_->loadState(); });
}

void LoggedRecoveryJournal::markOverrideMayBeActive(const SessionID& sessionID) {
    // Writes have no result; a failure is logged and then propagates to the caller.
    logging(*logger_, "helper.journal_write_failed", [&] { journal_->markOverrideMayBeActive(sessionID); });
}

void LoggedRecoveryJournal::markAppleOwnershipVerified() {
    logging(*logger_, "helper.journal_write_failed", [&] { journal_->markAppleOwnershipVerified(); });
}

} // namespace orvella
