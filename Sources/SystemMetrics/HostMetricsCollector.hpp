// CPU usage, memory, load and thermal state once per sampling pass; CPU usage is the busy share of all
// processors since the last successful read.
#pragma once

#include <CSystemBridge/CSystemBridge.h>
#include <DomainModels/HostSample.hpp>
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <RuntimePrimitives/WallClock.hpp>
#include <memory>
#include <mutex>
#include <optional>

namespace orvella {

class HostMetricsCollector {
public:
    explicit HostMetricsCollector(const MonotonicClock& clock,
                                  std::shared_ptr<const WallClock> wallClock = SystemWallClock::shared());
    HostMetricsCollector(const HostMetricsCollector&) = delete;
    HostMetricsCollector& operator=(const HostMetricsCollector&) = delete;

    // One pass at a time; never fails (what cannot be read is an unavailable measurement). Temperatures
    // and fans are left empty for the coordinator.
    HostSample collect();

    // The CPU usage measured from the previous and the new counters, with its notes.
    static Measurement<double> cpuUsage(const std::optional<OVHostCounters>& previous,
                                        const OVHostCounters& now);

private:
    const MonotonicClock& clock_;
    std::shared_ptr<const WallClock> wallClock_;
    std::mutex lock_;
    std::optional<OVHostCounters> previous_; // the last successful read
};

} // namespace orvella
