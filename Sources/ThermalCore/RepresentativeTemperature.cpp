// The hottest credible reading of a sample.
#include <ThermalCore/RepresentativeTemperature.hpp>
#include <cmath>

namespace orvella {

// Readings outside the credible range are skipped, not clamped. A 150 °C reading beside a 72 °C
// one yields 72. Equal maxima keep the first found.
std::optional<double> representativeTemperature(const HostSample& sample) {
    std::optional<double> hottest;
    for (const TemperatureReading& reading : sample.temperatures) {
        const auto& value = reading.celsius.value();
        if (!value || !std::isfinite(*value) || *value < lowestCredibleCelsius ||
            *value > highestCredibleCelsius) {
            continue;
        }
        if (!hottest || *value > *hottest) {
            hottest = *value;
        }
    }
    return hottest;
}

} // namespace orvella
