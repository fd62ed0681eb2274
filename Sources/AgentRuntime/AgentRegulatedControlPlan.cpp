// The control plan's rules and the preview it overrides.
#include <AgentRuntime/AgentRegulatedControlPlan.hpp>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <variant>

namespace orvella {
namespace {

// The cap that mergedReasonCodes applies to its result.
constexpr std::size_t maximumReasonCodes = 16;

// Maps each relinquish reason to its code. The return after the switch covers a value outside the
// listed enumerators, which gets the temperature code.
std::string_view relinquishCode(CoolingComfortRelinquishReason reason) {
    switch (reason) {
    case CoolingComfortRelinquishReason::belowEngagementThreshold:
        return "comfort_below_engagement_threshold";
    case CoolingComfortRelinquishReason::belowReleaseThreshold:
        return "comfort_release_dwell_complete";
    case CoolingComfortRelinquishReason::requiredTemperatureUnavailable:
        return "required_temperature_unavailable";
    }
    return "required_temperature_unavailable";
}

} // namespace

// Every preview with the override's profile is replaced, not only the first.
std::vector<CoolingProfilePreview>
AgentRegulatedControlPlan::replacingSelectedPreview(std::vector<CoolingProfilePreview> previews) const {
    if (!previewOverride) {
        return previews;
    }
    bool replaced = false;
    for (CoolingProfilePreview& preview : previews) {
        if (preview.profile() == previewOverride->profile()) {
            preview = *previewOverride;
            replaced = true;
        }
    }
    if (!replaced) {
        previews.push_back(*previewOverride);
    }
    return previews;
}

// Any std::exception from building the frame becomes none. regulatedControlPlan then falls back to
// macOS control.
std::optional<AgentControlFrame> makeControlFrame(std::uint64_t preferenceRevision, NormalizedDemand demand,
                                                  const std::vector<std::string>& reasonCodes) {
    try {
        return AgentControlFrame(preferenceRevision, demand, reasonCodes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

AgentRegulatedControlPlan regulatedControlPlan(const AgentControlPlanInputs& inputs,
                                               CoolingComfortController& comfortController,
                                               const CoolingDemandArbiter& demandArbiter,
                                               const ControlFrameMaking& makeFrame) {
    const CoolingControlState& requested = inputs.requestedState;
    const bool coolNowActive = requested.coolNow().has_value();
    // A hand-back preview shows demand 0, is marked as not simulated, and carries the requested
    // state's codes plus the given one, merged under the 16-code cap.
    const auto handBack = [&](std::string_view code) {
        return CoolingProfilePreview(requested.requestedProfile(), 0,
                                     mergedReasonCodes(requested.reasonCodes(), {std::string(code)}), false);
    };

    // Checked first, so an uncontrollable machine never reaches the thermal-pressure or comfort
    // steps.
    if (!std::holds_alternative<CoolingCapability::Controllable>(inputs.capability.cooling.value)) {
        comfortController.reset();
        return {AgentControlDirective::ineligible(), std::nullopt};
    }
    // With Cool Now active, a macOS request does not stop here and goes on through the comfort
    // controller like any other profile.
    if (requested.requestedProfile() == CoolingProfile::appleSystem && !coolNowActive) {
        comfortController.reset();
        return {AgentControlDirective::appleSystem(), std::nullopt};
    }
    // This comes after the macOS check, so a plain macOS request gets no hand-back preview here.
    // Every other request, Cool Now included, gets one with the pressure code.
    if (inputs.thermalState == ProductThermalState::serious ||
        inputs.thermalState == ProductThermalState::critical) {
        comfortController.reset();
        return {AgentControlDirective::appleSystem(), handBack(osThermalPressureRestoreCode)};
    }

    // A NaN or infinite temperature counts as unavailable for the comfort controller. The raw
    // optional still goes to the arbiter below.
    const bool temperatureAvailable = inputs.temperature && std::isfinite(*inputs.temperature);
    // A missing evaluated demand counts as 0. The controller is not reset on this path, so its
    // state carries over to the next evaluation.
    const CoolingComfortDecision decision =
        comfortController.evaluate(requested.evaluatedDemand().value_or(0), inputs.deterministicDemand,
                                   coolNowActive, temperatureAvailable, inputs.now);
    if (const auto* relinquished = decision.relinquished()) {
        return {AgentControlDirective::appleSystem(), handBack(relinquishCode(relinquished->reason))};
    }
    // When the decision is not relinquished, it is treated as a request.
    const auto& request = *decision.requested();
    const std::vector<std::string> reasons = mergedReasonCodes(requested.reasonCodes(), request.reasonCodes);
    // Cool Now passes NormalizedDemand::maximum as the arbiter's last argument; otherwise none is
    // passed.
    const AgentCoolingDecision arbitrated =
        demandArbiter.decideCustom(request.demand, inputs.temperature, reasons,
                                   coolNowActive ? std::optional(NormalizedDemand::maximum) : std::nullopt);
    const auto* demand = arbitrated.requested();
    // When the arbiter requests nothing, the fans go to macOS with no override, so the simulated
    // preview stands.
    if (!demand) {
        return {AgentControlDirective::appleSystem(), std::nullopt};
    }
    auto frame = makeFrame(requested.preferenceRevision(), demand->value(), demand->reasonCodes());
    if (!frame) {
        return {AgentControlDirective::appleSystem(), std::nullopt};
    }
    // The preview shows the comfort controller's demand; the frame carries the arbiter's.
    return {AgentControlDirective::apply(std::move(*frame)),
            CoolingProfilePreview(requested.requestedProfile(), request.demand, reasons, false)};
}

// Codes from a come first, then codes from b, each kept once by a linear search. Example: a = {x,
// y} and b = {y, z} give {x, y, z}. Merging stops as soon as 16 codes are held, even if later
// codes would have been duplicates.
std::vector<std::string> mergedReasonCodes(const std::vector<std::string>& a,
                                           const std::vector<std::string>& b) {
    std::vector<std::string> merged;
    merged.reserve(std::min(a.size() + b.size(), maximumReasonCodes));
    for (const auto* list : {&a, &b}) {
        for (const std::string& code : *list) {
            if (merged.size() == maximumReasonCodes) {
                return merged;
            }
            if (std::find(merged.begin(), merged.end(), code) == merged.end()) {
                merged.push_back(code);
            }
        }
    }
    return merged;
}

} // namespace orvella
