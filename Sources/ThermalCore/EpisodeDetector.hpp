// Follows periods of thermal stress: opens an episode at the first sign of heat and closes it only after
// an unbroken stretch of recovery.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <DomainModels/ThermalEpisode.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <functional>
#include <optional>
#include <utility>

namespace orvella {

class EpisodeDetector {
public:
    using IDGenerator = std::function<UUID()>;

    static constexpr double defaultRecoveryHoldSeconds = 30;
    static constexpr double maximumRecoveryHoldSeconds = 600;

    // A non-finite hold becomes 30 s, any other is clamped to 0...600 s. The generator is called once for
    // every episode that opens.
    EpisodeDetector(double recoveryHoldSeconds, IDGenerator idGenerator);

    // One classification step; the episode open after it, or none.
    std::optional<ThermalEpisode> update(const HostSample& host);

    const std::optional<ThermalEpisode>& episode() const { return episode_; }
    // Time and representative temperature of the last sample that had one.
    const std::optional<std::pair<MonotonicInstant, double>>& previousTemperature() const {
        return previousTemperature_;
    }
    const std::optional<MonotonicInstant>& recoveryStartedAt() const { return recoveryStartedAt_; }
    double recoveryHoldSeconds() const { return recoveryHoldSeconds_; }

private:
    EpisodePhase phase(ProductThermalState thermalState, std::optional<double> temperature,
                       std::optional<double> slopeCelsiusPerSecond) const;

    std::optional<ThermalEpisode> episode_;
    std::optional<std::pair<MonotonicInstant, double>> previousTemperature_;
    std::optional<MonotonicInstant> recoveryStartedAt_;
    double recoveryHoldSeconds_;
    IDGenerator idGenerator_;
};

} // namespace orvella
