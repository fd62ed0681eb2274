// The two readings of the newest host sample that the cooling screen passes on: the hottest sensor and
// the fans' current speeds.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <optional>
#include <vector>

namespace orvella {

// The largest present and finite temperature of the sample; nothing when there is none. Labels play no part.
std::optional<double> maximumTemperature(const HostSample& host);

// The measured speed of each fan that has one, in fan order; not filtered for finiteness.
std::vector<double> currentFanSpeeds(const HostSample& host);

} // namespace orvella
