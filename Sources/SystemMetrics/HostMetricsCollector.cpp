// Host counters into a host sample.
#include <SystemMetrics/HostMetricsCollector.hpp>
#include <algorithm>

namespace orvella {

namespace {

// A failed read or any state code outside the four known ones gives unavailable.
ProductThermalState thermalState() {
    std::int32_t state = -1;
    if (ov_read_thermal_state(&state) != 0) {
        return ProductThermalState::unavailable;
    }
    switch (state) {
    case OV_THERMAL_STATE_NOMINAL:
        return ProductThermalState::nominal;
    case OV_THERMAL_STATE_FAIR:
        return ProductThermalState::fair;
    case OV_THERMAL_STATE_SERIOUS:
        return ProductThermalState::serious;
    case OV_THERMAL_STATE_CRITICAL:
        return ProductThermalState::critical;
    default:
        return ProductThermalState::unavailable;
    }
}

} // namespace

HostMetricsCollector::HostMetricsCollector(const MonotonicClock& clock,
                                           std::shared_ptr<const WallClock> wallClock)
    : clock_(clock), wallClock_(std::move(wallClock)) {}

Measurement<double> HostMetricsCollector::cpuUsage(const std::optional<OVHostCounters>& previous,
                                                   const OVHostCounters& now) {
    constexpr auto source = MeasurementSource::hostStatistics;
    // The first successful read has nothing to compare with, so it gives no usage.
    if (!previous) {
        return Measurement<double>::unavailable(source, "Initial sample");
    }
    // Sums wrap like the counters themselves; only their differences matter.
    const auto busy = [](const OVHostCounters& counters) {
        return counters.user_ticks + counters.system_ticks + counters.nice_ticks;
    };
    const std::uint64_t busyNow = busy(now);
    const std::uint64_t busyBefore = busy(*previous);
    // Example: before, busy 100 and idle 900 (total 1000); now, busy 150 and idle 1150 (total
    // 1300); usage is 50 / 300, about 0.167.
    const std::uint64_t totalNow = busyNow + now.idle_ticks;
    const std::uint64_t totalBefore = busyBefore + previous->idle_ticks;
    // A total that did not move or went backwards gives no measurement, which also avoids dividing
    // by zero.
    if (totalNow <= totalBefore) {
        return Measurement<double>::unavailable(source, "No counter progress");
    }
    // A busy sum that went down counts as no busy time, not as a huge unsigned difference.
    const std::uint64_t busyDelta = busyNow < busyBefore ? 0 : busyNow - busyBefore;
    const double usage = static_cast<double>(busyDelta) / static_cast<double>(totalNow - totalBefore);
    return Measurement<double>::good(std::clamp(usage, 0.0, 1.0), source);
}

HostSample HostMetricsCollector::collect() {
    // The lock lets one pass at a time read and replace previous_.
    std::lock_guard guard(lock_);
    OVHostCounters counters{};
    const bool read = ov_read_host_counters(&counters) == 0;
    const auto timestamp = clock_.now();
    constexpr auto source = MeasurementSource::hostStatistics;

    auto cpu = Measurement<double>::unavailable(source, "host_statistics failed");
    auto memoryUsed = Measurement<std::uint64_t>::unavailable(source);
    std::uint64_t memoryTotal = 0;
    auto load = Measurement<double>::unavailable(source);
    if (read) {
        // previous_ changes only on a successful read, so after a failed pass the next usage is
        // measured back to the last good read.
        cpu = cpuUsage(previous_, counters);
        previous_ = counters;
        memoryUsed = Measurement<std::uint64_t>::good(counters.memory_used_bytes, source);
        memoryTotal = counters.memory_total_bytes;
        load = Measurement<double>::good(counters.load_average_1m, source);
    }
    return HostSample{
        .timestamp = timestamp,
        .wallTime = Date::from(wallClock_->now()),
        .cpuUsage = std::move(cpu),
        .memoryUsedBytes = std::move(memoryUsed),
        .memoryTotalBytes = memoryTotal,
        .loadAverage1Minute = std::move(load),
        .thermalState = thermalState(),
        .temperatures = {},
        .fans = {},
    };
}

} // namespace orvella
