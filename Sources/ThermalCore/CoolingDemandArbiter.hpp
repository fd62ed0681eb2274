// Turns a cooling demand into the agent's decision: a fixed-point request, or fan control handed back
// to macOS.
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <ThermalCore/AgentCoolingDecision.hpp>
#include <ThermalCore/CoolingMode.hpp>
#include <ThermalCore/PolicySimulator.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvella {

struct CoolingDemandArbiter {
    PolicySimulator simulator;

    // The demand the comfort controller settled on. A Cool Now floor always makes a request (even at 0)
    // of at least the floor, with "cool_now_floor" after the given codes; without a floor a demand that
    // rounds to 0 gives control back. No finite temperature gives control back whatever the floor.
    AgentCoolingDecision decideCustom(std::optional<double> evaluatedDemand,
                                      std::optional<double> temperatureCelsius,
                                      const std::vector<std::string>& reasonCodes,
                                      std::optional<NormalizedDemand> coolNowFloor) const;

    // The same decision straight from the simulator's recommendation for a mode.
    AgentCoolingDecision decide(CoolingMode mode, std::optional<double> temperatureCelsius, double heatDebt,
                                std::optional<double> forecastUpperCelsius, double recurrenceFloor,
                                std::optional<NormalizedDemand> coolNow) const;

    bool operator==(const CoolingDemandArbiter& other) const = default;
};

} // namespace orvella
