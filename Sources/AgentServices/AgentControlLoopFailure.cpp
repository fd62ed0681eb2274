// The user-visible code of a loop failure.
#include <AgentServices/AgentControlLoopFailure.hpp>
#include <RuntimePrimitives/Overloaded.hpp>

namespace orvella {
namespace {

// Each helper reason has its namesake among the user-visible codes.
CoolingControlFailureCode namesake(ControlApplyFailureReason reason) {
    // Every listed reason has its own case with its same-named code, so a code here always repeats
    // what the helper said.
    switch (reason) {
    case ControlApplyFailureReason::manualModeNotConfirmed:
        return CoolingControlFailureCode::manualModeNotConfirmed;
    case ControlApplyFailureReason::targetReadbackMismatch:
        return CoolingControlFailureCode::targetReadbackMismatch;
    case ControlApplyFailureReason::tachometerResponseNotObserved:
        return CoolingControlFailureCode::tachometerResponseNotObserved;
    case ControlApplyFailureReason::ioFailure:
        return CoolingControlFailureCode::ioFailure;
    case ControlApplyFailureReason::unknown:
        return CoolingControlFailureCode::unknown;
    case ControlApplyFailureReason::hardwareProfileMismatch:
        return CoolingControlFailureCode::hardwareProfileMismatch;
    case ControlApplyFailureReason::ownershipStateContradictory:
        return CoolingControlFailureCode::ownershipStateContradictory;
    case ControlApplyFailureReason::ownershipLost:
        return CoolingControlFailureCode::ownershipLost;
    case ControlApplyFailureReason::restorationNotConfirmed:
        return CoolingControlFailureCode::restorationNotConfirmed;
    }
    // Reached only by a reason value outside the listed cases; it is shown as unknown.
    return CoolingControlFailureCode::unknown;
}

} // namespace

// Only two kinds of failure give the user a code: a frame the helper could not apply, and a
// restoration fault where macOS ownership went unverified. Rejections, other restoration faults
// and every payload-free condition, such as leaseExpired or connectionInterrupted, fall to the
// generic lambda and give none.
std::optional<CoolingControlFailureCode> coolingControlFailureCode(const AgentControlLoopFailure& failure) {
    return std::visit(
        Overloaded{
            [](const AgentControlLoopFailure::ControlApplyFailed& c)
                -> std::optional<CoolingControlFailureCode> { return namesake(c.reason); },
            [](const AgentControlLoopFailure::RestorationFaulted& c)
                -> std::optional<CoolingControlFailureCode> {
                // Only this fault maps to a code. Any other restoration fault stays out of the
                // user's view.
                if (c.fault == RestorationFault::appleOwnershipUnverified) {
                    return CoolingControlFailureCode::restorationNotConfirmed;
                }
                return std::nullopt;
            },
            [](const auto&) -> std::optional<CoolingControlFailureCode> { return std::nullopt; },
        },
        failure.value);
}

std::optional<CoolingControlFailureCode>
coolingControlFailureCode(const std::optional<AgentControlLoopFailure>& lastFailure) {
    // With no last failure there is no code, so a loop that has not failed shows none.
    return lastFailure ? coolingControlFailureCode(*lastFailure) : std::nullopt;
}

} // namespace orvella
