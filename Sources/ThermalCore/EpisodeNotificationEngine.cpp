// Warning, critical and resolved events, each at most once per episode.
#include <ThermalCore/EpisodeNotificationEngine.hpp>
#include <algorithm>

namespace orvella {
namespace {

// Lower-cases only ASCII capitals of the UUID string, then appends ':' and the kind's raw value.
// The same episode and kind therefore always give the same identifier, whatever case uuidString
// returns.
std::string eventID(const UUID& episodeID, ThermalNotificationKind kind) {
    std::string id = episodeID.uuidString();
    std::transform(id.begin(), id.end(), id.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    id += ':';
    id += rawValue(kind);
    return id;
}

} // namespace

std::vector<ThermalNotificationEvent>
EpisodeNotificationEngine::update(const std::optional<ThermalEpisode>& episode, MonotonicInstant observedAt) {
    std::vector<ThermalNotificationEvent> events;
    // With no episode, a resolved event is raised only if the episode just ended sent a warning or
    // critical and no resolved yet. The tracking is cleared either way, so a run of empty updates
    // raises nothing more.
    if (!episode) {
        const bool alerted = emittedKinds_.contains(ThermalNotificationKind::warning) ||
                             emittedKinds_.contains(ThermalNotificationKind::critical);
        if (activeEpisodeID_ && alerted && !emittedKinds_.contains(ThermalNotificationKind::resolved)) {
            events.emplace_back(ThermalNotificationEvent::Fields{
                .id = eventID(*activeEpisodeID_, ThermalNotificationKind::resolved),
                .episodeID = *activeEpisodeID_,
                .kind = ThermalNotificationKind::resolved,
                .reasonCode = lastReasonCode_,
                .createdAt = observedAt,
            });
        }
        activeEpisodeID_.reset();
        emittedKinds_.clear();
        return events;
    }

    // A different episode identifier starts a fresh set of emitted kinds, so every episode can
    // warn and go critical once.
    if (!activeEpisodeID_ || *activeEpisodeID_ != episode->id) {
        activeEpisodeID_ = episode->id;
        emittedKinds_.clear();
    }
    // Kept so the resolved event, which is raised after the episode is gone, still carries that
    // episode's last reason code.
    lastReasonCode_ = episode->reasonCode;

    std::optional<ThermalNotificationKind> kind;
    // Once critical has been sent, a later warning phase raises nothing. An episode that cools
    // from critical back to warning does not warn after the fact.
    if (episode->phase == EpisodePhase::critical) {
        kind = ThermalNotificationKind::critical;
    } else if (episode->phase == EpisodePhase::warning &&
               !emittedKinds_.contains(ThermalNotificationKind::critical)) {
        kind = ThermalNotificationKind::warning;
    }
    if (!kind || emittedKinds_.contains(*kind)) {
        return events;
    }
    emittedKinds_.insert(*kind);
    events.emplace_back(ThermalNotificationEvent::Fields{
        .id = eventID(episode->id, *kind),
        .episodeID = episode->id,
        .kind = *kind,
        .reasonCode = episode->reasonCode,
        .createdAt = observedAt,
    });
    return events;
}

} // namespace orvella
