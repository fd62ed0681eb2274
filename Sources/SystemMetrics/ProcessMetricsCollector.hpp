// The cumulative counters of the running processes, once per sampling pass.
#pragma once

#include <CSystemBridge/CSystemBridge.h>
#include <DomainModels/ProcessCounters.hpp>
#include <span>
#include <vector>

namespace orvella {

class ProcessMetricsCollector {
public:
    static constexpr int minimumCapacity = 1;
    static constexpr int maximumCapacity = 4096;

    // The most records read per pass, kept within 1...4096.
    explicit ProcessMetricsCollector(int maximumProcessCount);

    int maximumProcessCount() const { return maximumProcessCount_; }

    // In the system's process order; empty when nothing could be read. Never fails.
    std::vector<ProcessCounters> collect() const;

    // The records as counters: names repaired as UTF-8, nameless records dropped, instruction counters
    // only where the record has them.
    static std::vector<ProcessCounters> counters(std::span<const OVProcessRecord> records);

private:
    int maximumProcessCount_;
};

} // namespace orvella
