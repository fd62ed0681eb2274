// A recovery journal that holds nothing: the system always owns the fans and no mark can be made. No
// start of the helper uses it; every start opens the file journal.
#pragma once

#include <HelperSafetyCore/RecoveryJournal.hpp>

namespace orvella {

class NoWriteRecoveryJournal final : public RecoveryJournal {
public:
    RecoveryJournalState loadState() override;
    // Both throw NoWriteHelperDependencyError::physicalControlUnavailable.
    void markOverrideMayBeActive(const SessionID& sessionID) override;
    void markAppleOwnershipVerified() override;
};

} // namespace orvella
