// The control lifecycle: directives, sleep, wake, termination and the projection.
#include <AgentServices/AgentControlLifecycleCoordinator.hpp>
#include <RuntimePrimitives/Overloaded.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_awaitable.hpp>
#include <utility>
#include <variant>

namespace orvella {

namespace {

// Says how far the helper status can be believed after the loop's last failure. projection() shows
// faulted as a faulted helper, connectionLost as a helper awaiting authentication, and leaves
// trusted as reported.
enum class Trust { faulted, connectionLost, trusted };

// No failure means trusted. A helper rejection of an acquire, update, restore or release is an
// answer over a working connection, so trust stays; a failed apply or a restoration fault counts
// as faulted.
Trust trustAfter(const std::optional<AgentControlLoopFailure>& failure) {
    if (!failure) {
        return Trust::trusted;
    }
    using Condition = AgentControlLoopFailure::Condition;
    return std::visit(Overloaded{
                          [](const AgentControlLoopFailure::ControlApplyFailed&) { return Trust::faulted; },
                          [](const AgentControlLoopFailure::RestorationFaulted&) { return Trust::faulted; },
                          [](const AgentControlLoopFailure::AcquisitionRejected&) { return Trust::trusted; },
                          [](const AgentControlLoopFailure::UpdateRejected&) { return Trust::trusted; },
                          [](const AgentControlLoopFailure::RestoreRejected&) { return Trust::trusted; },
                          [](const AgentControlLoopFailure::ReleaseRejected&) { return Trust::trusted; },
                          [](Condition condition) {
                              // Pending recovery records, bad receipts, overflow, exhausted
                              // sequences, authentication and protocol faults cost trust. The
                              // three transport losses only mean the connection must be
                              // authenticated again. A busy helper, an expired lease and an
                              // unrenewed duplicate keep trust.
                              switch (condition) {
                              case Condition::recoveryRecordPending:
                              case Condition::receiptMismatch:
                              case Condition::leaseDeadlineOverflow:
                              case Condition::sequenceExhausted:
                              case Condition::authenticationFailed:
                              case Condition::protocolMismatch:
                              case Condition::unexpectedClientFailure:
                                  return Trust::faulted;
                              case Condition::connectionInterrupted:
                              case Condition::connectionInvalidated:
                              case Condition::serviceUnavailable:
                                  return Trust::connectionLost;
                              case Condition::operationInProgress:
                              case Condition::leaseExpired:
                              case Condition::duplicateDidNotRenew:
                                  return Trust::trusted;
                              }
                              // A Condition value outside the listed cases ends here and counts as
                              // faulted.
                              return Trust::faulted;
                          },
                      },
                      failure->value);
}

} // namespace

// Passkey is private, so this is the only way to build a coordinator from outside, and it always
// ends up in a shared_ptr that shared_from_this() can use.
std::shared_ptr<AgentControlLifecycleCoordinator>
AgentControlLifecycleCoordinator::make(asio::any_io_executor executor, std::shared_ptr<AgentControlLoop> loop,
                                       std::shared_ptr<HelperProvisioningStatusProviding> statusProvider) {
    return std::make_shared<AgentControlLifecycleCoordinator>(Passkey{}, std::move(executor), std::move(loop),
                                                              std::move(statusProvider));
}

AgentControlLifecycleCoordinator::AgentControlLifecycleCoordinator(
    Passkey, asio::any_io_executor executor, std::shared_ptr<AgentControlLoop> loop,
    std::shared_ptr<HelperProvisioningStatusProviding> statusProvider)
    : strand_(asio::make_strand(std::move(executor))), loop_(std::move(loop)),
      statusProvider_(std::move(statusProvider)) {}

// Each public operation runs its body on strand_ and hands it shared_from_this(), so the
// coordinator lives until the body ends. The caller awaits the result from its own executor.
asio::awaitable<AgentControlProjection> AgentControlLifecycleCoordinator::currentProjection() {
    return asio::co_spawn(strand_, currentProjectionOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<AgentControlProjection>
AgentControlLifecycleCoordinator::reconcile(AgentControlDirective directive) {
    return asio::co_spawn(strand_, reconcileOnStrand(shared_from_this(), std::move(directive)),
                          asio::use_awaitable);
}
asio::awaitable<AgentControlProjection> AgentControlLifecycleCoordinator::prepareForSleep() {
    return asio::co_spawn(strand_, prepareForSleepOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<AgentControlProjection> AgentControlLifecycleCoordinator::didWake() {
    return asio::co_spawn(strand_, didWakeOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<AgentControlProjection> AgentControlLifecycleCoordinator::prepareForTermination() {
    return asio::co_spawn(strand_, prepareForTerminationOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<AgentControlProjection> AgentControlLifecycleCoordinator::connectionInterrupted() {
    return asio::co_spawn(strand_, connectionInterruptedOnStrand(shared_from_this()), asio::use_awaitable);
}

asio::awaitable<AgentControlProjection>
AgentControlLifecycleCoordinator::currentProjectionOnStrand([[maybe_unused]] KeepAlive self) {
    const auto status = co_await statusProvider_->currentStatus();
    const auto snapshot = co_await loop_->makeSnapshot();
    // Noting the snapshot keeps sessionMayExist_ in step with the loop even when nothing is asked
    // of it.
    note(snapshot);
    co_return projection(status, snapshot);
}

asio::awaitable<AgentControlProjection>
AgentControlLifecycleCoordinator::reconcileOnStrand([[maybe_unused]] KeepAlive self,
                                                    AgentControlDirective directive) {
    const auto status = co_await statusProvider_->currentStatus();
    // This is checked after the status await, so a termination that begins during that await also
    // stops the directive. The snapshot is not noted here.
    if (isTerminating_) {
        // No directive is carried out once termination has begun.
        const auto snapshot = co_await loop_->makeSnapshot();
        co_return projection(status, snapshot);
    }
    std::optional<AgentControlLoopSnapshot> snapshot;
    // While sleeping, every directive, Apply included, can only give the fans back.
    if (isSleeping_) {
        snapshot = co_await restoreIfSessionMayExist();
    } else if (auto* applying = std::get_if<AgentControlDirective::Apply>(&directive.value)) {
        snapshot = co_await apply(std::move(applying->frame), status);
    } else if (std::holds_alternative<AgentControlDirective::AppleSystem>(directive.value)) {
        snapshot = co_await restoreForAppleSystem();
    } else {
        snapshot = co_await restoreIfSessionMayExist();
    }
    // One of the four branches above always fills the snapshot.
    note(*snapshot);
    co_return projection(status, *snapshot);
}

asio::awaitable<AgentControlProjection>
AgentControlLifecycleCoordinator::prepareForSleepOnStrand([[maybe_unused]] KeepAlive self) {
    // Both flags are set before the first await, so a reconcile that resumes during the status
    // query sees the machine as sleeping and does not apply its frame.
    continuityLost_ = true;
    isSleeping_ = true;
    const auto status = co_await statusProvider_->currentStatus();
    const auto snapshot = co_await restoreIfSessionMayExist();
    note(snapshot);
    co_return projection(status, snapshot);
}

asio::awaitable<AgentControlProjection>
AgentControlLifecycleCoordinator::didWakeOnStrand([[maybe_unused]] KeepAlive self) {
    continuityLost_ = true;
    // Waking clears only the sleep flag. continuityLost_ stays set until a later apply reaches
    // active.
    isSleeping_ = false;
    const auto status = co_await statusProvider_->currentStatus();
    // Not noted here: invalidateKnownSession notes the snapshot itself when it changes the loop.
    const auto snapshot = co_await invalidateKnownSession();
    co_return projection(status, snapshot);
}

asio::awaitable<AgentControlProjection>
AgentControlLifecycleCoordinator::prepareForTerminationOnStrand([[maybe_unused]] KeepAlive self) {
    isTerminating_ = true;
    const auto status = co_await statusProvider_->currentStatus();
    const auto snapshot = co_await restoreIfSessionMayExist();
    // Set before the projection is built, so termination never reports a confirmation.
    continuityLost_ = true;
    note(snapshot);
    co_return projection(status, snapshot);
}

asio::awaitable<AgentControlProjection>
AgentControlLifecycleCoordinator::connectionInterruptedOnStrand([[maybe_unused]] KeepAlive self) {
    continuityLost_ = true;
    const auto status = co_await statusProvider_->currentStatus();
    // Same as a wake, except that the sleep flag is left as it is.
    const auto snapshot = co_await invalidateKnownSession();
    co_return projection(status, snapshot);
}

asio::awaitable<AgentControlLoopSnapshot>
AgentControlLifecycleCoordinator::apply(AgentControlFrame frame, HelperProvisioningStatus helperStatus) {
    // A helper whose status is not authenticated never receives a frame.
    if (helperStatus != HelperProvisioningStatus::authenticated) {
        // A helper that is not authenticated is never sent a frame.
        co_return co_await restoreIfSessionMayExist();
    }
    if (continuityLost_) {
        // After a continuity loss, each frame first puts the loop into reconnectRequired. The
        // loop's update then runs reconnect, a restore without a session ID, a new acquisition,
        // and only then the update itself.
        co_await loop_->connectionInterrupted();
    }
    const auto snapshot = co_await loop_->periodicUpdate(std::move(frame));
    // Only an active result restores continuity. A reserved result leaves the flag set, so the
    // next frame invalidates the session again.
    if (snapshot.phase == AgentControlLoopPhase::active) {
        continuityLost_ = false;
    }
    co_return snapshot;
}

asio::awaitable<AgentControlLoopSnapshot> AgentControlLifecycleCoordinator::restoreForAppleSystem() {
    // With no known session and no suppressed attempt there is nothing to give back or clear, so
    // only a snapshot is taken. A suppressed attempt means an earlier frame was given up on, and
    // going on is what clears it.
    if (!sessionMayExist_) {
        const bool suppressed = co_await loop_->hasSuppressedAttempt();
        if (!suppressed) {
            co_return co_await loop_->makeSnapshot();
        }
    }
    auto snapshot = co_await loop_->makeSnapshot();
    // An idle loop needs no restore. If a restore leaves the loop anywhere but idle, the
    // suppressed attempt and its failure are kept.
    if (snapshot.phase != AgentControlLoopPhase::idle) {
        snapshot = co_await loop_->restoreAppleControl();
        if (snapshot.phase != AgentControlLoopPhase::idle) {
            co_return snapshot;
        }
    }
    // The loop clears the suppression and the failure only when it is idle.
    co_return co_await loop_->clearSuppressedAttemptIfAppleOwned();
}

asio::awaitable<AgentControlLoopSnapshot> AgentControlLifecycleCoordinator::invalidateKnownSession() {
    // Without a known session the loop is left alone. Otherwise the loop goes to
    // reconnectRequired, which note() leaves as "may exist".
    if (!sessionMayExist_) {
        co_return co_await loop_->makeSnapshot();
    }
    const auto snapshot = co_await loop_->connectionInterrupted();
    note(snapshot);
    co_return snapshot;
}

asio::awaitable<AgentControlLoopSnapshot> AgentControlLifecycleCoordinator::restoreIfSessionMayExist() {
    if (sessionMayExist_) {
        co_return co_await loop_->restoreAppleControl();
    }
    co_return co_await loop_->makeSnapshot();
}

// Reserved and active mean the helper holds a session, and idle means it does not.
// reconnectRequired and faulted cannot tell either way, so the flag keeps its last value.
void AgentControlLifecycleCoordinator::note(const AgentControlLoopSnapshot& snapshot) {
    switch (snapshot.phase) {
    case AgentControlLoopPhase::reserved:
    case AgentControlLoopPhase::active:
        sessionMayExist_ = true;
        return;
    case AgentControlLoopPhase::idle:
        sessionMayExist_ = false;
        return;
    case AgentControlLoopPhase::reconnectRequired:
    case AgentControlLoopPhase::faulted:
        return;
    }
}

AgentControlProjection
AgentControlLifecycleCoordinator::projection(HelperProvisioningStatus status,
                                             const AgentControlLoopSnapshot& snapshot) const {
    AgentControlProjection result{.helperStatus = status,
                                  .phase = snapshot.phase,
                                  .confirmation = std::nullopt,
                                  .lastFailure = snapshot.lastFailure,
                                  .isTerminating = isTerminating_};
    // A status other than authenticated is passed on unchanged, whatever the loop's failure says.
    if (status != HelperProvisioningStatus::authenticated) {
        return result;
    }
    switch (trustAfter(snapshot.lastFailure)) {
    case Trust::faulted:
        result.helperStatus = HelperProvisioningStatus::faulted;
        break;
    case Trust::connectionLost:
        result.helperStatus = HelperProvisioningStatus::enabledAwaitingAuthentication;
        break;
    case Trust::trusted:
        // A confirmation is shown only when the loop is active, continuity is unbroken and
        // termination has not begun. For example, an active snapshot right after a wake shows none
        // until an apply clears continuityLost_.
        if (snapshot.phase == AgentControlLoopPhase::active && !continuityLost_ && !isTerminating_) {
            result.confirmation = snapshot.confirmation;
        }
        break;
    }
    return result;
}

} // namespace orvella
