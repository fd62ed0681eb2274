// Applying demands and restoring the system's fan control, with the journal kept in step.
#include <HelperSafetyCore/RecoveryCoordinator.hpp>

namespace orvella {

// The flag is cleared only when the journal's record says ownership was verified; an override
// record leaves it set.
RecoveryCoordinator::RecoveryCoordinator(std::shared_ptr<FanControlHardwareAdapter> adapter,
                                         std::shared_ptr<RecoveryJournal> journal)
    : adapter_(std::move(adapter)), journal_(std::move(journal)) {
    try {
        overrideMayBeActive_ = !std::holds_alternative<RecoveryJournalState::AppleOwnershipVerified>(
            journal_->loadState().value);
    } catch (...) {
        // A journal that cannot be read may hide an override: assume the worse.
        overrideMayBeActive_ = true;
    }
}

// Journal first: if the write throws, the flag keeps its old value and the exception reaches the
// caller.
void RecoveryCoordinator::markOverrideMayBeActive(const SessionID& sessionID) {
    journal_->markOverrideMayBeActive(sessionID);
    overrideMayBeActive_ = true;
}

// The adapter's typed failure keeps its reason; any other exception becomes unknown.
ControlApplicationOutcome RecoveryCoordinator::apply(NormalizedDemand demand) {
    try {
        return {ControlApplicationOutcome::Applied{adapter_->apply(demand)}};
    } catch (const ControlApplyFailure& failure) {
        return {ControlApplicationOutcome::Failed{failure.reason()}};
    } catch (...) {
        return {ControlApplicationOutcome::Failed{ControlApplyFailureReason::unknown}};
    }
}

// Each failure returns early with the flag still set, so a later call tries again; a verified
// restoration whose record could not be written returns recordPending and also keeps the flag set.
RestorationResult RecoveryCoordinator::restoreAppleOwnership() {
    if (!overrideMayBeActive_) {
        return RestorationResult::notRequired();
    }
    AppleOwnershipRestoreStatus status{};
    try {
        status = adapter_->restoreAppleOwnership();
    } catch (...) {
        return RestorationResult::hardwareFault(RestorationFault::adapterFailure);
    }
    if (status != AppleOwnershipRestoreStatus::verifiedAppleOwned) {
        return RestorationResult::hardwareFault(RestorationFault::appleOwnershipUnverified);
    }
    try {
        journal_->markAppleOwnershipVerified();
    } catch (...) {
        return RestorationResult::appleOwnershipVerifiedRecordPending();
    }
    // Cleared only after the journal holds the verified record, so a restart that reads the
    // journal agrees with this flag.
    overrideMayBeActive_ = false;
    return RestorationResult::appleOwnershipVerified();
}

} // namespace orvella
