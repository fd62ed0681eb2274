// What every cooling profile would demand now: the five built-in profiles through the policy simulator
// and a selected custom profile through its own curve, from one pass's temperature, heat, forecast and
// recurring workloads. The sampling pass builds them from its fresh sample; an intent builds them from the
// snapshot it is judged against.
#pragma once

#include <DomainModels/CoolingProfilePreview.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <DomainModels/HostSample.hpp>
#include <DomainModels/ProcessImpact.hpp>
#include <DomainModels/ThermalForecast.hpp>
#include <DomainModels/WorkloadSignatureMatch.hpp>
#include <ThermalCore/PolicySimulator.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvella {

// The demand floor that recurring work asks for, and its reasons.
struct AgentWorkloadCoolingContext {
    // 0...1.
    double normalizedFloor = 0;
    std::vector<std::string> reasonCodes;

    friend bool operator==(const AgentWorkloadCoolingContext&, const AgentWorkloadCoolingContext&) = default;
};

// The floor is the larger of the applications' highest recurrence score and the recognised workloads'
// signal; the signal's reasons are given only when the signal alone sets the floor.
AgentWorkloadCoolingContext workloadCoolingContext(std::span<const ProcessImpact> applications,
                                                   std::span<const WorkloadSignatureMatch> matches);

// The largest finite value among the present readings, whatever their quality; none without one.
std::optional<double> maximumTemperature(const HostSample& host);

// The upper value of the first display forecast 60 s ahead; none without one.
std::optional<double> displayForecastUpper(std::span<const ThermalForecast> forecasts);

struct CoolingPreviewInputs {
    std::optional<double> temperature;
    // Heat debt as a share of its maximum, 0...1.
    double heat = 0;
    std::optional<double> forecastUpper;
    AgentWorkloadCoolingContext workload;
};

// appleSystem, systemMaximum, calm, balanced and aggressive in that order, then custom when a custom
// profile is given; every one a simulation.
std::vector<CoolingProfilePreview> coolingPreviews(const PolicySimulator& simulator,
                                                   const CoolingPreviewInputs& inputs,
                                                   const CustomCoolingProfile* selectedCustomProfile);

// The curve's demand at the temperature, raised (for a prediction-assisted profile) to the largest of the
// workload floor, 0.4 of the heat and the curve's demand at the forecast, with a code for each that
// raised it.
CoolingProfilePreview customCoolingPreview(const CustomCoolingProfile& profile,
                                           const CoolingPreviewInputs& inputs);

} // namespace orvella
