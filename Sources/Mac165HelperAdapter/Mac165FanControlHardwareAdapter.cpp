// Readiness, apply and restore of the Mac16,5 adapter, each under its lock.
#include <Mac165HelperAdapter/Mac165FanControlHardwareAdapter.hpp>

namespace orvella {

namespace {

using FailureKind = Mac165ContinuousControlFailure::Kind;

} // namespace

// Each of the three kinds answers with its own name; the fallback covers only a value outside the
// enumeration, such as one made by a cast.
const char* Mac165HelperAdapterError::what() const noexcept {
    switch (kind_) {
    case Kind::controlUnavailable:
        return "controlUnavailable";
    case Kind::restorationRequired:
        return "restorationRequired";
    case Kind::sessionRejected:
        return "sessionRejected";
    }
    return "adapter error";
}

// Two tachometer failures, direction not observed and implausible value, both become
// tachometerResponseNotObserved. A kind outside the enumeration falls through the switch to
// unknown.
ControlApplyFailureReason controlApplyFailureReason(const Mac165ContinuousControlFailure& failure) {
    switch (failure.kind()) {
    case FailureKind::manualModeNotConfirmed:
        return ControlApplyFailureReason::manualModeNotConfirmed;
    case FailureKind::targetReadbackMismatch:
        return ControlApplyFailureReason::targetReadbackMismatch;
    case FailureKind::tachometerDirectionNotObserved:
    case FailureKind::tachometerValueImplausible:
        return ControlApplyFailureReason::tachometerResponseNotObserved;
    case FailureKind::hardwareProfileMismatch:
        return ControlApplyFailureReason::hardwareProfileMismatch;
    case FailureKind::appleOwnershipPreconditionFailed:
        return ControlApplyFailureReason::ownershipStateContradictory;
    case FailureKind::controlOwnershipLost:
        return ControlApplyFailureReason::ownershipLost;
    case FailureKind::ioFailure:
        return ControlApplyFailureReason::ioFailure;
    case FailureKind::restorePostconditionNotObserved:
        return ControlApplyFailureReason::restorationNotConfirmed;
    }
    return ControlApplyFailureReason::unknown;
}

// The probe runs once, here, with the ownership-unknown context. Only a Ready result marks the
// fingerprint verified. Ready with appleOwned gives appleOwned, and Ready with any other ownership
// gives recoveryRequired. Any other probe result leaves readiness unavailable and the fingerprint
// unverified, so apply then always throws controlUnavailable.
Mac165FanControlHardwareAdapter::Mac165FanControlHardwareAdapter(
    std::unique_ptr<Mac165ContinuousSessionControlling> session, Mac165RuntimeContexts contexts)
    : session_(std::move(session)), contexts_(std::move(contexts)) {
    const auto probed = session_->probeReadiness(contexts_.probe);
    if (const auto* ready = std::get_if<Mac165ContinuousReadinessResult::Ready>(&probed.value)) {
        fingerprintVerified_ = true;
        storedReadiness_ = ready->ownership == Mac165ContinuousReadinessOwnership::appleOwned
                               ? Mac165HelperAdapterReadiness::appleOwned
                               : Mac165HelperAdapterReadiness::recoveryRequired;
    }
}

Mac165HelperAdapterReadiness Mac165FanControlHardwareAdapter::readiness() {
    // Under the lock, so a read never races apply or restore rewriting storedReadiness_.
    std::lock_guard guard(lock_);
    return storedReadiness_;
}

HardwareControlApplyResult Mac165FanControlHardwareAdapter::apply(NormalizedDemand demand) {
    std::lock_guard guard(lock_);
    // Both recoveryRequired and unavailable are refused here, before the session is touched at
    // all.
    if (storedReadiness_ != Mac165HelperAdapterReadiness::appleOwned) {
        throw Mac165HelperAdapterError(Mac165HelperAdapterError::Kind::controlUnavailable);
    }
    Mac165ContinuousDemandResult result;
    // The session's own state picks the call. When idle, control is taken with the acquire
    // context, which records the system in control. When app-controlled, the demand updates
    // control already held.
    switch (session_->state()) {
    case Mac165ContinuousSessionState::idle:
        result = session_->acquire(demand, contexts_.acquire);
        break;
    case Mac165ContinuousSessionState::appControlled:
        result = session_->update(demand);
        break;
    // The readiness is lowered first, so every later apply fails early with controlUnavailable
    // until a restore is verified.
    case Mac165ContinuousSessionState::restorationRequired:
        storedReadiness_ = Mac165HelperAdapterReadiness::recoveryRequired;
        throw Mac165HelperAdapterError(Mac165HelperAdapterError::Kind::restorationRequired);
    }
    // A rejected demand leaves readiness unchanged, so the next apply may try again.
    if (std::holds_alternative<Mac165ContinuousDemandResult::Rejected>(result.value)) {
        throw Mac165HelperAdapterError(Mac165HelperAdapterError::Kind::sessionRejected);
    }
    if (const auto* failed = std::get_if<Mac165ContinuousDemandResult::Failed>(&result.value)) {
        // A failure lowers readiness only when it left the session needing restoration. Otherwise
        // readiness stays appleOwned and the next demand goes through acquire or update again.
        if (session_->state() == Mac165ContinuousSessionState::restorationRequired) {
            storedReadiness_ = Mac165HelperAdapterReadiness::recoveryRequired;
        }
        throw ControlApplyFailure(controlApplyFailureReason(failed->failure));
    }
    // A demand raised to the safety floor is reported as such; every other success counts as
    // applied.
    return std::holds_alternative<Mac165ContinuousDemandResult::RaisedToSafetyFloor>(result.value)
               ? HardwareControlApplyResult::raisedToSafetyFloor
               : HardwareControlApplyResult::applied;
}

AppleOwnershipRestoreStatus Mac165FanControlHardwareAdapter::restoreAppleOwnership() {
    std::lock_guard guard(lock_);
    // The restore runs whatever the stored readiness is, unavailable included, with the context
    // that says an override may be active.
    const auto result = session_->restore(contexts_.recovery);
    const bool verified =
        std::holds_alternative<Mac165ContinuousRestoreResult::Restored>(result.value) ||
        std::holds_alternative<Mac165ContinuousRestoreResult::AlreadyAppleOwned>(result.value);
    // Only hardware whose fingerprint was verified may change readiness. If the probe was not
    // Ready, readiness stays unavailable even after a verified restore.
    if (fingerprintVerified_) {
        storedReadiness_ = verified ? Mac165HelperAdapterReadiness::appleOwned
                                    : Mac165HelperAdapterReadiness::recoveryRequired;
    }
    // Restored and AlreadyAppleOwned both count as verified; every other restore result gives
    // verificationFailed.
    return verified ? AppleOwnershipRestoreStatus::verifiedAppleOwned
                    : AppleOwnershipRestoreStatus::verificationFailed;
}

} // namespace orvella
