// The arbiter's two decisions over the fixed-point demand.
#include <ThermalCore/CoolingDemandArbiter.hpp>
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace orvella {
namespace {

// Absent and non-finite temperatures are treated alike.
bool isFinite(const std::optional<double>& value) {
    return value && std::isfinite(*value);
}

AgentCoolingDecision requestWithFloor(NormalizedDemand value, std::vector<std::string> reasons,
                                      bool coolNowGiven) {
    // The floor's code always goes last, after whatever reasons came in.
    if (coolNowGiven) {
        reasons.emplace_back("cool_now_floor");
    }
    return AgentCoolingDecision::request(AgentCoolingDemand(value, std::move(reasons)));
}

} // namespace

AgentCoolingDecision CoolingDemandArbiter::decideCustom(std::optional<double> evaluatedDemand,
                                                        std::optional<double> temperatureCelsius,
                                                        const std::vector<std::string>& reasonCodes,
                                                        std::optional<NormalizedDemand> coolNowFloor) const {
    // The temperature is only checked for being finite; its value plays no other part in the
    // custom decision.
    if (!isFinite(temperatureCelsius)) {
        return AgentCoolingDecision::relinquishToApple(
            AgentCoolingRelinquishReason::requiredTemperatureUnavailable);
    }
    // An absent evaluated demand counts as 0; the larger of it and the floor wins, so 0.3 with a
    // 0.5 floor requests 0.5.
    const NormalizedDemand value = normalizedDemandFromFraction(evaluatedDemand.value_or(0.0));
    const NormalizedDemand demand = std::max(value, coolNowFloor.value_or(NormalizedDemand::zero));
    // With a floor present even a zero demand is requested, so Cool Now never hands control back
    // here.
    if (!coolNowFloor && demand == NormalizedDemand::zero) {
        return AgentCoolingDecision::relinquishToApple(
            AgentCoolingRelinquishReason::noAdditionalCoolingDemand);
    }
    // The floor's code comes after at most 16 given codes, so it is lost when 16 or more are given.
    std::vector<std::string> reasons(
        reasonCodes.begin(),
        reasonCodes.begin() + static_cast<std::ptrdiff_t>(
                                  std::min(reasonCodes.size(), AgentCoolingDemand::maximumReasonCodes)));
    return requestWithFloor(demand, std::move(reasons), coolNowFloor.has_value());
}

AgentCoolingDecision CoolingDemandArbiter::decide(CoolingMode mode, std::optional<double> temperatureCelsius,
                                                  double heatDebt, std::optional<double> forecastUpperCelsius,
                                                  double recurrenceFloor,
                                                  std::optional<NormalizedDemand> coolNow) const {
    // The mode test comes before the temperature test, so appleSystem without Cool Now reports
    // appleSystemSelected even when no temperature is known; with Cool Now it goes on like any
    // other mode.
    if (mode == CoolingMode::appleSystem && !coolNow) {
        return AgentCoolingDecision::relinquishToApple(AgentCoolingRelinquishReason::appleSystemSelected);
    }
    if (!isFinite(temperatureCelsius)) {
        return AgentCoolingDecision::relinquishToApple(
            AgentCoolingRelinquishReason::requiredTemperatureUnavailable);
    }
    const DemandRecommendation recommendation =
        simulator.recommend(mode, temperatureCelsius, heatDebt, forecastUpperCelsius, recurrenceFloor);
    // The simulator's fraction goes to fixed point before the floor is compared, as in
    // decideCustom.
    const NormalizedDemand demand = std::max(normalizedDemandFromFraction(recommendation.normalizedDemand()),
                                             coolNow.value_or(NormalizedDemand::zero));
    if (!coolNow && demand == NormalizedDemand::zero) {
        return AgentCoolingDecision::relinquishToApple(
            AgentCoolingRelinquishReason::noAdditionalCoolingDemand);
    }
    // The recommendation's codes are copied whole, without the 16-code cut decideCustom makes.
    return requestWithFloor(demand, recommendation.reasonCodes(), coolNow.has_value());
}

} // namespace orvella
