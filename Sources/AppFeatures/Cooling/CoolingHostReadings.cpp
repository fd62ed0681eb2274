// The hottest reading and the fan speeds of a host sample.
#include <AppFeatures/Cooling/CoolingHostReadings.hpp>
#include <cmath>

namespace orvella {

std::optional<double> maximumTemperature(const HostSample& host) {
    std::optional<double> maximum;
    for (const auto& reading : host.temperatures) {
        const auto& celsius = reading.celsius.value();
        // A reading counts only if it is present and finite, and only a strictly larger value
        // replaces the maximum. For example, readings of 45, NaN, absent and 60 give 60, and
        // all-absent readings give nothing.
        if (celsius && std::isfinite(*celsius) && (!maximum || *celsius > *maximum)) {
            maximum = *celsius;
        }
    }
    return maximum;
}

std::vector<double> currentFanSpeeds(const HostSample& host) {
    std::vector<double> speeds;
    speeds.reserve(host.fans.size());
    for (const auto& fan : host.fans) {
        // A fan without a measured speed is skipped, so the result can be shorter than the fan
        // list. A position in it then no longer matches the fan's index.
        if (const auto& rpm = fan.actualRPM.value()) {
            speeds.push_back(*rpm);
        }
    }
    return speeds;
}

} // namespace orvella
