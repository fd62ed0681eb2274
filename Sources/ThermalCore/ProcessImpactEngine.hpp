// Scores which processes heat the machine, now and over the last minutes, from their cumulative counters.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <DomainModels/ProcessCounters.hpp>
#include <DomainModels/ProcessImpact.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <ThermalCore/EWMA.hpp>
#include <ThermalCore/ProcessImpactConfiguration.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace orvella {

class ProcessImpactEngine {
public:
    static constexpr std::size_t maximumImpacts = 20;
    static constexpr double recurrenceTimeConstantSeconds = 1800;

    explicit ProcessImpactEngine(ProcessImpactConfiguration configuration);

    // One sampling pass: at most 20 impacts, highest impact rank first (equal ranks keep the order of the
    // counters). A process is scored from its second consecutive pass on; one missing from a pass starts
    // over.
    std::vector<ProcessImpact> update(std::span<const ProcessCounters> counters, const HostSample& host);

    const ProcessImpactConfiguration& configuration() const { return configuration_; }
    // Processes remembered from the previous pass.
    std::size_t trackedProcessCount() const { return states_.size(); }
    std::optional<MonotonicInstant> lastTimestamp() const { return lastTimestamp_; }

private:
    // The identity's equality: process identifier and start time; the names are not kept.
    struct Key {
        std::int32_t pid;
        std::uint32_t startTimeMicroseconds;
        std::uint64_t startTimeSeconds;
        bool operator==(const Key& other) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    // The counters the next pass differences against.
    struct Counters {
        std::uint64_t cpuTimeNanoseconds;
        std::uint64_t wakeups;
        std::uint64_t bytesRead;
        std::uint64_t bytesWritten;
    };
    struct State {
        Counters counters;
        EWMA sustained;
        EWMA recurrence;
        // The pass that last listed the process; older entries are pruned.
        std::uint64_t seenInPass;
    };
    // One scored process, kept in a buffer reused from pass to pass; only the leaders become impacts.
    struct Scored {
        std::size_t index;
        double rank;
        double currentScore;
        double sustainedScore;
        double thermalAssociation;
        double recurrenceScore;
        double confidence;
        double cpuFraction;
        double wakeupRate;
        double ioRate;
    };

    std::unordered_map<Key, State, KeyHash> states_;
    std::optional<MonotonicInstant> lastTimestamp_;
    ProcessImpactConfiguration configuration_;
    std::uint64_t pass_ = 0;
    std::vector<Scored> scored_;
};

} // namespace orvella
