// The per-mode demand table and the recommendation built from it.
#include <RuntimePrimitives/Clamping.hpp>
#include <ThermalCore/PolicySimulator.hpp>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orvella {
namespace {

// The forecast band sits this far above the temperature band at its lower and its upper end.
constexpr double forecastLowerOffsetCelsius = 3;
constexpr double forecastUpperOffsetCelsius = 2;
// Heat debt at or below this share is too small to name as a reason.
constexpr double heatDebtReasonThreshold = 0.1;

// Linear from 0 at lower to 1 at upper, clamped outside. For example, ramp(82, 72, 92) = 0.5. An
// empty or inverted band becomes a step that is 1 from upper on.
double ramp(double value, double lower, double upper) {
    if (!std::isfinite(value) || !std::isfinite(lower) || !std::isfinite(upper)) {
        return 0;
    }
    if (upper <= lower) {
        return value >= upper ? 1 : 0;
    }
    return clamped((value - lower) / (upper - lower), 0.0, 1.0);
}

} // namespace

// The switch covers every listed mode. The last return only serves a value outside them and gives
// balanced's row. systemMaximum's 0...1 band and zero gains mean its row is never read by
// recommend, which returns early for it.
CoolingPolicyDescriptor PolicySimulator::descriptor(CoolingMode mode) {
    switch (mode) {
    case CoolingMode::appleSystem:
        return {100, 110, 0, 0, 0};
    case CoolingMode::systemMaximum:
        return {0, 1, 0, 0, 0};
    case CoolingMode::calm:
        return {78, 96, 0.25, 0.25, 0.12};
    case CoolingMode::balanced:
    case CoolingMode::custom:
        return {72, 92, 0.4, 0.45, 0.22};
    case CoolingMode::aggressive:
        return {65, 86, 0.6, 0.7, 0.35};
    }
    return {72, 92, 0.4, 0.45, 0.22};
}

DemandRecommendation PolicySimulator::recommend(CoolingMode mode, std::optional<double> temperatureCelsius,
                                                double heatDebt, std::optional<double> forecastUpperCelsius,
                                                double recurrenceFloor) const {
    // appleSystem is checked before the temperature, so it asks 0 even without a reading.
    // systemMaximum is checked after, so without a temperature it asks 0 too.
    if (mode == CoolingMode::appleSystem) {
        return DemandRecommendation(mode, 0, {"apple_system_control"}, true);
    }
    if (!temperatureCelsius || !std::isfinite(*temperatureCelsius)) {
        return DemandRecommendation(mode, 0, {"required_temperature_unavailable"}, true);
    }
    if (mode == CoolingMode::systemMaximum) {
        return DemandRecommendation(mode, 1, {"system_maximum"}, true);
    }

    const CoolingPolicyDescriptor policy = descriptor(mode);
    const double temperatureTerm =
        ramp(*temperatureCelsius, policy.lowerTemperatureCelsius, policy.upperTemperatureCelsius);
    // The forecast ramp for balanced runs 75...94 °C. A missing or non-finite forecast contributes
    // 0.
    const double forecastTerm =
        forecastUpperCelsius && std::isfinite(*forecastUpperCelsius)
            ? ramp(*forecastUpperCelsius, policy.lowerTemperatureCelsius + forecastLowerOffsetCelsius,
                   policy.upperTemperatureCelsius + forecastUpperOffsetCelsius)
            : 0.0;
    const double debt = std::isfinite(heatDebt) && heatDebt > 0 ? std::min(heatDebt, 1.0) : 0.0;
    // The floor is capped by the mode's maximumRecurrenceFloor. For example, 0.3 under balanced
    // becomes 0.22.
    const double floor = std::isfinite(recurrenceFloor)
                             ? std::min(std::max(recurrenceFloor, 0.0), policy.maximumRecurrenceFloor)
                             : 0.0;

    // Balanced example: at 82 °C the temperature term is 0.5. Debt 0.8 gives 0.45·0.8 = 0.36. A
    // forecast of 89.5 °C gives (89.5−75)/19 ≈ 0.763, times 0.4 ≈ 0.305. The floor 0.3 becomes
    // 0.22. The demand is 0.5.
    double demand =
        std::max({temperatureTerm, policy.heatDebtGain * debt, policy.forecastGain * forecastTerm, floor});
    demand = std::isfinite(demand) ? clamped(demand, 0.0, 1.0) : 0.0;

    // Reasons name every input that is present, not only the one that set the demand.
    // "forecast_risk" compares the unweighted forecast term with the temperature term.
    std::vector<std::string> reasons{"temperature_profile"};
    if (debt > heatDebtReasonThreshold) {
        reasons.emplace_back("heat_debt");
    }
    if (temperatureTerm < forecastTerm) {
        reasons.emplace_back("forecast_risk");
    }
    if (floor > 0) {
        reasons.emplace_back("recurring_workload_floor");
    }
    return DemandRecommendation(mode, demand, std::move(reasons), true);
}

} // namespace orvella
