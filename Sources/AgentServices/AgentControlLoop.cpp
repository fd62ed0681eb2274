// The control loop: the busy rule, epochs, session preparation, acquire, restore, release, client errors
// and the handling of update replies.
#include <AgentServices/AgentControlLoop.hpp>
#include <RuntimePrimitives/Overloaded.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_awaitable.hpp>
#include <limits>
#include <utility>
#include <variant>

namespace orvella {

namespace {

using Failure = AgentControlLoopFailure;
using State = AgentControlLoopState;

// The sequence after an accepted receipt; none once the largest has been used.
std::optional<ControlSequence> sequenceAfter(ControlSequence sequence) {
    // For example, a receipt with sequence 7 gives 8. The largest value gives none, which later
    // makes prepareSession and periodicUpdate report sequenceExhausted.
    if (sequence.rawValue() == std::numeric_limits<std::uint64_t>::max()) {
        return std::nullopt;
    }
    return ControlSequence::make(sequence.rawValue() + 1);
}

// Only the phase and the failure are set; the session fields keep their defaults.
AgentControlLoopSnapshot withoutSession(AgentControlLoopPhase phase,
                                        std::optional<AgentControlLoopFailure> failure) {
    AgentControlLoopSnapshot snapshot;
    snapshot.phase = phase;
    snapshot.lastFailure = std::move(failure);
    return snapshot;
}

} // namespace

// Sets the busy flag for as long as an operation's coroutine frame holds it, and clears it at
// every co_return. It cannot be copied, so one scope owns the flag.
class AgentControlLoop::OperationScope {
public:
    explicit OperationScope(AgentControlLoop& loop) : loop_(loop) { loop_.operationInProgress_ = true; }
    ~OperationScope() { loop_.operationInProgress_ = false; }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    AgentControlLoop& loop_;
};

std::shared_ptr<AgentControlLoop>
AgentControlLoop::make(asio::any_io_executor executor, std::shared_ptr<HelperControlClient> client,
                       std::shared_ptr<const MonotonicClock> clock,
                       std::shared_ptr<ControlRequestIDGenerating> requestIDGenerator,
                       AgentControlLoopConfiguration configuration) {
    return std::make_shared<AgentControlLoop>(Passkey{}, std::move(executor), std::move(client),
                                              std::move(clock), std::move(requestIDGenerator),
                                              std::move(configuration));
}

AgentControlLoop::AgentControlLoop(Passkey, asio::any_io_executor executor,
                                   std::shared_ptr<HelperControlClient> client,
                                   std::shared_ptr<const MonotonicClock> clock,
                                   std::shared_ptr<ControlRequestIDGenerating> requestIDGenerator,
                                   AgentControlLoopConfiguration configuration)
    : strand_(asio::make_strand(std::move(executor))), client_(std::move(client)), clock_(std::move(clock)),
      requestIDGenerator_(std::move(requestIDGenerator)), configuration_(std::move(configuration)) {}

// Every state change runs on strand_. Awaits inside an operation still let other operations run in
// between, which is why the busy flag and the epoch exist.
template <typename T> asio::awaitable<T> AgentControlLoop::onStrand(asio::awaitable<T> operation) {
    return asio::co_spawn(strand_, std::move(operation), asio::use_awaitable);
}

asio::awaitable<AgentControlLoopSnapshot> AgentControlLoop::periodicUpdate(AgentControlFrame frame) {
    return onStrand(periodicUpdateOnStrand(shared_from_this(), std::move(frame)));
}
asio::awaitable<AgentControlLoopSnapshot> AgentControlLoop::releaseControl() {
    return onStrand(releaseControlOnStrand(shared_from_this()));
}
asio::awaitable<AgentControlLoopSnapshot> AgentControlLoop::restoreAppleControl() {
    return onStrand(restoreAppleControlOnStrand(shared_from_this()));
}
asio::awaitable<AgentControlLoopSnapshot> AgentControlLoop::connectionInterrupted() {
    return onStrand(connectionInterruptedOnStrand(shared_from_this()));
}
asio::awaitable<AgentControlLoopSnapshot> AgentControlLoop::snapshot() {
    return onStrand(makeSnapshotOnStrand(shared_from_this()));
}
// Does the same as snapshot().
asio::awaitable<AgentControlLoopSnapshot> AgentControlLoop::makeSnapshot() {
    return onStrand(makeSnapshotOnStrand(shared_from_this()));
}
asio::awaitable<bool> AgentControlLoop::hasSuppressedAttempt() {
    return onStrand(hasSuppressedAttemptOnStrand(shared_from_this()));
}
asio::awaitable<AgentControlLoopSnapshot> AgentControlLoop::clearSuppressedAttemptIfAppleOwned() {
    return onStrand(clearSuppressedAttemptOnStrand(shared_from_this()));
}
// The bool result of the strand operation is discarded.
asio::awaitable<void> AgentControlLoop::suppressRetryIfFaulted(std::uint64_t preferenceRevision) {
    co_await onStrand(suppressRetryOnStrand(shared_from_this(), preferenceRevision));
}

asio::awaitable<AgentControlLoopSnapshot>
AgentControlLoop::makeSnapshotOnStrand([[maybe_unused]] KeepAlive self) {
    co_return currentSnapshot();
}

asio::awaitable<bool> AgentControlLoop::hasSuppressedAttemptOnStrand([[maybe_unused]] KeepAlive self) {
    co_return retrySuppressedPreferenceRevision_.has_value();
}

asio::awaitable<AgentControlLoopSnapshot>
AgentControlLoop::clearSuppressedAttemptOnStrand([[maybe_unused]] KeepAlive self) {
    // Only an idle loop drops the suppression and the failure; in any other state both are kept.
    if (std::holds_alternative<State::Idle>(state_.value)) {
        retrySuppressedPreferenceRevision_.reset();
        lastFailure_.reset();
    }
    co_return currentSnapshot();
}

asio::awaitable<bool> AgentControlLoop::suppressRetryOnStrand([[maybe_unused]] KeepAlive self,
                                                              std::uint64_t preferenceRevision) {
    suppressRetry(preferenceRevision);
    co_return true;
}

asio::awaitable<AgentControlLoopSnapshot>
AgentControlLoop::connectionInterruptedOnStrand([[maybe_unused]] KeepAlive self) {
    // The running operation, if any, keeps its busy flag and finds its reply stale.
    ++connectionEpoch_;
    // Any session, with its confirmation, is forgotten.
    state_ = State::reconnectRequired();
    lastFailure_ = Failure::connectionInterrupted();
    co_return currentSnapshot();
}

// While an operation is running, the new one is refused and recorded as operationInProgress.
// Otherwise the previous failure is cleared and the current epoch is returned; replies are then
// checked against it with isStale after each await.
std::optional<std::uint64_t> AgentControlLoop::beginOperation() {
    if (operationInProgress_) {
        lastFailure_ = Failure::operationInProgress();
        return std::nullopt;
    }
    lastFailure_.reset();
    return connectionEpoch_;
}

asio::awaitable<AgentControlLoopSnapshot>
AgentControlLoop::periodicUpdateOnStrand([[maybe_unused]] KeepAlive self, AgentControlFrame frame) {
    // A frame whose revision was suppressed does nothing, sends no helper request and leaves the
    // failure as it was. For example, with revision 4 suppressed, frames of revision 4 are
    // ignored, while revision 5 tries again.
    if (retrySuppressedPreferenceRevision_ == frame.preferenceRevision()) {
        co_return currentSnapshot();
    }
    const auto epoch = beginOperation();
    if (!epoch) {
        co_return currentSnapshot();
    }
    // The scope is taken only after beginOperation has succeeded, so a refused call never clears
    // another operation's flag.
    OperationScope scope{*this};

    const bool prepared = co_await prepareSession(*epoch);
    if (!prepared) {
        co_return currentSnapshot();
    }
    // The loop is idle here either because it was idle already or because a restore just brought
    // it back to idle; either way it needs a new session.
    if (std::holds_alternative<State::Idle>(state_.value)) {
        const bool acquired = co_await acquireSession(*epoch);
        if (!acquired) {
            co_return currentSnapshot();
        }
    }
    const auto* held = std::get_if<State::Session>(&state_.value);
    // No session, or a session with no sequence left, is reported as sequenceExhausted.
    if (!held || !held->session.nextSequence) {
        lastFailure_ = Failure::sequenceExhausted();
        co_return currentSnapshot();
    }
    const ControlUpdateRequest request{held->session.sessionID, *held->session.nextSequence, frame.demand(),
                                       frame.reasonDigest()};
    // Taken before the request is sent, so a renewed deadline is counted from the send and not
    // from the reply.
    const MonotonicInstant requestStartedAt = clock_->now();
    std::optional<UpdateControlResult> reply;
    try {
        reply = co_await client_->updateControl(request);
    } catch (...) {
        // Advances the epoch and moves the loop to reconnectRequired or faulted according to the
        // error.
        handleClientError(std::current_exception());
    }
    if (!reply) {
        // This records a suppression only if the client error faulted the loop.
        suppressRetry(frame.preferenceRevision());
        co_return currentSnapshot();
    }
    // A reply that the epoch shows is stale changes nothing.
    if (isStale(*epoch)) {
        co_return currentSnapshot();
    }
    co_await handleUpdateResult(*reply, request, frame, requestStartedAt, *epoch);
    co_return currentSnapshot();
}

// Returns true when the loop may go on to acquire or update. A usable session is kept. An expired
// or exhausted session is restored, and a restore that reaches idle lets a new session be
// acquired. A faulted loop stops here. reconnectRequired reconnects, then restores without naming
// a session.
asio::awaitable<bool> AgentControlLoop::prepareSession(std::uint64_t epoch) {
    if (const auto* held = std::get_if<State::Session>(&state_.value)) {
        // Copied because restore() may assign state_, which would destroy the variant alternative
        // that held points into.
        const AgentControlSession session = held->session;
        if (clock_->now() >= session.leaseDeadline) {
            lastFailure_ = Failure::leaseExpired();
        } else if (!session.nextSequence) {
            lastFailure_ = Failure::sequenceExhausted();
        } else {
            co_return true;
        }
        dropConfirmation();
        co_return co_await restore(session.sessionID, epoch);
    }
    if (std::holds_alternative<State::Faulted>(state_.value)) {
        co_return false;
    }
    if (std::holds_alternative<State::Idle>(state_.value)) {
        co_return true;
    }
    bool reconnected = false;
    try {
        co_await client_->reconnect();
        reconnected = true;
    } catch (...) {
        handleClientError(std::current_exception());
    }
    if (!reconnected || isStale(epoch)) {
        co_return false;
    }
    co_return co_await restore(std::nullopt, epoch);
}

asio::awaitable<bool> AgentControlLoop::acquireSession(std::uint64_t epoch) {
    // Each acquisition gets a new request ID; the client instance and the lease come from the
    // configuration.
    const AcquireSessionRequest request{requestIDGenerator_->makeRequestID(), configuration_.clientInstanceID,
                                        configuration_.requestedLease};
    const MonotonicInstant requestStartedAt = clock_->now();
    std::optional<SessionAcquisitionResult> reply;
    try {
        reply = co_await client_->acquireSession(request);
    } catch (...) {
        handleClientError(std::current_exception());
    }
    // A grant that comes back stale is forgotten: the helper ends it with its lease or at the next restore.
    if (!reply || isStale(epoch)) {
        co_return false;
    }
    co_return co_await handleAcquisition(*reply, requestStartedAt, epoch);
}

asio::awaitable<bool> AgentControlLoop::handleAcquisition(const SessionAcquisitionResult& result,
                                                          MonotonicInstant requestStartedAt,
                                                          std::uint64_t epoch) {
    // A duplicate grant is reserved exactly like a new one.
    if (const auto* acquired = std::get_if<SessionAcquisitionResult::Acquired>(&result.value)) {
        co_return co_await reserve(acquired->grant, requestStartedAt, epoch);
    }
    if (const auto* duplicate = std::get_if<SessionAcquisitionResult::Duplicate>(&result.value)) {
        co_return co_await reserve(duplicate->grant, requestStartedAt, epoch);
    }
    const auto rejection = std::get<SessionAcquisitionResult::Rejected>(result.value).reason;
    lastFailure_ = Failure::acquisitionRejected(rejection);
    // Overflow and ID collisions fault the loop. A busy helper or an expired session leaves it
    // idle, so the next pass acquires again. A helper not owned by Apple, or one with another
    // session active, needs a reconnect and an anonymous restore first.
    switch (rejection) {
    case SessionAcquisitionRejection::deadlineOverflow:
    case SessionAcquisitionRejection::requestIDCollision:
        state_ = State::faulted(Failure::acquisitionRejected(rejection));
        break;
    case SessionAcquisitionRejection::operationInProgress:
    case SessionAcquisitionRejection::sessionExpired:
        state_ = State::idle();
        break;
    case SessionAcquisitionRejection::helperNotAppleOwned:
    case SessionAcquisitionRejection::sessionAlreadyActive:
        state_ = State::reconnectRequired();
        break;
    }
    co_return false;
}

asio::awaitable<bool> AgentControlLoop::reserve(const SessionGrant& grant, MonotonicInstant requestStartedAt,
                                                std::uint64_t epoch) {
    // The deadline is the request's start plus the granted lease; an empty result means that sum
    // overflowed.
    const auto deadline = deadlineCalculator_.deadline(requestStartedAt, grant.grantedLease);
    if (!deadline) {
        lastFailure_ = Failure::leaseDeadlineOverflow();
        state_ = State::faulted(Failure::leaseDeadlineOverflow());
        co_return false;
    }
    // The session is stored as reserved, with no confirmation, until an update is applied.
    state_ = State::session(AgentControlSession::granted(grant.sessionID, *deadline));
    // For example, a request started at t with a lease L, whose reply arrives at t+L or later, is
    // restored at once.
    if (clock_->now() >= *deadline) {
        // The grant came back after its own lease was over.
        lastFailure_ = Failure::leaseExpired();
        co_return co_await restore(grant.sessionID, epoch);
    }
    co_return true;
}

// With no session ID the helper is asked to restore without naming a session, as is done after a
// reconnect. Returns true only when the restoration leaves the loop idle.
asio::awaitable<bool> AgentControlLoop::restore(std::optional<SessionID> sessionID, std::uint64_t epoch) {
    const RestoreSystemControlRequest request{sessionID};
    std::optional<RestoreSystemControlResult> reply;
    try {
        reply = co_await client_->restoreSystemControl(request);
    } catch (...) {
        handleClientError(std::current_exception());
    }
    if (!reply || isStale(epoch)) {
        co_return false;
    }
    if (const auto* restored = std::get_if<RestoreSystemControlResult::Restored>(&reply->value)) {
        co_return finishRestoration(restored->restoration);
    }
    lastFailure_ =
        Failure::restoreRejected(std::get<RestoreSystemControlResult::Rejected>(reply->value).reason);
    // A rejected restore leaves the helper's state unknown, so the next operation reconnects
    // first.
    state_ = State::reconnectRequired();
    co_return false;
}

// The outcome is seen in state_ and lastFailure_; the restore's result is not used here.
asio::awaitable<void> AgentControlLoop::reconnectAndRestore(std::uint64_t epoch) {
    bool reconnected = false;
    try {
        co_await client_->reconnect();
        reconnected = true;
    } catch (...) {
        handleClientError(std::current_exception());
    }
    if (reconnected && !isStale(epoch)) {
        co_await restore(std::nullopt, epoch);
    }
}

// Returns true and goes idle when no restoration was needed or Apple ownership was verified. A
// pending recovery record or a hardware fault faults the loop, and the failure is kept both in
// lastFailure_ and in the faulted state.
bool AgentControlLoop::finishRestoration(const RestorationResult& result) {
    return std::visit(Overloaded{
                          [&](const RestorationResult::NotRequired&) {
                              state_ = State::idle();
                              return true;
                          },
                          [&](const RestorationResult::AppleOwnershipVerified&) {
                              state_ = State::idle();
                              return true;
                          },
                          [&](const RestorationResult::AppleOwnershipVerifiedRecordPending&) {
                              lastFailure_ = Failure::recoveryRecordPending();
                              state_ = State::faulted(Failure::recoveryRecordPending());
                              return false;
                          },
                          [&](const RestorationResult::HardwareFault& fault) {
                              lastFailure_ = Failure::restorationFault(fault.fault);
                              state_ = State::faulted(Failure::restorationFault(fault.fault));
                              return false;
                          },
                      },
                      result.value);
}

asio::awaitable<AgentControlLoopSnapshot>
AgentControlLoop::restoreAppleControlOnStrand([[maybe_unused]] KeepAlive self) {
    const auto epoch = beginOperation();
    if (!epoch) {
        co_return currentSnapshot();
    }
    OperationScope scope{*this};
    // reconnectRequired reconnects first. A session is restored by its ID. Idle and faulted loops
    // send an anonymous restore, which can bring a faulted loop back to idle.
    if (std::holds_alternative<State::ReconnectRequired>(state_.value)) {
        co_await reconnectAndRestore(*epoch);
    } else if (const auto* held = std::get_if<State::Session>(&state_.value)) {
        const SessionID sessionID = held->session.sessionID;
        // Dropped before the await, so snapshots taken while the restore is in flight show
        // reserved and not active.
        dropConfirmation();
        co_await restore(sessionID, *epoch);
    } else {
        co_await restore(std::nullopt, *epoch);
    }
    co_return currentSnapshot();
}

asio::awaitable<AgentControlLoopSnapshot>
AgentControlLoop::releaseControlOnStrand([[maybe_unused]] KeepAlive self) {
    const auto epoch = beginOperation();
    if (!epoch) {
        co_return currentSnapshot();
    }
    OperationScope scope{*this};
    // A session is released and an idle loop is left as it is; reconnectRequired and faulted are
    // reconnected and restored.
    if (const auto* held = std::get_if<State::Session>(&state_.value)) {
        dropConfirmation();
        // Copied because releaseSession may assign state_ while it runs.
        const AgentControlSession session = held->session;
        co_await releaseSession(session, *epoch);
    } else if (!std::holds_alternative<State::Idle>(state_.value)) {
        co_await reconnectAndRestore(*epoch);
    }
    co_return currentSnapshot();
}

asio::awaitable<void> AgentControlLoop::releaseSession(AgentControlSession session, std::uint64_t epoch) {
    const ReleaseSessionRequest request{session.sessionID};
    std::optional<ReleaseSessionResult> reply;
    try {
        reply = co_await client_->releaseSession(request);
    } catch (...) {
        handleClientError(std::current_exception());
    }
    if (!reply || isStale(epoch)) {
        co_return;
    }
    // A release without an override goes idle. A restored reply goes through finishRestoration. A
    // busy helper keeps the session, with no confirmation. Any other rejection needs a reconnect.
    std::visit(
        Overloaded{
            [&](const ReleaseSessionResult::ReleasedWithoutOverride&) { state_ = State::idle(); },
            [&](const ReleaseSessionResult::Restored& restored) { finishRestoration(restored.restoration); },
            [&](const ReleaseSessionResult::Rejected& rejected) {
                lastFailure_ = Failure::releaseRejected(rejected.reason);
                if (rejected.reason == ReleaseSessionRejection::operationInProgress) {
                    session.confirmation.reset();
                    state_ = State::session(session);
                } else {
                    state_ = State::reconnectRequired();
                }
            },
        },
        reply->value);
}

void AgentControlLoop::handleClientError(std::exception_ptr error) {
    // The epoch is advanced before the error is examined, so no reply still in flight can land,
    // whatever the error was.
    ++connectionEpoch_; // every reply still in flight becomes stale
    std::optional<HelperControlClientError> clientError;
    try {
        std::rethrow_exception(std::move(error));
    } catch (const HelperControlClientError& thrown) {
        clientError = thrown;
    } catch (...) {
    }
    // Anything that is not a HelperControlClientError counts as unexpected, and the next operation
    // reconnects.
    if (!clientError) {
        lastFailure_ = Failure::unexpectedClientFailure();
        state_ = State::reconnectRequired();
        return;
    }
    switch (clientError->errorCase()) {
    // A timeout is treated like an interrupted connection.
    case HelperControlClientError::connectionInterrupted:
    case HelperControlClientError::requestTimedOut:
        lastFailure_ = Failure::connectionInterrupted();
        state_ = State::reconnectRequired();
        return;
    case HelperControlClientError::connectionInvalidated:
        lastFailure_ = Failure::connectionInvalidated();
        state_ = State::reconnectRequired();
        return;
    case HelperControlClientError::serviceUnavailable:
        lastFailure_ = Failure::serviceUnavailable();
        state_ = State::reconnectRequired();
        return;
    // Authentication and protocol-level errors fault the loop instead of asking for a reconnect;
    // only a restore can leave that state.
    case HelperControlClientError::authenticationFailed:
        lastFailure_ = Failure::authenticationFailed();
        state_ = State::faulted(Failure::authenticationFailed());
        return;
    case HelperControlClientError::protocolMismatch:
    case HelperControlClientError::requestTooLarge:
    case HelperControlClientError::malformedResponse:
    case HelperControlClientError::mismatchedResponse:
    case HelperControlClientError::sessionOwnershipMismatch:
        lastFailure_ = Failure::protocolMismatch();
        state_ = State::faulted(Failure::protocolMismatch());
        return;
    }
    // Reached for an error case outside the listed ones.
    lastFailure_ = Failure::unexpectedClientFailure();
    state_ = State::reconnectRequired();
}

// Only a faulted loop suppresses the revision; in any other state the same revision is tried again
// on the next pass.
void AgentControlLoop::suppressRetry(std::uint64_t preferenceRevision) {
    if (std::holds_alternative<State::Faulted>(state_.value)) {
        retrySuppressedPreferenceRevision_ = preferenceRevision;
    }
}

// Only a session can hold a confirmation; other states are left as they are.
void AgentControlLoop::dropConfirmation() {
    if (auto* held = std::get_if<State::Session>(&state_.value)) {
        held->session.confirmation.reset();
    }
}

asio::awaitable<void> AgentControlLoop::handleUpdateResult(const UpdateControlResult& result,
                                                           const ControlUpdateRequest& request,
                                                           const AgentControlFrame& frame,
                                                           MonotonicInstant requestStartedAt,
                                                           std::uint64_t epoch) {
    const std::uint64_t revision = frame.preferenceRevision();
    std::optional<ControlApplicationReceipt> renewedReceipt;
    std::optional<LeaseDuration> renewedLease;
    // Applied and Raised both carry a receipt and a renewed lease and are handled alike, so
    // renewedLease is set whenever renewedReceipt is.
    if (const auto* applied = std::get_if<UpdateControlResult::Applied>(&result.value)) {
        renewedReceipt = applied->receipt;
        renewedLease = applied->renewedLease;
    } else if (const auto* raised = std::get_if<UpdateControlResult::Raised>(&result.value)) {
        renewedReceipt = raised->receipt;
        renewedLease = raised->renewedLease;
    }

    if (renewedReceipt) {
        const auto deadline = deadlineCalculator_.deadline(requestStartedAt, *renewedLease);
        bool restoreSession = true;
        // The checks run in order: receipt, overflow, then time. For example, a request started at
        // t with a renewed lease of 30 gives a deadline of t+30, and a reply read at t+30 or later
        // is restored.
        if (!receiptValidator_.matches(*renewedReceipt, request)) {
            lastFailure_ = Failure::receiptMismatch();
        } else if (!deadline) {
            lastFailure_ = Failure::leaseDeadlineOverflow();
        } else if (clock_->now() >= *deadline) {
            // The renewal arrived after its own lease was over.
            lastFailure_ = Failure::leaseExpired();
        } else {
            restoreSession = false;
            auto* held = std::get_if<State::Session>(&state_.value);
            // The session must still be the one the request named; another session, or none, needs
            // a reconnect.
            if (held && held->session.sessionID == request.sessionID) {
                held->session.leaseDeadline = *deadline;
                held->session.confirmation = HelperControlConfirmation{
                    .sessionID = held->session.sessionID,
                    .preferenceRevision = revision,
                    .receipt = *renewedReceipt,
                    .leaseDeadline = *deadline,
                };
                // The next sequence follows the helper's receipt, not the sequence that was sent.
                held->session.nextSequence = sequenceAfter(renewedReceipt->sequence);
            } else {
                state_ = State::reconnectRequired();
                lastFailure_ = Failure::updateRejected(UpdateControlRejection::wrongSession);
            }
        }
        if (restoreSession) {
            co_await restore(request.sessionID, epoch);
        }
    } else if (const auto* duplicate = std::get_if<UpdateControlResult::Duplicate>(&result.value)) {
        co_await acceptDuplicate(duplicate->receipt, request, epoch);
    } else if (const auto* expired = std::get_if<UpdateControlResult::Expired>(&result.value)) {
        // The helper reports the lease already over, together with its restoration. The revision
        // is suppressed only if that restoration faulted the loop.
        lastFailure_ = Failure::leaseExpired();
        finishRestoration(expired->restoration);
    } else if (const auto* expiredDuringIO =
                   std::get_if<UpdateControlResult::ExpiredDuringIO>(&result.value)) {
        // Here, and for Relinquished and ApplicationFailed, the revision is suppressed whatever
        // the restoration gives, so the same preference is not sent again.
        retrySuppressedPreferenceRevision_ = revision;
        lastFailure_ = Failure::leaseExpired();
        finishRestoration(expiredDuringIO->restoration);
    } else if (const auto* relinquished = std::get_if<UpdateControlResult::Relinquished>(&result.value)) {
        retrySuppressedPreferenceRevision_ = revision;
        // The apply failure is recorded only when the restoration reached idle; otherwise the
        // restoration's own failure stands.
        if (finishRestoration(relinquished->restoration)) {
            lastFailure_ = Failure::controlApplyFailed(ControlApplyFailureReason::unknown);
        }
    } else if (const auto* rejected = std::get_if<UpdateControlResult::Rejected>(&result.value)) {
        co_await handleUpdateRejection(rejected->reason, request, epoch);
    } else if (const auto* failed = std::get_if<UpdateControlResult::ApplicationFailed>(&result.value)) {
        retrySuppressedPreferenceRevision_ = revision;
        if (finishRestoration(failed->restoration)) {
            lastFailure_ = Failure::controlApplyFailed(failed->reason);
        }
    }
    // Any outcome that left the loop faulted also suppresses the revision.
    suppressRetry(revision);
}

asio::awaitable<void> AgentControlLoop::acceptDuplicate(const ControlApplicationReceipt& receipt,
                                                        const ControlUpdateRequest& request,
                                                        std::uint64_t epoch) {
    auto* held = std::get_if<State::Session>(&state_.value);
    // A receipt that does not match, or a session that has changed, is given back to macOS by the
    // session ID the request named.
    if (!receiptValidator_.matches(receipt, request) || !held ||
        held->session.sessionID != request.sessionID) {
        lastFailure_ = Failure::receiptMismatch();
        co_await restore(request.sessionID, epoch);
        co_return;
    }
    // A duplicate renews nothing: the lease deadline stays.
    AgentControlSession& session = held->session;
    // The sequence still moves past the receipt, so the next update does not reuse it.
    session.nextSequence = sequenceAfter(receipt.sequence);
    // A confirmation whose own deadline has passed is dropped.
    if (session.confirmation && clock_->now() >= session.confirmation->leaseDeadline) {
        session.confirmation.reset();
    }
    // Recorded even when the session goes on; the coordinator still trusts the helper after it.
    lastFailure_ = Failure::duplicateDidNotRenew();
    if (clock_->now() < session.leaseDeadline) {
        co_return;
    }
    co_await restore(request.sessionID, epoch);
}

// Sequence and deadline rejections give the named session back. Rejections that mean no usable
// session on the helper side need a reconnect.
asio::awaitable<void> AgentControlLoop::handleUpdateRejection(UpdateControlRejection rejection,
                                                              const ControlUpdateRequest& request,
                                                              std::uint64_t epoch) {
    lastFailure_ = Failure::updateRejected(rejection);
    switch (rejection) {
    case UpdateControlRejection::deadlineOverflow:
    case UpdateControlRejection::firstSequenceMustBeOne:
    case UpdateControlRejection::sequenceCollision:
    case UpdateControlRejection::staleSequence:
        co_await restore(request.sessionID, epoch);
        co_return;
    case UpdateControlRejection::noActiveSession:
    case UpdateControlRejection::recoveryPersistenceUnavailable:
    case UpdateControlRejection::wrongSession:
        state_ = State::reconnectRequired();
        co_return;
    case UpdateControlRejection::operationInProgress:
        // The session and its next sequence stay: the next pass sends the same sequence again.
        co_return;
    }
}

// Built from state_ and the clock at the moment of the call. A session whose lease deadline has
// passed shows as reconnectRequired, even though state_ still holds it. A confirmation is shown
// only before its own deadline; with one the phase is active, and without one it is reserved.
AgentControlLoopSnapshot AgentControlLoop::currentSnapshot() const {
    const MonotonicInstant now = clock_->now();
    return std::visit(
        Overloaded{
            [&](const State::Session& held) {
                const AgentControlSession& session = held.session;
                std::optional<HelperControlConfirmation> confirmation;
                if (session.confirmation && now < session.confirmation->leaseDeadline) {
                    confirmation = session.confirmation;
                }
                const auto phase = now >= session.leaseDeadline ? AgentControlLoopPhase::reconnectRequired
                                   : confirmation               ? AgentControlLoopPhase::active
                                                                : AgentControlLoopPhase::reserved;
                return AgentControlLoopSnapshot{
                    .phase = phase,
                    .sessionID = session.sessionID,
                    .nextSequence = session.nextSequence,
                    .leaseDeadline = session.leaseDeadline,
                    .confirmation = confirmation,
                    .lastFailure = lastFailure_,
                };
            },
            // A faulted loop reports the failure that faulted it, whatever happened to the field since.
            [&](const State::Faulted& faulted) {
                return withoutSession(AgentControlLoopPhase::faulted, faulted.failure);
            },
            [&](const State::ReconnectRequired&) {
                return withoutSession(AgentControlLoopPhase::reconnectRequired, lastFailure_);
            },
            [&](const State::Idle&) { return withoutSession(AgentControlLoopPhase::idle, lastFailure_); },
        },
        state_.value);
}

} // namespace orvella
