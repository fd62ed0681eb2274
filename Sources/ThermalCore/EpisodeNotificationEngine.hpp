// Turns the run of thermal episodes into at most one warning, one critical and one resolved notification
// per episode.
#pragma once

#include <DomainModels/ThermalEpisode.hpp>
#include <DomainModels/ThermalNotificationEvent.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvella {

class EpisodeNotificationEngine {
public:
    EpisodeNotificationEngine() = default;

    // The events this step raises: none or one. Event identifiers are the episode's lower-case UUID, ":"
    // and the kind, so they are stable per episode and kind.
    std::vector<ThermalNotificationEvent> update(const std::optional<ThermalEpisode>& episode,
                                                 MonotonicInstant observedAt);

    const std::optional<UUID>& activeEpisodeID() const { return activeEpisodeID_; }
    const std::set<ThermalNotificationKind>& emittedKinds() const { return emittedKinds_; }
    const std::string& lastReasonCode() const { return lastReasonCode_; }

private:
    std::optional<UUID> activeEpisodeID_;
    std::set<ThermalNotificationKind> emittedKinds_;
    std::string lastReasonCode_ = "thermal_episode";
};

} // namespace orvella
