// A first-order (resistor-capacitor) forecast of the temperature a few tens of seconds ahead, from the
// current temperature, the current load and the recent slope.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <DomainModels/ThermalForecast.hpp>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella {

class ThermalForecaster {
public:
    struct Configuration {
        // Equilibrium at zero load, −20...80 °C.
        double ambientBaselineCelsius;
        // τ of the approach to equilibrium, at least 30 s.
        double timeConstantSeconds;
        // How far full load lifts the equilibrium, 0...150 °C.
        double fullLoadRiseCelsius;

        // Non-finite values become 35 °C, 180 s and 55 °C; finite ones are brought within their ranges.
        Configuration(double ambientBaselineCelsius, double timeConstantSeconds, double fullLoadRiseCelsius);

        bool operator==(const Configuration& other) const = default;
    };

    static constexpr std::int64_t maximumHorizonSeconds = 3600;
    // The slope is fitted over this many of the newest samples.
    static constexpr std::size_t slopeWindow = 12;

    explicit ThermalForecaster(Configuration configuration) : configuration_(configuration) {}

    // One forecast per horizon, in the order given. The history runs oldest first; at least three of its
    // samples, the newest among them, must carry a temperature, otherwise every forecast is unavailable.
    std::vector<ThermalForecast> forecast(std::span<const HostSample> history,
                                          std::span<const std::int64_t> horizons) const;

    const Configuration& configuration() const { return configuration_; }

    bool operator==(const ThermalForecaster& other) const = default;

private:
    Configuration configuration_;
};

} // namespace orvella
