// The rules of acquire, update, restore, release and the deadline poll, each checked in a fixed order
// where the first matching rule answers.
#include <HelperSafetyCore/HelperSafetyEngine.hpp>
#include <algorithm>

namespace orvella {
namespace {

// A retry due past the end of the clock's range is due at its last instant.
MonotonicInstant instantAfter(MonotonicInstant now, std::uint64_t pauseNanoseconds) {
    // This add saturates instead of wrapping. The test compares the pause with the room left above
    // now, so the sum is never formed when it would overflow. For example, with now at UINT64_MAX
    // minus 5 and a one-second pause, the result is UINT64_MAX.
    return MonotonicInstant{
        pauseNanoseconds > UINT64_MAX - now.rawValue() ? UINT64_MAX : now.rawValue() + pauseNanoseconds};
}

} // namespace

// The initializer for state_ reads recovery_. This works only because recovery_ is declared before
// state_ in the class; reordering those members would read an empty pointer.
HelperSafetyEngine::HelperSafetyEngine(std::shared_ptr<const MonotonicClock> clock,
                                       std::shared_ptr<SessionIDGenerating> sessionIDGenerator,
                                       ControlLeasePolicy leasePolicy,
                                       std::shared_ptr<RecoveryCoordinator> recovery)
    : clock_(std::move(clock)), sessionIDGenerator_(std::move(sessionIDGenerator)), leasePolicy_(leasePolicy),
      recovery_(std::move(recovery)),
      state_(recovery_->overrideMayBeActive() ? HelperSafetyState::recoveryRequired
                                              : HelperSafetyState::appleOwned) {}

// overrideMayBeActive comes from the coordinator, not from state_, so it can be true in any state.
// The last sequence is filled in only once the session has an accepted update.
HelperSafetySnapshot HelperSafetyEngine::snapshot() const {
    HelperSafetySnapshot snapshot{.state = state_,
                                  .activeSessionID = std::nullopt,
                                  .deadline = std::nullopt,
                                  .lastAcceptedSequence = std::nullopt,
                                  .overrideMayBeActive = recovery_->overrideMayBeActive()};
    if (activeSession_) {
        snapshot.activeSessionID = activeSession_->grant.sessionID;
        snapshot.deadline = activeSession_->deadline;
        if (activeSession_->lastAccepted) {
            snapshot.lastAcceptedSequence = activeSession_->lastAccepted->request.sequence;
        }
    }
    return snapshot;
}

// Reads the clock on every call, so two checks inside one operation can disagree.
bool HelperSafetyEngine::hasExpired(const ActiveControlSession& session) const {
    return deadlineCalculator_.hasExpired(session.deadline, clock_->now());
}

// The flag is read before the session is dropped. Without a possible override the fans are not
// touched and the result is notRequired. The retry schedule is left alone here.
RestorationResult HelperSafetyEngine::endSession() {
    const bool overrideMayBeActive = recovery_->overrideMayBeActive();
    activeSession_.reset();
    if (!overrideMayBeActive) {
        state_ = HelperSafetyState::appleOwned;
        return RestorationResult::notRequired();
    }
    const RestorationResult result = recovery_->restoreAppleOwnership();
    state_ = stateAfterRestoration(result);
    return result;
}

// The rules run in this order. An expired session is ended first, even when this request repeats
// the one that created it. A repeat with the same request ID and equal contents gets the original
// grant back, with no new session ID. The same ID with other contents is a collision. Any other
// live session blocks the request.
SessionAcquisitionResult HelperSafetyEngine::acquire(const AcquireSessionRequest& request) {
    if (activeSession_ && hasExpired(*activeSession_)) {
        // The caller learns only that the old session is gone; it must ask again.
        endSession();
        return SessionAcquisitionResult::rejected(SessionAcquisitionRejection::sessionExpired);
    }
    if (activeSession_ && activeSession_->acquisition.requestID == request.requestID) {
        if (activeSession_->acquisition == request) {
            return SessionAcquisitionResult::duplicate(activeSession_->grant);
        }
        return SessionAcquisitionResult::rejected(SessionAcquisitionRejection::requestIDCollision);
    }
    if (activeSession_) {
        return SessionAcquisitionResult::rejected(SessionAcquisitionRejection::sessionAlreadyActive);
    }
    // Both the state and the coordinator's flag must allow a new session, so recoveryRequired,
    // recoveryRecordPending and hardwareFault all refuse here.
    if (state_ == HelperSafetyState::appleOwned && !recovery_->overrideMayBeActive()) {
        return reserveSession(request);
    }
    return SessionAcquisitionResult::rejected(SessionAcquisitionRejection::helperNotAppleOwned);
}

SessionAcquisitionResult HelperSafetyEngine::reserveSession(const AcquireSessionRequest& request) {
    // The deadline is checked before an ID is made, so an overflowing lease uses up no session ID
    // and leaves the state unchanged.
    const LeaseDuration lease = leasePolicy_.grantedDuration(request.requestedLease);
    const std::optional<MonotonicInstant> deadline = deadlineCalculator_.deadline(clock_->now(), lease);
    if (!deadline) {
        return SessionAcquisitionResult::rejected(SessionAcquisitionRejection::deadlineOverflow);
    }
    const SessionGrant grant{.sessionID = sessionIDGenerator_->makeSessionID(), .grantedLease = lease};
    activeSession_.emplace(ActiveControlSession{
        .acquisition = request, .grant = grant, .deadline = *deadline, .lastAccepted = std::nullopt});
    state_ = HelperSafetyState::sessionReserved;
    return SessionAcquisitionResult::acquired(grant);
}

UpdateControlResult HelperSafetyEngine::update(const ControlUpdateRequest& request) {
    if (!activeSession_) {
        return UpdateControlResult::rejected(UpdateControlRejection::noActiveSession);
    }
    // Expiry comes before identity: a lapsed lease ends the session whoever asks.
    if (hasExpired(*activeSession_)) {
        return UpdateControlResult::expired(endSession());
    }
    if (request.sessionID != activeSession_->grant.sessionID) {
        return UpdateControlResult::rejected(UpdateControlRejection::wrongSession);
    }
    // When the session can answer a request from its record of accepted updates, that answer is
    // returned as it is, before the journal mark and fan write below.
    if (std::optional<UpdateControlResult> replay = activeSession_->replayResult(request)) {
        return *replay;
    }
    // Only the first update has its sequence checked here: with nothing accepted yet it must be 1,
    // so a session cannot start at 2.
    if (!activeSession_->lastAccepted && request.sequence.rawValue() != 1) {
        return UpdateControlResult::rejected(UpdateControlRejection::firstSequenceMustBeOne);
    }
    return applyFreshUpdate(request, *activeSession_);
}

UpdateControlResult HelperSafetyEngine::applyFreshUpdate(const ControlUpdateRequest& request,
                                                         ActiveControlSession session) {
    // Captured before any I/O, so commitApplication can tell whether the lease lapsed while the
    // journal mark or the fan write ran.
    const MonotonicInstant oldDeadline = session.deadline;
    // The journal mark is written only while no override is flagged, so a later update in the same
    // session finds the flag set and skips it.
    if (!recovery_->overrideMayBeActive()) {
        try {
            recovery_->markOverrideMayBeActive(session.grant.sessionID);
        } catch (...) {
            // Nothing has been written to the fans, so there is nothing to restore.
            activeSession_.reset();
            state_ = HelperSafetyState::appleOwned;
            return UpdateControlResult::rejected(UpdateControlRejection::recoveryPersistenceUnavailable);
        }
    }
    // From here on the flag is set, so every failing path below goes through endSession, which
    // restores the fans.
    state_ = HelperSafetyState::arming;
    activeSession_.emplace(session);

    const ControlApplicationOutcome outcome = recovery_->apply(request.demand);
    if (const auto* failed = std::get_if<ControlApplicationOutcome::Failed>(&outcome.value)) {
        return UpdateControlResult::applicationFailed(failed->reason, endSession());
    }
    const HardwareControlApplyResult applied =
        std::get<ControlApplicationOutcome::Applied>(outcome.value).result;
    if (applied == HardwareControlApplyResult::relinquishToApple) {
        return UpdateControlResult::relinquished(endSession());
    }
    return commitApplication(applied, request, std::move(session), oldDeadline);
}

UpdateControlResult HelperSafetyEngine::commitApplication(HardwareControlApplyResult applied,
                                                          const ControlUpdateRequest& request,
                                                          ActiveControlSession session,
                                                          MonotonicInstant oldDeadline) {
    const MonotonicInstant now = clock_->now();
    // This is judged against the deadline from before the write. For example, with a lease ending
    // at 10.0 s and a write finishing at 10.2 s, the update is undone and reported as expired
    // during I/O instead of renewed.
    if (deadlineCalculator_.hasExpired(oldDeadline, now)) {
        return UpdateControlResult::expiredDuringIO(endSession());
    }
    // The renewal is measured from the end of the write, always by the lease granted at acquisition.
    const std::optional<MonotonicInstant> renewed =
        deadlineCalculator_.deadline(now, session.grant.grantedLease);
    // If the clock cannot represent the renewed deadline, the fans are handed back instead of the
    // update being committed.
    if (!renewed) {
        return UpdateControlResult::relinquished(endSession());
    }
    const ControlApplicationReceipt receipt = resultFactory_.receipt(request, applied);
    session.deadline = *renewed;
    session.lastAccepted = AcceptedControlUpdate{.request = request, .receipt = receipt};
    const LeaseDuration renewedLease = session.grant.grantedLease;
    // The stored session gets its new deadline and accepted update only after every check has
    // passed; each failing path above ends the session instead.
    activeSession_.emplace(std::move(session));
    state_ = HelperSafetyState::appControlled;
    return resultFactory_.committed(receipt, renewedLease);
}

// Refuses only when a session ID is given and a different session is active. Otherwise it ends
// whatever is there, which is also how recoveryRequired is left once the restoration verifies the
// system's ownership.
RestoreSystemControlResult HelperSafetyEngine::restore(const RestoreSystemControlRequest& request) {
    if (request.sessionID && activeSession_ && *request.sessionID != activeSession_->grant.sessionID) {
        return RestoreSystemControlResult::rejected(RestoreRequestRejection::wrongSession);
    }
    return RestoreSystemControlResult::restored(endSession());
}

// As in update, an expired lease is ended and restored even when the request names another
// session.
ReleaseSessionResult HelperSafetyEngine::release(const ReleaseSessionRequest& request) {
    if (!activeSession_) {
        return ReleaseSessionResult::rejected(ReleaseSessionRejection::noActiveSession);
    }
    if (hasExpired(*activeSession_)) {
        return ReleaseSessionResult::restored(endSession());
    }
    if (request.sessionID != activeSession_->grant.sessionID) {
        return ReleaseSessionResult::rejected(ReleaseSessionRejection::wrongSession);
    }
    // Without a possible override no fan was written, so the session is dropped without touching
    // the hardware.
    if (!recovery_->overrideMayBeActive()) {
        activeSession_.reset();
        state_ = HelperSafetyState::appleOwned;
        return ReleaseSessionResult::releasedWithoutOverride();
    }
    return ReleaseSessionResult::restored(endSession());
}

DeadlinePollResult HelperSafetyEngine::pollDeadline() {
    if (!activeSession_) {
        return DeadlinePollResult::noSession();
    }
    if (!hasExpired(*activeSession_)) {
        return DeadlinePollResult::pending();
    }
    return DeadlinePollResult::expired(endSession());
}

RestorationRetryResult HelperSafetyEngine::retryPendingRestoration() {
    // While a session runs, its own end restores; without a possible override there is nothing to do.
    if (activeSession_ || !recovery_->overrideMayBeActive()) {
        retrySchedule_.reset();
        return {RestorationRetryResult::NotNeeded{}};
    }
    const MonotonicInstant now = clock_->now();
    if (!retrySchedule_) {
        // The restoration that just failed is not repeated at once.
        retrySchedule_ = RetrySchedule{.nextAttempt = instantAfter(now, firstRetryPauseNanoseconds),
                                       .pauseNanoseconds = firstRetryPauseNanoseconds,
                                       .attempts = 0};
        return {RestorationRetryResult::Waiting{}};
    }
    if (now < retrySchedule_->nextAttempt) {
        return {RestorationRetryResult::Waiting{}};
    }
    // With no session active, endSession only runs the restoration and sets the state from its
    // result.
    const RestorationResult result = endSession();
    const std::uint32_t attempt = ++retrySchedule_->attempts;
    // Success is read from the coordinator's flag rather than from the restoration result.
    if (!recovery_->overrideMayBeActive()) {
        retrySchedule_.reset();
        return {RestorationRetryResult::Completed{.restoration = result, .attempt = attempt}};
    }
    // The pause runs from the end of the attempt, which may itself have waited on the hardware.
    const std::uint64_t pause = std::min(retrySchedule_->pauseNanoseconds * 2, maximumRetryPauseNanoseconds);
    retrySchedule_->pauseNanoseconds = pause;
    retrySchedule_->nextAttempt = instantAfter(clock_->now(), pause);
    return {RestorationRetryResult::Failed{
        .restoration = result, .attempt = attempt, .nextPauseNanoseconds = pause}};
}

} // namespace orvella
