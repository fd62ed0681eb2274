// The one time window over the history that the controls and all history charts share.
#pragma once

#include <AppFeatures/History/HistoryRangePreset.hpp>
#include <optional>

namespace orvella {

// Seconds since 1970; lower <= upper whenever a viewport operation stores one.
struct TimeInterval {
    double lower = 0;
    double upper = 0;

    double span() const { return upper - lower; }
    bool operator==(const TimeInterval&) const = default;
};

class HistoryViewport {
public:
    // The two ranges may be given only to rebuild a viewport as it was; no caller needs to.
    explicit HistoryViewport(double minimumSpan, std::optional<TimeInterval> fullRange = std::nullopt,
                             std::optional<TimeInterval> visibleRange = std::nullopt);

    double minimumSpan() const { return minimumSpan_; }
    const std::optional<TimeInterval>& fullRange() const { return fullRange_; }
    const std::optional<TimeInterval>& visibleRange() const { return visibleRange_; }

    // The preset whose duration equals the visible span within 1 ms, wherever the window stands.
    std::optional<HistoryRangePreset> matchingPreset() const;
    // The visible range, the charts' horizontal domain.
    std::optional<TimeInterval> dateDomain() const { return visibleRange_; }

    bool canPanEarlier() const;
    bool canPanLater() const;
    bool canZoomOut() const;
    bool canZoomIn() const;
    bool isAtLiveEdge() const;
    bool isShowingAll() const;

    // Unusable input (non-finite numbers, reversed bounds, an empty viewport) leaves the viewport as it is.
    void updateBounds(double lower, double upper);
    void selectRecent(HistoryRangePreset preset);
    void pan(double visibleFraction);
    void zoom(double factor, double anchorFraction);
    void moveToLiveEdge();
    void showAll();

    bool operator==(const HistoryViewport&) const = default;

private:
    void fitToFullRange(double lower, double upper);

    double minimumSpan_;
    std::optional<TimeInterval> fullRange_;
    std::optional<TimeInterval> visibleRange_;
};

} // namespace orvella
