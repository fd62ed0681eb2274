// The small minimum fan demand kept while a recognised, recurring heavy workload runs again, and why.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvella {

class WorkloadCoolingSignal {
public:
    static constexpr double maximumFloor = 0.2;
    static constexpr std::size_t maximumReasonCodes = 8;

    // A non-finite floor becomes 0 and a finite one is clamped to 0...0.2; the first 8 codes are kept.
    WorkloadCoolingSignal(double normalizedFloor, std::vector<std::string> reasonCodes);

    double normalizedFloor() const { return normalizedFloor_; }
    const std::vector<std::string>& reasonCodes() const { return reasonCodes_; }

    bool operator==(const WorkloadCoolingSignal& other) const = default;

private:
    double normalizedFloor_;
    std::vector<std::string> reasonCodes_;
};

} // namespace orvella
