// Re-runs the cooling policy of one mode over recorded frames, without fans and without Cool Now: what the
// agent would have asked for at each frame, and why.
#pragma once

#include <DomainModels/ProductThermalState.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <ThermalCore/CoolingComfortController.hpp>
#include <ThermalCore/CoolingMode.hpp>
#include <ThermalCore/PolicySimulator.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvella {

struct ThermalReplayFrame {
    MonotonicInstant observedAt{0};
    std::optional<double> temperatureCelsius;
    // Normalised, 0...1.
    double heatDebt = 0;
    std::optional<double> forecastUpperCelsius;
    double recurrenceFloor = 0;
    ProductThermalState thermalState = ProductThermalState::nominal;

    bool operator==(const ThermalReplayFrame& other) const = default;
};

class ThermalReplayDecision {
public:
    static constexpr std::size_t maximumReasonCodes = 16;

    // A non-finite demand becomes 0 and a finite one is clamped to 0...1; the first 16 codes are kept.
    ThermalReplayDecision(MonotonicInstant observedAt, double normalizedDemand, bool applicationControlled,
                          std::vector<std::string> reasonCodes);

    MonotonicInstant observedAt() const { return observedAt_; }
    double normalizedDemand() const { return normalizedDemand_; }
    bool applicationControlled() const { return applicationControlled_; }
    const std::vector<std::string>& reasonCodes() const { return reasonCodes_; }

    bool operator==(const ThermalReplayDecision& other) const = default;

private:
    MonotonicInstant observedAt_;
    double normalizedDemand_;
    bool applicationControlled_;
    std::vector<std::string> reasonCodes_;
};

struct ThermalPolicyReplay {
    PolicySimulator simulator;
    CoolingComfortConfiguration comfortConfiguration;

    // One decision per frame, in frame order, from one comfort controller that starts idle. macOS keeps
    // control for appleSystem, under serious or critical thermal pressure and without a temperature;
    // otherwise the mode's recommendation passes through the comfort controller.
    std::vector<ThermalReplayDecision> run(CoolingMode mode,
                                           std::span<const ThermalReplayFrame> frames) const;

    bool operator==(const ThermalPolicyReplay& other) const = default;
};

} // namespace orvella
