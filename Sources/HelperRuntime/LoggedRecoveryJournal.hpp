// The recovery journal as the helper runs it: a failure to read or write the record is logged with what
// the system said ("No space left on device"), then passed on unchanged.
#pragma once

#include <HelperSafetyCore/RecoveryJournal.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <exception>
#include <memory>

namespace orvella {

class LoggedRecoveryJournal final : public RecoveryJournal {
public:
    LoggedRecoveryJournal(std::shared_ptr<RecoveryJournal> journal, std::shared_ptr<EventLogging> logger);

    // Logs "helper.journal_read_failed".
    RecoveryJournalState loadState() override;
    // Each logs "helper.journal_write_failed".
    void markOverrideMayBeActive(const SessionID& sessionID) override;
    void markAppleOwnershipVerified() override;

private:
    std::shared_ptr<RecoveryJournal> journal_;
    std::shared_ptr<EventLogging> logger_;
};

// A journal error as log metadata: for a failed system call "operation" (its step, such as
// "replaceRecord") and "error" (the system's text); otherwise "error", the error's own text.
EventMetadata journalFailureMetadata(const std::exception& error);

} // namespace orvella
