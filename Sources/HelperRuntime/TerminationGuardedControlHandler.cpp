// Refusing new control once the helper is on its way out.
#include <HelperRuntime/TerminationGuardedControlHandler.hpp>
#include <optional>

namespace orvella {

namespace {
// Shared by both rejections below so that the log names the real reason, which the returned
// rejection case does not carry.
const EventMetadata terminating{{"reason", "helper_terminating"}};
} // namespace

TerminationGuardedControlHandler::TerminationGuardedControlHandler(
    std::shared_ptr<AgentHelperControlHandling> handler,
    std::shared_ptr<HelperLifecycleCoordinator> lifecycle, std::shared_ptr<EventLogging> logger)
    : handler_(std::move(handler)), lifecycle_(std::move(lifecycle)), logger_(std::move(logger)) {}

AgentHelperHealthSnapshot TerminationGuardedControlHandler::healthSnapshot() {
    return handler_->healthSnapshot();
}

SessionAcquisitionResult
TerminationGuardedControlHandler::acquireSession(const AcquireSessionRequest& request) {
    std::optional<SessionAcquisitionResult> result;
    // The lambda is the only thing that fills result; when runUnlessTerminating returns false the
    // real handler never sees the request and result is never read.
    if (!lifecycle_->runUnlessTerminating([&] { result = handler_->acquireSession(request); })) {
        logger_->record(ThermalLogLevel::warning, "helper.acquire_rejected", terminating);
        // helperNotAppleOwned is reused as the refusal case for a helper that is shutting down;
        // only the log line tells the two situations apart.
        return SessionAcquisitionResult::rejected(SessionAcquisitionRejection::helperNotAppleOwned);
    }
    return *result;
}

// Guarded the same way as acquireSession, because a queued update could otherwise take the fans
// back after the termination restore.
UpdateControlResult TerminationGuardedControlHandler::updateControl(const ControlUpdateRequest& request) {
    std::optional<UpdateControlResult> result;
    if (!lifecycle_->runUnlessTerminating([&] { result = handler_->updateControl(request); })) {
        logger_->record(ThermalLogLevel::warning, "helper.update_rejected", terminating);
        return UpdateControlResult::rejected(UpdateControlRejection::noActiveSession);
    }
    return *result;
}

RestoreSystemControlResult
TerminationGuardedControlHandler::restoreSystemControl(const RestoreSystemControlRequest& request) {
    // Not wrapped in runUnlessTerminating, so a request to give the fans back still reaches the
    // handler while the helper terminates.
    return handler_->restoreSystemControl(request);
}

ReleaseSessionResult TerminationGuardedControlHandler::releaseSession(const ReleaseSessionRequest& request) {
    return handler_->releaseSession(request);
}

} // namespace orvella
