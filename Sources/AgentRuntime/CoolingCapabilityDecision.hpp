// What the machine may do with its fans, decided from the fixed facts of the process and the fan topology
// of one pass, and the helper status the control state is evaluated with.
#pragma once

#include <AgentRuntime/AgentRuntimeEnvironment.hpp>
#include <DomainModels/CoolingCapability.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <SystemMetrics/FanTopologyObservation.hpp>
#include <string_view>

namespace orvella {

// The cell identifier of a machine observed to have no fans is this prefix and its model identifier.
inline constexpr std::string_view observedFanlessCellPrefix = "observed-fnum-zero:";
inline constexpr std::string_view powerEventsUnavailableReason =
    "Sleep/wake monitoring is unavailable; fan control is disabled.";

// The first rule that applies: a virtual machine, a preview system, no fans, an ambiguous fan count and
// missing sleep and wake notifications each rule control out, in this order; then only the certified
// cell's model with exactly its number of fans is controllable.
CoolingCapability decideCoolingCapability(const AgentRuntimeEnvironment& environment,
                                          bool powerEventMonitoringAvailable,
                                          const FanTopologyObservation& fanTopology);

// A controllable machine shows the helper's own status; a build without the certified cell shows the
// helper as not available in this build; every other machine has no use for it.
HelperProvisioningStatus helperStatusForEvaluation(const CoolingCapability& capability,
                                                   HelperProvisioningStatus projectedStatus);

} // namespace orvella
