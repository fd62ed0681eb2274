// The machine facts and the smoothing the process impact engine scores against.
#pragma once

#include <cstdint>

namespace orvella {

struct ProcessImpactConfiguration {
    // At least 1.
    std::int64_t processorCount = 1;
    // At least 1.
    std::uint64_t physicalMemoryBytes = 1;
    // τ of the sustained score, at least 1 s.
    double sustainedTimeConstantSeconds = 120;

    // A processor count below 1 becomes 1 and memory 0 becomes 1; a non-finite time constant becomes 120 s
    // and a finite one is raised to 1 s.
    ProcessImpactConfiguration(std::int64_t processorCount, std::uint64_t physicalMemoryBytes,
                               double sustainedTimeConstantSeconds);

    bool operator==(const ProcessImpactConfiguration& other) const = default;
};

} // namespace orvella
