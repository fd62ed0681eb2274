// The journal that refuses every mark.
#include <HelperRuntime/NoWriteHelperDependencyError.hpp>
#include <HelperRuntime/NoWriteRecoveryJournal.hpp>

namespace orvella {

// Always reports the system's ownership as verified, so nothing that reads it is told a restore is
// needed.
RecoveryJournalState NoWriteRecoveryJournal::loadState() {
    return RecoveryJournalState::appleOwnershipVerified();
}

void NoWriteRecoveryJournal::markOverrideMayBeActive(const SessionID&) {
    // Every mark throws before anything is stored, so a caller that must mark before it overrides
    // the fans cannot go on.
    throw NoWriteHelperDependencyError{NoWriteHelperDependencyError::physicalControlUnavailable};
}

// Throws the same error as the other mark.
void NoWriteRecoveryJournal::markAppleOwnershipVerified() {
    throw NoWriteHelperDependencyError{NoWriteHelperDependencyError::physicalControlUnavailable};
}

} // namespace orvella
