// The one temperature the analytics read from a sample: the hottest credible sensor.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <optional>

namespace orvella {

inline constexpr double lowestCredibleCelsius = -20;
inline constexpr double highestCredibleCelsius = 130;

// The largest reading whose value is present, finite and within −20...130 °C, whatever its quality; none
// when no reading qualifies.
std::optional<double> representativeTemperature(const HostSample& sample);

} // namespace orvella
