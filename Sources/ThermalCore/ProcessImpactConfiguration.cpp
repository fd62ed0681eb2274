// Floors of the process impact settings.
#include <ThermalCore/ProcessImpactConfiguration.hpp>
#include <algorithm>
#include <cmath>

namespace orvella {

// A processor count of 0 or below becomes 1 and memory of 0 becomes 1. The engine divides by both,
// so neither divisor is ever zero. A τ of 0.5 s becomes 1 s and a NaN one 120 s.
ProcessImpactConfiguration::ProcessImpactConfiguration(std::int64_t processorCount,
                                                       std::uint64_t physicalMemoryBytes,
                                                       double sustainedTimeConstantSeconds)
    : processorCount(std::max<std::int64_t>(processorCount, 1)),
      physicalMemoryBytes(std::max<std::uint64_t>(physicalMemoryBytes, 1)),
      sustainedTimeConstantSeconds(
          std::isfinite(sustainedTimeConstantSeconds) ? std::max(sustainedTimeConstantSeconds, 1.0) : 120.0) {
}

} // namespace orvella
