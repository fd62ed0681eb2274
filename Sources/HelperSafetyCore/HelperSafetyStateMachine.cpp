// Each engine operation behind the gate, with its busy answer.
#include <HelperSafetyCore/HelperSafetyStateMachine.hpp>

namespace orvella {

// The coordinator is built here from the adapter and journal and shared with the engine. The
// engine's constructor asks it at once whether an override may be active, which decides the
// starting state.
HelperSafetyStateMachine::HelperSafetyStateMachine(std::shared_ptr<const MonotonicClock> clock,
                                                   std::shared_ptr<FanControlHardwareAdapter> adapter,
                                                   std::shared_ptr<RecoveryJournal> journal,
                                                   std::shared_ptr<SessionIDGenerating> sessionIDGenerator,
                                                   ControlLeasePolicy leasePolicy)
    : engine_(std::move(clock), std::move(sessionIDGenerator), leasePolicy,
              std::make_shared<RecoveryCoordinator>(std::move(adapter), std::move(journal))) {}

HelperSafetySnapshot HelperSafetyStateMachine::snapshot() {
    // Reads through inspect, which takes no busy answer, unlike every operation below.
    return operationGate_.inspect([&] { return engine_.snapshot(); });
}

SessionAcquisitionResult HelperSafetyStateMachine::acquireSession(const AcquireSessionRequest& request) {
    // The first argument is the answer returned when the gate does not run the engine call; each
    // operation has its own operationInProgress value.
    return operationGate_.perform(
        SessionAcquisitionResult::rejected(SessionAcquisitionRejection::operationInProgress),
        [&] { return engine_.acquire(request); });
}

UpdateControlResult HelperSafetyStateMachine::updateControl(const ControlUpdateRequest& request) {
    return operationGate_.perform(UpdateControlResult::rejected(UpdateControlRejection::operationInProgress),
                                  [&] { return engine_.update(request); });
}

RestoreSystemControlResult
HelperSafetyStateMachine::restoreSystemControl(const RestoreSystemControlRequest& request) {
    return operationGate_.perform(
        RestoreSystemControlResult::rejected(RestoreRequestRejection::operationInProgress),
        [&] { return engine_.restore(request); });
}

ReleaseSessionResult HelperSafetyStateMachine::releaseSession(const ReleaseSessionRequest& request) {
    return operationGate_.perform(
        ReleaseSessionResult::rejected(ReleaseSessionRejection::operationInProgress),
        [&] { return engine_.release(request); });
}

DeadlinePollResult HelperSafetyStateMachine::pollDeadline() {
    // A busy poll reports operationInProgress, so a lease check that finds the gate held simply
    // waits for the monitor's next look.
    return operationGate_.perform(DeadlinePollResult::operationInProgress(),
                                  [&] { return engine_.pollDeadline(); });
}

RestorationRetryResult HelperSafetyStateMachine::retryPendingRestoration() {
    // The retry follows the same pattern: a busy gate yields OperationInProgress and leaves the
    // engine's retry schedule untouched.
    return operationGate_.perform(RestorationRetryResult{RestorationRetryResult::OperationInProgress{}},
                                  [&] { return engine_.retryPendingRestoration(); });
}

} // namespace orvella
