// The replay of one mode's policy over recorded frames.
#include <RuntimePrimitives/Clamping.hpp>
#include <RuntimePrimitives/Overloaded.hpp>
#include <ThermalCore/ThermalPolicyReplay.hpp>
#include <cmath>
#include <utility>

namespace orvella {
namespace {

// Returns codes with more appended at the end; codes is taken by value, so the vector the caller
// passes in is not changed.
std::vector<std::string> followedBy(std::vector<std::string> codes, const std::vector<std::string>& more) {
    codes.insert(codes.end(), more.begin(), more.end());
    return codes;
}

// Appends a single code; the relinquish branch passes a const char*, which becomes a std::string
// here.
std::vector<std::string> followedBy(std::vector<std::string> codes, std::string code) {
    codes.push_back(std::move(code));
    return codes;
}

} // namespace

ThermalReplayDecision::ThermalReplayDecision(MonotonicInstant observedAt, double normalizedDemand,
                                             bool applicationControlled, std::vector<std::string> reasonCodes)
    : observedAt_(observedAt),
      normalizedDemand_(std::isfinite(normalizedDemand) ? clamped(normalizedDemand, 0.0, 1.0) : 0.0),
      applicationControlled_(applicationControlled), reasonCodes_(std::move(reasonCodes)) {
    if (reasonCodes_.size() > maximumReasonCodes) {
        reasonCodes_.resize(maximumReasonCodes);
    }
}

std::vector<ThermalReplayDecision>
ThermalPolicyReplay::run(CoolingMode mode, std::span<const ThermalReplayFrame> frames) const {
    // The controller carries its hold, ramp and dwell state from one frame to the next, so frames
    // must be evaluated in order. A new controller for each run keeps one run's state out of the
    // next.
    CoolingComfortController controller(comfortConfiguration);
    std::vector<ThermalReplayDecision> decisions;
    decisions.reserve(frames.size());
    for (const ThermalReplayFrame& frame : frames) {
        const MonotonicInstant at = frame.observedAt;
        // The mode is fixed for the whole run, so under appleSystem every frame gets demand 0 and
        // this single code. The simulator is never consulted and the controller never engages.
        if (mode == CoolingMode::appleSystem) {
            controller.reset();
            decisions.emplace_back(at, 0, false, std::vector<std::string>{"apple_system_control"});
            continue;
        }
        // Resetting here means that once pressure falls back, the controller starts idle again
        // instead of resuming an earlier engagement.
        if (frame.thermalState == ProductThermalState::serious ||
            frame.thermalState == ProductThermalState::critical) {
            controller.reset();
            decisions.emplace_back(at, 0, false, std::vector<std::string>{"os_thermal_pressure_restore"});
            continue;
        }
        const DemandRecommendation recommendation =
            simulator.recommend(mode, frame.temperatureCelsius, frame.heatDebt, frame.forecastUpperCelsius,
                                frame.recurrenceFloor);
        // This asks for the same mode and temperature with no heat debt, no forecast and no
        // recurrence floor. The result is the demand the temperature alone would justify.
        const double deterministic =
            simulator.recommend(mode, frame.temperatureCelsius, 0, std::nullopt, 0).normalizedDemand();
        // Both recommendations are computed before this check, so a frame without a usable
        // temperature still reports the simulator's own codes, followed by this one.
        if (!frame.temperatureCelsius || !std::isfinite(*frame.temperatureCelsius)) {
            controller.reset();
            decisions.emplace_back(
                at, 0, false, followedBy(recommendation.reasonCodes(), "required_temperature_unavailable"));
            continue;
        }

        // Idle, the controller engages on a positive deterministic demand or at the entry demand with
        // the same codes the replay reports; engaged, it runs its hold, ramp and step rules.
        const double candidate = std::isfinite(recommendation.normalizedDemand())
                                     ? clamped(recommendation.normalizedDemand(), 0.0, 1.0)
                                     : 0.0;
        // The candidate passed here is always finite and within 0...1. A NaN recommendation
        // becomes 0, and 1.4 becomes 1.
        const CoolingComfortDecision decision =
            controller.evaluate(candidate, deterministic, false, true, at);
        std::visit(
            Overloaded{
                [&](const CoolingComfortDecision::Request& request) {
                    // The decision's constructor keeps only the first 16 codes. When the
                    // recommendation already carries many codes, the controller's codes at the end
                    // are the ones dropped.
                    decisions.emplace_back(at, request.demand, true,
                                           followedBy(recommendation.reasonCodes(), request.reasonCodes));
                },
                [&](const CoolingComfortDecision::Relinquish& relinquish) {
                    // Only belowReleaseThreshold maps to the dwell-complete code; every other
                    // relinquish reason is reported as below the engagement threshold.
                    const char* code =
                        relinquish.reason == CoolingComfortRelinquishReason::belowReleaseThreshold
                            ? "comfort_release_dwell_complete"
                            : "comfort_below_engagement_threshold";
                    decisions.emplace_back(at, 0, false, followedBy(recommendation.reasonCodes(), code));
                },
            },
            decision.value);
    }
    // Each branch above adds exactly one decision, so the result has as many entries as there are
    // frames.
    return decisions;
}

} // namespace orvella
