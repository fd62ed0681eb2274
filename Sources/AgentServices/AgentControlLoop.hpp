// The agent's only speaker of the helper protocol. It turns each frame into the session protocol (acquire
// a leased session, one update per pass with the next sequence number, restore or release to give the
// fans back), and reports what happened as a snapshot. It never decides a demand, has no timer and never
// throws: every helper rejection, fault, expiry or transport error becomes a failure value and a state.
//
// Its state lives on a strand and its operations are coroutines on that strand, one at a time between
// suspensions: while an operation waits for the helper, the quick operations (snapshots, a declared
// connection loss) run and see the state as it stands, and the other helper operations are refused as
// busy. Every helper request carries the loop's connection epoch; a reply that comes back under an older
// epoch is dropped. Always held by a shared_ptr: an operation keeps the loop alive until it ends.
#pragma once

#include <AgentServices/AgentControlFrame.hpp>
#include <AgentServices/AgentControlLoopConfiguration.hpp>
#include <AgentServices/AgentControlLoopFailure.hpp>
#include <AgentServices/AgentControlLoopSnapshot.hpp>
#include <AgentServices/AgentControlLoopState.hpp>
#include <AgentServices/ConservativeLeaseDeadline.hpp>
#include <AgentServices/ControlReceiptValidator.hpp>
#include <AgentServices/ControlRequestIDGenerating.hpp>
#include <FanControlContracts/HelperControlClient.hpp>
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/strand.hpp>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace orvella {

class AgentControlLoop : public std::enable_shared_from_this<AgentControlLoop> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Idle, no failure, not busy, epoch 0, no suppressed revision.
    static std::shared_ptr<AgentControlLoop>
    make(asio::any_io_executor executor, std::shared_ptr<HelperControlClient> client,
         std::shared_ptr<const MonotonicClock> clock,
         std::shared_ptr<ControlRequestIDGenerating> requestIDGenerator,
         AgentControlLoopConfiguration configuration);
    AgentControlLoop(Passkey, asio::any_io_executor executor, std::shared_ptr<HelperControlClient> client,
                     std::shared_ptr<const MonotonicClock> clock,
                     std::shared_ptr<ControlRequestIDGenerating> requestIDGenerator,
                     AgentControlLoopConfiguration configuration);

    // One pass: makes sure a usable session is held (restoring an expired, exhausted or doubtful one and
    // acquiring a fresh one in the same pass) and sends the frame as the session's next update. A frame of
    // the suppressed revision makes no request at all.
    asio::awaitable<AgentControlLoopSnapshot> periodicUpdate(AgentControlFrame frame);
    // Ends a held session by releasing it; from faulted or reconnectRequired, reconnects and restores.
    asio::awaitable<AgentControlLoopSnapshot> releaseControl();
    // Gives fan control back to macOS: restores the held session, or whatever the helper holds.
    asio::awaitable<AgentControlLoopSnapshot> restoreAppleControl();
    // The helper session's continuity is lost: replies still in flight become stale and the next pass
    // reconnects. Runs even while another operation waits for the helper.
    asio::awaitable<AgentControlLoopSnapshot> connectionInterrupted();
    asio::awaitable<AgentControlLoopSnapshot> snapshot();
    asio::awaitable<AgentControlLoopSnapshot> makeSnapshot();
    asio::awaitable<bool> hasSuppressedAttempt();
    // In idle only: forgets the suppressed revision and the last failure.
    asio::awaitable<AgentControlLoopSnapshot> clearSuppressedAttemptIfAppleOwned();
    // In faulted only: no further request is made for frames of this preference revision.
    asio::awaitable<void> suppressRetryIfFaulted(std::uint64_t preferenceRevision);

private:
    // Marks the operation as running on construction and as ended on destruction, whichever way it ends.
    class OperationScope;

    // Held by each operation's frame, so that the loop outlives whatever the operation still touches.
    using KeepAlive = std::shared_ptr<AgentControlLoop>;

    template <typename T> asio::awaitable<T> onStrand(asio::awaitable<T> operation);

    asio::awaitable<AgentControlLoopSnapshot> periodicUpdateOnStrand(KeepAlive, AgentControlFrame frame);
    asio::awaitable<AgentControlLoopSnapshot> releaseControlOnStrand(KeepAlive);
    asio::awaitable<AgentControlLoopSnapshot> restoreAppleControlOnStrand(KeepAlive);
    asio::awaitable<AgentControlLoopSnapshot> connectionInterruptedOnStrand(KeepAlive);
    asio::awaitable<AgentControlLoopSnapshot> makeSnapshotOnStrand(KeepAlive);
    asio::awaitable<bool> hasSuppressedAttemptOnStrand(KeepAlive);
    asio::awaitable<AgentControlLoopSnapshot> clearSuppressedAttemptOnStrand(KeepAlive);
    asio::awaitable<bool> suppressRetryOnStrand(KeepAlive, std::uint64_t preferenceRevision);

    // The busy rule: the epoch of the new operation, or none (with operationInProgress as the failure)
    // when another one runs.
    std::optional<std::uint64_t> beginOperation();
    bool isStale(std::uint64_t epoch) const { return epoch != connectionEpoch_; }

    asio::awaitable<bool> prepareSession(std::uint64_t epoch);
    asio::awaitable<bool> acquireSession(std::uint64_t epoch);
    asio::awaitable<bool> handleAcquisition(const SessionAcquisitionResult& result,
                                            MonotonicInstant requestStartedAt, std::uint64_t epoch);
    asio::awaitable<bool> reserve(const SessionGrant& grant, MonotonicInstant requestStartedAt,
                                  std::uint64_t epoch);
    // True when macOS control is confirmed and the loop is idle.
    asio::awaitable<bool> restore(std::optional<SessionID> sessionID, std::uint64_t epoch);
    // Reconnects, then restores whatever the helper holds.
    asio::awaitable<void> reconnectAndRestore(std::uint64_t epoch);
    bool finishRestoration(const RestorationResult& result);
    asio::awaitable<void> releaseSession(AgentControlSession session, std::uint64_t epoch);
    void handleClientError(std::exception_ptr error);
    void suppressRetry(std::uint64_t preferenceRevision);
    // The held session without its confirmation, when one is held.
    void dropConfirmation();

    asio::awaitable<void> handleUpdateResult(const UpdateControlResult& result,
                                             const ControlUpdateRequest& request,
                                             const AgentControlFrame& frame,
                                             MonotonicInstant requestStartedAt, std::uint64_t epoch);
    asio::awaitable<void> acceptDuplicate(const ControlApplicationReceipt& receipt,
                                          const ControlUpdateRequest& request, std::uint64_t epoch);
    asio::awaitable<void> handleUpdateRejection(UpdateControlRejection rejection,
                                                const ControlUpdateRequest& request, std::uint64_t epoch);

    AgentControlLoopSnapshot currentSnapshot() const;

    asio::strand<asio::any_io_executor> strand_;
    const std::shared_ptr<HelperControlClient> client_;
    const std::shared_ptr<const MonotonicClock> clock_;
    const std::shared_ptr<ControlRequestIDGenerating> requestIDGenerator_;
    const AgentControlLoopConfiguration configuration_;
    const ConservativeLeaseDeadline deadlineCalculator_{};
    const ControlReceiptValidator receiptValidator_{};
    // Touched only on strand_.
    AgentControlLoopState state_;
    std::optional<AgentControlLoopFailure> lastFailure_;
    bool operationInProgress_ = false;
    // The generation of the helper connection as the loop sees it; only grows, wrapping at 2^64.
    std::uint64_t connectionEpoch_ = 0;
    // The preference revision for which no further helper request may be made.
    std::optional<std::uint64_t> retrySuppressedPreferenceRevision_;
};

} // namespace orvella
