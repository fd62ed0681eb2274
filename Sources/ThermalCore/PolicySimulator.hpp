// The fan demand each cooling mode would ask for now, from the temperature, the heat debt, the forecast
// and the recurring-workload floor. Stateless: every answer is a function of its arguments.
#pragma once

#include <ThermalCore/CoolingMode.hpp>
#include <ThermalCore/DemandRecommendation.hpp>
#include <optional>

namespace orvella {

struct CoolingPolicyDescriptor {
    // The temperature demand rises from 0 at the lower to 1 at the upper temperature.
    double lowerTemperatureCelsius;
    double upperTemperatureCelsius;
    double heatDebtGain;
    double forecastGain;
    // The most of the recurring-workload floor the mode passes on.
    double maximumRecurrenceFloor;

    bool operator==(const CoolingPolicyDescriptor& other) const = default;
};

struct PolicySimulator {
    // The mode's row of the policy table; custom has balanced's.
    static CoolingPolicyDescriptor descriptor(CoolingMode mode);

    // heatDebt is the normalised debt (0...1) and recurrenceFloor a demand (0...1). appleSystem always
    // asks 0 and systemMaximum 1 (given a temperature); every other mode takes the largest of its
    // temperature ramp and its weighted heat-debt, forecast and floor terms. simulationOnly is always true.
    DemandRecommendation recommend(CoolingMode mode, std::optional<double> temperatureCelsius,
                                   double heatDebt, std::optional<double> forecastUpperCelsius,
                                   double recurrenceFloor) const;

    bool operator==(const PolicySimulator& other) const = default;
};

} // namespace orvella
