// The initial control state and the blocker table.
#include <AgentServices/CoolingControlStateProjector.hpp>
#include <RuntimePrimitives/Overloaded.hpp>
#include <variant>

namespace orvella {

CoolingControlState CoolingControlStateProjector::initialState(CoolingProfile profile,
                                                               std::uint64_t preferenceRevision) {
    // The effective profile always starts as appleSystem. Only an appleSystem request gets phase
    // appleOwned and demand 0; any other profile gets shadowOnly, no demand and
    // policy_not_evaluated.
    const bool apple = profile == CoolingProfile::appleSystem;
    // The helper status starts as notAvailableInBuild until a real status is projected.
    return CoolingControlState{CoolingControlState::Fields{
        .preferenceRevision = preferenceRevision,
        .requestedProfile = profile,
        .effectiveProfile = CoolingProfile::appleSystem,
        .phase = apple ? CoolingControlPhase::appleOwned : CoolingControlPhase::shadowOnly,
        .helperStatus = HelperProvisioningStatus::notAvailableInBuild,
        .evaluatedDemand = apple ? std::optional<double>(0.0) : std::nullopt,
        .reasonCodes = {apple ? "apple_system_control" : "policy_not_evaluated"},
    }};
}

std::vector<CoolingControlBlocker>
CoolingControlStateProjector::blockers(const CoolingCapability& capability,
                                       HelperProvisioningStatus helperStatus, bool helperConfirmedActive,
                                       bool requiresPhysicalControl) {
    using Code = CoolingControlBlockerCode;
    using Reason = CoolingCapability::MonitoringOnlyReason;
    // Builds a blocker with no detail. Only the degraded case passes a reason along.
    const auto plain = [](Code code) {
        return std::optional<CoolingControlBlocker>(std::in_place, code, std::nullopt);
    };
    const auto found = std::visit(
        Overloaded{
            [&](const CoolingCapability::MonitoringOnly& c) {
                // Two monitoring reasons share noCertifiedCell; every other reason has its own
                // code.
                switch (c.reason) {
                case Reason::noMatchingCertifiedCell:
                case Reason::fanControlNotCertifiedInBuild:
                    return plain(Code::noCertifiedCell);
                case Reason::previewOS:
                    return plain(Code::previewOS);
                case Reason::virtualMachine:
                    return plain(Code::virtualMachine);
                case Reason::ambiguousFanTopology:
                    return plain(Code::ambiguousFanTopology);
                }
                // Reached only by a reason value outside the listed cases.
                return plain(Code::noCertifiedCell);
            },
            [&](const CoolingCapability::FanlessConfirmed&) { return plain(Code::certifiedFanless); },
            [&](const CoolingCapability::Degraded& c) {
                // A degraded machine is always blocked as a safety fault, and its own reason
                // becomes the blocker's detail.
                return std::optional<CoolingControlBlocker>(std::in_place, Code::safetyFault, c.reason);
            },
            [&](const CoolingCapability::Controllable&) -> std::optional<CoolingControlBlocker> {
                // A controllable machine whose preference leaves the fans to macOS has no blocker,
                // whatever the helper status.
                if (!requiresPhysicalControl) {
                    return std::nullopt;
                }
                switch (helperStatus) {
                case HelperProvisioningStatus::notApplicable:
                // Even an authenticated helper blocks with ownershipUnverified until a trusted
                // confirmation is passed in.
                case HelperProvisioningStatus::authenticated:
                    if (helperConfirmedActive) {
                        return std::nullopt;
                    }
                    return plain(Code::ownershipUnverified);
                case HelperProvisioningStatus::notAvailableInBuild:
                    return plain(Code::helperNotAvailableInBuild);
                case HelperProvisioningStatus::notRegistered:
                    return plain(Code::helperNotRegistered);
                case HelperProvisioningStatus::requiresApproval:
                    return plain(Code::helperApprovalRequired);
                case HelperProvisioningStatus::approvalRevoked:
                    return plain(Code::helperApprovalRevoked);
                case HelperProvisioningStatus::enabledAwaitingAuthentication:
                    return plain(Code::helperNotAuthenticated);
                case HelperProvisioningStatus::notFound:
                    return plain(Code::helperNotFound);
                // A faulted helper and an out-of-range status are both shown as safetyFault.
                case HelperProvisioningStatus::faulted:
                    return plain(Code::safetyFault);
                }
                return plain(Code::safetyFault);
            },
        },
        capability.value);
    // The result is an empty vector when nothing blocks, and otherwise exactly one element.
    if (!found) {
        return {};
    }
    return {*found};
}

} // namespace orvella
