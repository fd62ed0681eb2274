// Synthetic host samples and process counters for the analytics tests, stamped by a hand-moved clock.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <DomainModels/ProcessCounters.hpp>
#include <DomainModels/ProcessImpact.hpp>
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella::analytics_testing {

// Used by the comfort-controller tests to turn seconds into MonotonicInstant nanoseconds.
inline constexpr std::uint64_t nanosecondsPerSecond = 1'000'000'000;

// The id doubles as the label, and a missing celsius still yields a reading, marked unavailable
// with the appleSMC source, so the sensor stays in the list instead of disappearing.
inline TemperatureReading reading(const std::string& id, std::optional<double> celsius) {
    return TemperatureReading{
        .id = id,
        .label = id,
        .celsius = celsius ? Measurement<double>::good(*celsius, MeasurementSource::appleSMC)
                           : Measurement<double>::unavailable(MeasurementSource::appleSMC),
    };
}

// A sample at the clock's current instant with the given sensor readings.
inline HostSample sample(const MonotonicClock& clock, std::vector<std::optional<double>> celsius,
                         ProductThermalState state = ProductThermalState::nominal,
                         std::optional<double> cpuUsage = std::nullopt) {
    // The timestamp comes from clock.now(), so a test spaces samples by moving the clock between
    // calls; memory and load are always unavailable, memoryTotalBytes is 0, and cpuUsage is good
    // only when a value is passed.
    HostSample host{
        .timestamp = clock.now(),
        .wallTime = Date(),
        .cpuUsage = cpuUsage ? Measurement<double>::good(*cpuUsage, MeasurementSource::hostStatistics)
                             : Measurement<double>::unavailable(MeasurementSource::hostStatistics),
        .memoryUsedBytes = Measurement<std::uint64_t>::unavailable(MeasurementSource::hostStatistics),
        .memoryTotalBytes = 0,
        .loadAverage1Minute = Measurement<double>::unavailable(MeasurementSource::hostStatistics),
        .thermalState = state,
        .temperatures = {},
        .fans = {},
    };
    // Each entry becomes a sensor named by its position, so {70, nullopt} gives T0 at 70 °C and T1
    // unavailable; order is kept.
    for (std::size_t i = 0; i < celsius.size(); ++i) {
        host.temperatures.push_back(reading("T" + std::to_string(i), celsius[i]));
    }
    return host;
}

// Wraps the one value in a one-element vector, so a nullopt here still gives a single unavailable
// sensor T0 rather than no sensors.
inline HostSample sample(const MonotonicClock& clock, std::optional<double> celsius,
                         ProductThermalState state = ProductThermalState::nominal,
                         std::optional<double> cpuUsage = std::nullopt) {
    return sample(clock, std::vector<std::optional<double>>{celsius}, state, cpuUsage);
}

// Start microseconds are always 0, so two identities differ only by pid, start seconds, name or
// bundle.
inline ProcessIdentity identity(std::int32_t pid, std::uint64_t startTimeSeconds, std::string executable,
                                std::optional<std::string> bundle = std::nullopt) {
    return ProcessIdentity{ProcessIdentity::Fields{
        .pid = pid,
        .startTimeSeconds = startTimeSeconds,
        .startTimeMicroseconds = 0,
        .executableName = std::move(executable),
        .bundleIdentifier = std::move(bundle),
    }};
}

// One process whose cumulative counters grow at fixed rates; advance() moves them by one interval.
struct ProcessSeries {
    // Cumulative totals that advance() grows in place; countersOf takes copies of them.
    ProcessCounters counters;
    // Per second.
    double cpuNanoseconds = 0;
    double wakeups = 0;
    double bytesRead = 0;
    double bytesWritten = 0;

    // Start time is 1,700,000,000 plus the pid, so distinct pids never share an identity; the
    // totals start nonzero (5 s user, 1 s system, 100 wakeups, 4096 bytes each way), cycles are
    // always absent, and passing false leaves instructions absent too.
    ProcessSeries(std::int32_t pid, const std::string& name, std::optional<std::string> bundle = std::nullopt,
                  bool instructions = true)
        : counters{.identity = identity(pid, 1'700'000'000 + static_cast<std::uint64_t>(pid), name,
                                        std::move(bundle)),
                   .parentPID = 1,
                   .userTimeNanoseconds = 5'000'000'000,
                   .systemTimeNanoseconds = 1'000'000'000,
                   .wakeups = 100,
                   .bytesRead = 4096,
                   .bytesWritten = 4096,
                   .residentBytes = 0,
                   .instructions = instructions ? std::optional<std::uint64_t>(1'000'000) : std::nullopt,
                   .cycles = std::nullopt} {}

    // Each rate times the interval is truncated to a whole count, e.g. cpuNanoseconds 0.25e9 over
    // 2 s adds 500,000,000 to user time; system time never moves, and instructions grow by a fixed
    // 1,000,000 per call whatever the interval. The MonotonicClock is not touched here, so callers
    // advance it separately.
    void advance(double seconds) {
        counters.userTimeNanoseconds += static_cast<std::uint64_t>(cpuNanoseconds * seconds);
        counters.wakeups += static_cast<std::uint64_t>(wakeups * seconds);
        counters.bytesRead += static_cast<std::uint64_t>(bytesRead * seconds);
        counters.bytesWritten += static_cast<std::uint64_t>(bytesWritten * seconds);
        if (counters.instructions) {
            *counters.instructions += 1'000'000;
        }
    }
};

// Copies in series order, so the returned snapshot is unaffected by later advance() calls.
inline std::vector<ProcessCounters> countersOf(const std::vector<ProcessSeries>& series) {
    std::vector<ProcessCounters> list;
    for (const auto& process : series) {
        list.push_back(process.counters);
    }
    return list;
}

// An impact with the given scores; the remaining fields are neutral.
inline ProcessImpact impact(std::int32_t pid, const std::string& executable,
                            std::optional<std::string> bundle, double current, double sustained,
                            double thermal = 0, double confidence = 1,
                            std::vector<std::string> evidence = {}) {
    // Start time is 1000 plus the pid, unlike ProcessSeries; recurrence, CPU fraction and memory
    // start at 0 and tests set them afterwards when needed.
    return ProcessImpact{
        .identity = identity(pid, 1000 + static_cast<std::uint64_t>(pid), executable, std::move(bundle)),
        .currentScore = current,
        .sustainedScore = sustained,
        .thermalAssociation = thermal,
        .recurrenceScore = 0,
        .confidence = confidence,
        .cpuFraction = 0,
        .memoryBytes = 0,
        .evidence = std::move(evidence),
    };
}

} // namespace orvella::analytics_testing
