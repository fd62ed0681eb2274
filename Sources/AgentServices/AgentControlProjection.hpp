// What every operation of the control lifecycle returns: the helper status as the user should see it, the
// loop's phase, a confirmation only when it can be trusted, the loop's last failure and whether the agent
// is terminating.
#pragma once

#include <AgentServices/AgentControlLoopFailure.hpp>
#include <AgentServices/AgentControlLoopPhase.hpp>
#include <AgentServices/HelperControlConfirmation.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <optional>

namespace orvella {

struct AgentControlProjection {
    HelperProvisioningStatus helperStatus;
    AgentControlLoopPhase phase;
    std::optional<HelperControlConfirmation> confirmation;
    std::optional<AgentControlLoopFailure> lastFailure;
    bool isTerminating = false;

    // The failure code shown to the user, if the last failure has one.
    std::optional<CoolingControlFailureCode> coolingControlFailure() const {
        return coolingControlFailureCode(lastFailure);
    }

    friend bool operator==(const AgentControlProjection&, const AgentControlProjection&) = default;
};

} // namespace orvella
