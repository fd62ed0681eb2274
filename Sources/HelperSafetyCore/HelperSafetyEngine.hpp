// The helper's decision core: grants the one leased session, checks every update against it, writes
// the journal ahead of the first fan write, and hands the fans back whenever a session ends.
#pragma once

#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <FanControlContracts/SessionRelease.hpp>
#include <FanControlContracts/SystemControlRestoration.hpp>
#include <HelperSafetyCore/ActiveControlSession.hpp>
#include <HelperSafetyCore/ControlLeasePolicy.hpp>
#include <HelperSafetyCore/ControlResultFactory.hpp>
#include <HelperSafetyCore/DeadlinePollResult.hpp>
#include <HelperSafetyCore/HelperSafetySnapshot.hpp>
#include <HelperSafetyCore/LeaseDeadlineCalculator.hpp>
#include <HelperSafetyCore/RecoveryCoordinator.hpp>
#include <HelperSafetyCore/RestorationRetryResult.hpp>
#include <HelperSafetyCore/SessionIDGenerating.hpp>
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <cstdint>
#include <memory>
#include <optional>

namespace orvella {

// Takes no lock: its owner runs one operation at a time. Hardware and journal work runs inside the
// operation that needs it.
class HelperSafetyEngine {
public:
    // The pause before the first retry of a failed restoration, doubled after every failed retry.
    static constexpr std::uint64_t firstRetryPauseNanoseconds = 1'000'000'000;
    static constexpr std::uint64_t maximumRetryPauseNanoseconds = 60'000'000'000;

    // Starts without a session, in recoveryRequired when the coordinator found a possible override.
    HelperSafetyEngine(std::shared_ptr<const MonotonicClock> clock,
                       std::shared_ptr<SessionIDGenerating> sessionIDGenerator,
                       ControlLeasePolicy leasePolicy, std::shared_ptr<RecoveryCoordinator> recovery);

    HelperSafetySnapshot snapshot() const;
    SessionAcquisitionResult acquire(const AcquireSessionRequest& request);
    UpdateControlResult update(const ControlUpdateRequest& request);
    RestoreSystemControlResult restore(const RestoreSystemControlRequest& request);
    ReleaseSessionResult release(const ReleaseSessionRequest& request);
    DeadlinePollResult pollDeadline();
    // Tries again, after a growing pause, a restoration that failed while no session is active; a
    // failed restoration otherwise waits for someone to ask, and a silent agent never does.
    RestorationRetryResult retryPendingRestoration();

private:
    struct RetrySchedule {
        MonotonicInstant nextAttempt;
        std::uint64_t pauseNanoseconds;
        std::uint32_t attempts;
    };

    SessionAcquisitionResult reserveSession(const AcquireSessionRequest& request);
    UpdateControlResult applyFreshUpdate(const ControlUpdateRequest& request, ActiveControlSession session);
    UpdateControlResult commitApplication(HardwareControlApplyResult applied,
                                          const ControlUpdateRequest& request, ActiveControlSession session,
                                          MonotonicInstant oldDeadline);
    // Removes the session and, when an override may be active, hands the fans back; the next state
    // follows from the restoration.
    RestorationResult endSession();
    bool hasExpired(const ActiveControlSession& session) const;

    std::shared_ptr<const MonotonicClock> clock_;
    std::shared_ptr<SessionIDGenerating> sessionIDGenerator_;
    ControlLeasePolicy leasePolicy_;
    LeaseDeadlineCalculator deadlineCalculator_;
    ControlResultFactory resultFactory_;
    std::shared_ptr<RecoveryCoordinator> recovery_;
    std::optional<ActiveControlSession> activeSession_;
    HelperSafetyState state_;
    std::optional<RetrySchedule> retrySchedule_;
};

} // namespace orvella
