// History bounds, the initial window and the charts' domain.
#include <AppFeatures/History/HistoryBounds.hpp>

namespace orvella {
namespace HistoryBounds {

std::optional<TimeInterval> of(const std::vector<HostSample>& samples) {
    if (samples.empty()) {
        return std::nullopt;
    }
    // Seeded from the first sample and widened by every sample, so the input need not be sorted.
    double lower = samples.front().wallTime.timeIntervalSince1970();
    double upper = lower;
    for (const HostSample& sample : samples) {
        const double time = sample.wallTime.timeIntervalSince1970();
        lower = time < lower ? time : lower;
        upper = time > upper ? time : upper;
    }
    // Distinct times give their own span; when all samples share one time t the result ends at t,
    // e.g. t = 100 gives [70, 100].
    if (lower < upper) {
        return TimeInterval{lower, upper};
    }
    return TimeInterval{lower - minimumSpan, lower};
}

HistoryViewport initialViewport(const std::vector<HostSample>& samples) {
    // With no samples the viewport keeps only its minimum span and is given no bounds.
    HistoryViewport viewport(minimumSpan);
    if (const auto bounds = of(samples)) {
        viewport.updateBounds(bounds->lower, bounds->upper);
    }
    return viewport;
}

TimeInterval chartDomain(const HistoryViewport& viewport, const HostSample& newest) {
    // Without a date domain from the viewport, the 30 s ending at the newest sample is used, e.g.
    // a wall time of 1000 gives [970, 1000].
    if (const auto domain = viewport.dateDomain()) {
        return *domain;
    }
    const double upper = newest.wallTime.timeIntervalSince1970();
    return TimeInterval{upper - minimumSpan, upper};
}

} // namespace HistoryBounds

bool HistoryBoundsTracker::observe(const std::optional<TimeInterval>& bounds, HistoryViewport& viewport) {
    // An unchanged value, including a second none, returns early, so updateBounds runs only on a
    // change.
    if (bounds == previous_) {
        return false;
    }
    // Stored before the empty check, so a later return to the earlier bounds still counts as a
    // change.
    previous_ = bounds;
    if (!bounds) {
        return false;
    }
    viewport.updateBounds(bounds->lower, bounds->upper);
    return true;
}

} // namespace orvella
