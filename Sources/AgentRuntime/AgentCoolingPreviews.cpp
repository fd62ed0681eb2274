// The previews of one pass and the workload floor they share.
#include <AgentRuntime/AgentCoolingPreviews.hpp>
#include <ThermalCore/CoolingMode.hpp>
#include <WorkloadSignatures/WorkloadCoolingSignalBuilder.hpp>
#include <algorithm>
#include <array>
#include <cmath>

namespace orvella {
namespace {

// Weight of the heat term in a prediction-assisted custom preview. Heat is first capped at 1, so
// this is the most heat can add: heat 0.5 gives 0.2, and heat 2 gives 0.4.
constexpr double heatShareOfCustomDemand = 0.4;
// The only horizon that displayForecastUpper accepts. A displayOutcome forecast at any other
// horizon is skipped.
constexpr std::int64_t forecastUpperHorizonSeconds = 60;

// Sets the order of the built-in previews in coolingPreviews' result. Custom is absent because it
// has no simulator mode; it is appended afterwards from its own curve.
constexpr std::array<CoolingProfile, 5> builtInProfiles{
    CoolingProfile::appleSystem, CoolingProfile::systemMaximum, CoolingProfile::calm,
    CoolingProfile::balanced,    CoolingProfile::aggressive,
};

} // namespace

AgentWorkloadCoolingContext workloadCoolingContext(std::span<const ProcessImpact> applications,
                                                   std::span<const WorkloadSignatureMatch> matches) {
    // Starting at 0 keeps the floor at or above 0. With no applications, the signal alone decides
    // the floor.
    double recurrence = 0;
    for (const ProcessImpact& application : applications) {
        recurrence = std::max(recurrence, application.recurrenceScore);
    }
    const WorkloadCoolingSignal signal = WorkloadCoolingSignalBuilder{}.signal(matches);
    // Reasons are copied only when recurrence is strictly below the signal's floor. On a tie, for
    // example recurrence 0.6 and signal 0.6, the floor is 0.6 and no reasons are given.
    return AgentWorkloadCoolingContext{
        .normalizedFloor = std::max(recurrence, signal.normalizedFloor()),
        .reasonCodes =
            recurrence < signal.normalizedFloor() ? signal.reasonCodes() : std::vector<std::string>{},
    };
}

std::optional<double> maximumTemperature(const HostSample& host) {
    std::optional<double> hottest;
    for (const TemperatureReading& reading : host.temperatures) {
        // Readings with no value, and readings that are NaN or infinite, are skipped. Quality
        // plays no part, and the strict comparison keeps the first of several equal maxima.
        const auto& value = reading.celsius.value();
        if (value && std::isfinite(*value) && (!hottest || *value > *hottest)) {
            hottest = *value;
        }
    }
    return hottest;
}

std::optional<double> displayForecastUpper(std::span<const ThermalForecast> forecasts) {
    // The first matching forecast wins, so when two sources both give a 60 s display forecast, the
    // earlier one in the span is used.
    for (const ThermalForecast& forecast : forecasts) {
        if (forecast.purpose == ForecastPurpose::displayOutcome &&
            forecast.horizonSeconds == forecastUpperHorizonSeconds) {
            return forecast.upperCelsius;
        }
    }
    return std::nullopt;
}

std::vector<CoolingProfilePreview> coolingPreviews(const PolicySimulator& simulator,
                                                   const CoolingPreviewInputs& inputs,
                                                   const CustomCoolingProfile* selectedCustomProfile) {
    std::vector<CoolingProfilePreview> previews;
    previews.reserve(builtInProfiles.size() + 1);
    // Every built-in profile gets the same temperature, heat, forecast and workload floor; only
    // the mode passed to the simulator differs.
    for (const CoolingProfile profile : builtInProfiles) {
        const DemandRecommendation recommendation =
            simulator.recommend(coolingMode(profile), inputs.temperature, inputs.heat, inputs.forecastUpper,
                                inputs.workload.normalizedFloor);
        // The simulator's codes come first, then the workload's. The workload's codes are added to
        // every built-in preview, whether or not the floor set its demand, and duplicates are not
        // removed.
        std::vector<std::string> reasons = recommendation.reasonCodes();
        reasons.insert(reasons.end(), inputs.workload.reasonCodes.begin(), inputs.workload.reasonCodes.end());
        previews.emplace_back(profile, recommendation.normalizedDemand(), std::move(reasons), true);
    }
    if (selectedCustomProfile) {
        previews.push_back(customCoolingPreview(*selectedCustomProfile, inputs));
    }
    return previews;
}

CoolingProfilePreview customCoolingPreview(const CustomCoolingProfile& profile,
                                           const CoolingPreviewInputs& inputs) {
    const CustomCurve& curve = profile.curve();
    const std::optional<double> curveDemand =
        inputs.temperature ? curve.validatedDemand(*inputs.temperature) : std::nullopt;
    if (!curveDemand) {
        return CoolingProfilePreview(CoolingProfile::custom, 0, {"required_temperature_unavailable"}, true);
    }
    const std::optional<double> atForecast =
        inputs.forecastUpper ? curve.validatedDemand(*inputs.forecastUpper) : std::nullopt;
    // A missing forecast, or one the curve gives no demand for, counts as 0 in the maximum below.
    const double forecastDemand = atForecast.value_or(0);
    // Zero or negative heat contributes nothing. Heat above 1 is capped, so this term stays within
    // 0...0.4.
    const double heatTerm = inputs.heat > 0 ? heatShareOfCustomDemand * std::min(inputs.heat, 1.0) : 0;
    // Profiles without prediction assistance get an assisted value of 0, so their demand is the
    // curve's demand at the temperature alone.
    const double assisted = profile.assistance() == CustomCoolingAssistance::predictionAssisted
                                ? std::max({inputs.workload.normalizedFloor, heatTerm, forecastDemand})
                                : 0;

    std::vector<std::string> reasons{"custom_temperature_curve"};
    // Codes are added only when assistance strictly exceeds the curve. Each term equal to the
    // winning value adds its code. Example: curve 0.3, floor 0.5, heat 0.5 (term 0.2), forecast
    // 0.5: assisted is 0.5, and both the forecast code and the workload codes are added.
    if (*curveDemand < assisted) {
        if (forecastDemand == assisted) {
            reasons.emplace_back("custom_forecast_curve");
        }
        if (heatTerm == assisted) {
            reasons.emplace_back("custom_heat_debt");
        }
        if (inputs.workload.normalizedFloor == assisted) {
            reasons.insert(reasons.end(), inputs.workload.reasonCodes.begin(),
                           inputs.workload.reasonCodes.end());
        }
    }
    // The exact equality tests above hold because assisted is always one of the three terms or 0.
    return CoolingProfilePreview(CoolingProfile::custom, std::max(*curveDemand, assisted), std::move(reasons),
                                 true);
}

} // namespace orvella
