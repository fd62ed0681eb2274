// The facts the agent's capability is decided from, fixed for the life of the process.
#pragma once

#include <AgentServices/ActiveFanControlSupport.hpp>
#include <DomainModels/HardwareIdentity.hpp>
#include <DomainModels/OperatingSystemIdentity.hpp>
#include <optional>

namespace orvella {

struct AgentRuntimeEnvironment {
    HardwareIdentity hardware;
    OperatingSystemIdentity operatingSystem;
    bool virtualized = false;
    // The one cell on which this build may drive the fans; none: no machine is controllable.
    std::optional<ActiveFanControlSupport> activeControlSupport;
};

} // namespace orvella
