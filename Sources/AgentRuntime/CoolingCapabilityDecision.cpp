// The capability rules in their order.
#include <AgentRuntime/CoolingCapabilityDecision.hpp>
#include <RuntimePrimitives/Overloaded.hpp>
#include <limits>
#include <string>
#include <variant>

namespace orvella {

// The order of checks decides the reason shown. A preview system in a virtual machine reports
// virtualMachine, and a fanless machine is confirmed even without power-event monitoring, because
// that check lives only in the active-fan branch.
CoolingCapability decideCoolingCapability(const AgentRuntimeEnvironment& environment,
                                          bool powerEventMonitoringAvailable,
                                          const FanTopologyObservation& fanTopology) {
    using Reason = CoolingCapability::MonitoringOnlyReason;
    if (environment.virtualized) {
        return CoolingCapability::monitoringOnly(Reason::virtualMachine);
    }
    if (environment.operatingSystem.isPreview) {
        return CoolingCapability::monitoringOnly(Reason::previewOS);
    }
    return std::visit(
        Overloaded{
            [&](const FanTopologyObservation::FanlessConfirmed&) {
                // A model identifier M gives the cell identifier observedFanlessCellPrefix
                // followed by M.
                return CoolingCapability::fanlessConfirmed(std::string(observedFanlessCellPrefix) +
                                                           environment.hardware.modelIdentifier);
            },
            [](const FanTopologyObservation::Ambiguous&) {
                return CoolingCapability::monitoringOnly(Reason::ambiguousFanTopology);
            },
            [&](const FanTopologyObservation::Active& active) {
                // Sleep and wake monitoring only matters when there are fans to control. Without
                // it, the machine is degraded rather than monitoring-only.
                if (!powerEventMonitoringAvailable) {
                    return CoolingCapability::degraded(std::string(powerEventsUnavailableReason));
                }
                const auto& cell = environment.activeControlSupport;
                // The count is range-checked before it is narrowed, so an out-of-range count can
                // never narrow into a value that happens to match the cell's fan count.
                const bool countFits = active.count >= std::numeric_limits<int>::min() &&
                                       active.count <= std::numeric_limits<int>::max();
                // A build without a certified cell, a different model, or any other fan count all
                // land on fanControlNotCertifiedInBuild.
                if (cell && countFits &&
                    cell->matches(environment.hardware, static_cast<int>(active.count))) {
                    return CoolingCapability::controllable(cell->cellID());
                }
                return CoolingCapability::monitoringOnly(Reason::fanControlNotCertifiedInBuild);
            },
        },
        fanTopology.value);
}

// Only a controllable machine keeps the projected status. Of the monitoring-only reasons, only
// fanControlNotCertifiedInBuild maps to notAvailableInBuild; every other case, fanless and
// degraded included, maps to notApplicable.
HelperProvisioningStatus helperStatusForEvaluation(const CoolingCapability& capability,
                                                   HelperProvisioningStatus projectedStatus) {
    return std::visit(
        Overloaded{
            [](const CoolingCapability::MonitoringOnly& monitoringOnly) {
                return monitoringOnly.reason ==
                               CoolingCapability::MonitoringOnlyReason::fanControlNotCertifiedInBuild
                           ? HelperProvisioningStatus::notAvailableInBuild
                           : HelperProvisioningStatus::notApplicable;
            },
            [](const CoolingCapability::FanlessConfirmed&) {
                return HelperProvisioningStatus::notApplicable;
            },
            [](const CoolingCapability::Degraded&) { return HelperProvisioningStatus::notApplicable; },
            [&](const CoolingCapability::Controllable&) { return projectedStatus; },
        },
        capability.value);
}

} // namespace orvella
