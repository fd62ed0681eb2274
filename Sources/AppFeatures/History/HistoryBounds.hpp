// The time span of the host history and the one change of it that moves the shared window.
#pragma once

#include <AppFeatures/History/HistoryViewport.hpp>
#include <DomainModels/HostSample.hpp>
#include <optional>
#include <vector>

namespace orvella {

namespace HistoryBounds {

// The history view's minimum span, and the span given to a history of one instant.
inline constexpr double minimumSpan = 30;

// Earliest to latest wall time (any order); one instant t gives [t − 30, t]; none without samples.
std::optional<TimeInterval> of(const std::vector<HostSample>& samples);
// The viewport a screen starts with for this history.
HistoryViewport initialViewport(const std::vector<HostSample>& samples);
// The charts' domain: the visible range, else the 30 s up to the newest sample's wall time.
TimeInterval chartDomain(const HistoryViewport& viewport, const HostSample& newest);

} // namespace HistoryBounds

// Passes the history's bounds to the viewport whenever they change to a value; a change to none (the
// history became empty) is noted and leaves the viewport as it was.
class HistoryBoundsTracker {
public:
    explicit HistoryBoundsTracker(std::optional<TimeInterval> initial) : previous_(initial) {}

    // True when the viewport was updated.
    bool observe(const std::optional<TimeInterval>& bounds, HistoryViewport& viewport);

private:
    std::optional<TimeInterval> previous_;
};

} // namespace orvella
