// The fixed settings of the control loop, set once at start-up.
#pragma once

#include <FanControlContracts/ContractIdentifiers.hpp>
#include <FanControlContracts/LeaseDuration.hpp>

namespace orvella {

struct AgentControlLoopConfiguration {
    // This agent process, named in every acquire.
    ClientInstanceID clientInstanceID;
    // The lease asked for in every acquire.
    LeaseDuration requestedLease;

    friend bool operator==(const AgentControlLoopConfiguration&,
                           const AgentControlLoopConfiguration&) = default;
};

} // namespace orvella
