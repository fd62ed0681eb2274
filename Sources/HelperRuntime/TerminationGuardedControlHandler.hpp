// Stands in front of the helper's control handler so that, once the termination restore has begun, no
// request still queued on an open connection can take the fans again before the process exits.
#pragma once

#include <AgentHelperIPC/AgentHelperControlHandling.hpp>
#include <HelperRuntime/HelperLifecycleCoordinator.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <memory>

namespace orvella {

class TerminationGuardedControlHandler final : public AgentHelperControlHandling {
public:
    TerminationGuardedControlHandler(std::shared_ptr<AgentHelperControlHandling> handler,
                                     std::shared_ptr<HelperLifecycleCoordinator> lifecycle,
                                     std::shared_ptr<EventLogging> logger);

    AgentHelperHealthSnapshot healthSnapshot() override;
    // Once terminating: rejected(helperNotAppleOwned), logged with the reason "helper_terminating".
    SessionAcquisitionResult acquireSession(const AcquireSessionRequest& request) override;
    // Once terminating: rejected(noActiveSession), since the termination restore ends the session.
    UpdateControlResult updateControl(const ControlUpdateRequest& request) override;
    // Restore and release only ever give the fans back: always passed on.
    RestoreSystemControlResult restoreSystemControl(const RestoreSystemControlRequest& request) override;
    ReleaseSessionResult releaseSession(const ReleaseSessionRequest& request) override;

private:
    std::shared_ptr<AgentHelperControlHandling> handler_;
    std::shared_ptr<HelperLifecycleCoordinator> lifecycle_;
    std::shared_ptr<EventLogging> logger_;
};

} // namespace orvella
