// The helper's side of the control protocol: what the request router hands each decoded request to.
#pragma once

#include <AgentHelperIPC/AgentHelperHealthSnapshot.hpp>
#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <FanControlContracts/SessionRelease.hpp>
#include <FanControlContracts/SystemControlRestoration.hpp>

namespace orvella {

// Called only by the router, under its lock, so its operations never run at once. Every outcome, refusals
// included, is a result value; nothing here throws, and nothing may call back into the router.
class AgentHelperControlHandling {
public:
    virtual ~AgentHelperControlHandling() = default;

    virtual AgentHelperHealthSnapshot healthSnapshot() = 0;
    virtual SessionAcquisitionResult acquireSession(const AcquireSessionRequest& request) = 0;
    virtual UpdateControlResult updateControl(const ControlUpdateRequest& request) = 0;
    // The router also calls this, naming the session, for a connection that was lost.
    virtual RestoreSystemControlResult restoreSystemControl(const RestoreSystemControlRequest& request) = 0;
    virtual ReleaseSessionResult releaseSession(const ReleaseSessionRequest& request) = 0;
};

} // namespace orvella
