// The helper's answer to every agent request: health from the safety snapshot, everything else through
// the state machine, with one log event per outcome worth keeping.
#pragma once

#include <AgentHelperIPC/AgentHelperControlHandling.hpp>
#include <HelperSafetyCore/HelperSafetyStateMachine.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <memory>

namespace orvella {

// The health state at the same position as the safety state; both list the same eight cases.
AgentHelperHealthState agentHelperHealthState(HelperSafetyState state);

class HelperSafetyControlHandler final : public AgentHelperControlHandling {
public:
    // The profile is fixed at start for the life of the process.
    HelperSafetyControlHandler(std::shared_ptr<HelperSafetyStateMachine> machine,
                               AgentHelperAdapterProfile adapterProfile,
                               std::shared_ptr<EventLogging> logger);

    AgentHelperHealthSnapshot healthSnapshot() override;
    // Refused without reaching the state machine when no supported hardware was found at start.
    SessionAcquisitionResult acquireSession(const AcquireSessionRequest& request) override;
    UpdateControlResult updateControl(const ControlUpdateRequest& request) override;
    RestoreSystemControlResult restoreSystemControl(const RestoreSystemControlRequest& request) override;
    ReleaseSessionResult releaseSession(const ReleaseSessionRequest& request) override;

private:
    void logAcquisition(const SessionAcquisitionResult& result);
    void logExceptionalUpdate(const UpdateControlResult& result);
    void logRestore(const RestoreSystemControlResult& result);
    void logRelease(const ReleaseSessionResult& result);
    void logUpdateRestoration(std::string_view outcome, const RestorationResult& restoration);

    std::shared_ptr<HelperSafetyStateMachine> machine_;
    AgentHelperAdapterProfile adapterProfile_;
    std::shared_ptr<EventLogging> logger_;
};

} // namespace orvella
