// The one entry to the safety engine for every caller: the control handler, the deadline monitor,
// start-up recovery and termination.
#pragma once

#include <HelperSafetyCore/ControlLeasePolicy.hpp>
#include <HelperSafetyCore/FanControlHardwareAdapter.hpp>
#include <HelperSafetyCore/HelperSafetyEngine.hpp>
#include <HelperSafetyCore/RecoveryJournal.hpp>
#include <HelperSafetyCore/SessionIDGenerating.hpp>
#include <HelperSafetyCore/SynchronousOperationGate.hpp>
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <memory>

namespace orvella {

// Every operation holds the gate for its whole length, hardware waits and journal flushes included, so
// a caller on another thread may wait for seconds; only a same-thread re-entry gets a busy answer.
class HelperSafetyStateMachine {
public:
    // Reads the journal once, through the recovery coordinator it builds.
    HelperSafetyStateMachine(std::shared_ptr<const MonotonicClock> clock,
                             std::shared_ptr<FanControlHardwareAdapter> adapter,
                             std::shared_ptr<RecoveryJournal> journal,
                             std::shared_ptr<SessionIDGenerating> sessionIDGenerator,
                             ControlLeasePolicy leasePolicy);

    HelperSafetySnapshot snapshot();
    SessionAcquisitionResult acquireSession(const AcquireSessionRequest& request);
    UpdateControlResult updateControl(const ControlUpdateRequest& request);
    RestoreSystemControlResult restoreSystemControl(const RestoreSystemControlRequest& request);
    ReleaseSessionResult releaseSession(const ReleaseSessionRequest& request);
    DeadlinePollResult pollDeadline();
    RestorationRetryResult retryPendingRestoration();

private:
    SynchronousOperationGate operationGate_;
    HelperSafetyEngine engine_;
};

} // namespace orvella
