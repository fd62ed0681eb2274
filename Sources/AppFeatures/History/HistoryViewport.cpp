// Window arithmetic of the history: presets, pan, zoom, live edge and following new history.
#include <AppFeatures/History/HistoryViewport.hpp>
#include <cmath>

namespace orvella {
namespace {

// One millisecond in seconds: every edge, live-edge and preset comparison allows this slack, so
// rounding from pan and zoom does not leave a control enabled for a sliver of time.
constexpr double tolerance = 0.001;

// x when x < y, else y; and y when x <= y, else x: a NaN picks the same side every time.
double minimum(double x, double y) {
    return x < y ? x : y;
}

double maximum(double x, double y) {
    return x <= y ? y : x;
}

// Rejects any window with an infinite or NaN bound, or with lower above upper.
bool isUsable(const TimeInterval& interval) {
    return std::isfinite(interval.lower) && std::isfinite(interval.upper) && interval.lower <= interval.upper;
}

} // namespace

HistoryViewport::HistoryViewport(double minimumSpan, std::optional<TimeInterval> fullRange,
                                 std::optional<TimeInterval> visibleRange)
    : minimumSpan_(minimumSpan), fullRange_(fullRange), visibleRange_(visibleRange) {}

// The first preset in table order within 1 ms wins, so a span of 3600.0004 s matches oneHour.
std::optional<HistoryRangePreset> HistoryViewport::matchingPreset() const {
    if (!visibleRange_) {
        return std::nullopt;
    }
    const double span = visibleRange_->span();
    for (const HistoryRangePreset preset : allHistoryRangePresets) {
        if (std::fabs(span - duration(preset)) <= tolerance) {
            return preset;
        }
    }
    return std::nullopt;
}

bool HistoryViewport::canPanEarlier() const {
    // Enabled only while more than 1 ms of history lies before the window; canPanLater mirrors
    // this at the upper end.
    return fullRange_ && visibleRange_ && fullRange_->lower + tolerance < visibleRange_->lower;
}

bool HistoryViewport::canPanLater() const {
    return fullRange_ && visibleRange_ && visibleRange_->upper < fullRange_->upper - tolerance;
}

bool HistoryViewport::canZoomOut() const {
    return fullRange_ && visibleRange_ && visibleRange_->span() < fullRange_->span() - tolerance;
}

bool HistoryViewport::canZoomIn() const {
    // Needs no full range: zooming in is limited only by the minimum span, with the same 1 ms
    // slack.
    return visibleRange_ && minimumSpan_ + tolerance < visibleRange_->span();
}

bool HistoryViewport::isAtLiveEdge() const {
    return fullRange_ && visibleRange_ && std::fabs(visibleRange_->upper - fullRange_->upper) <= tolerance;
}

bool HistoryViewport::isShowingAll() const {
    return fullRange_ && visibleRange_ && std::fabs(visibleRange_->lower - fullRange_->lower) <= tolerance &&
           std::fabs(visibleRange_->upper - fullRange_->upper) <= tolerance;
}

void HistoryViewport::updateBounds(double lower, double upper) {
    // Equal bounds count as unusable too, so a full range always has a positive span.
    if (!std::isfinite(lower) || !std::isfinite(upper) || lower >= upper) {
        return;
    }
    // On the first usable bounds the whole history is shown.
    if (!fullRange_ || !visibleRange_) {
        fullRange_ = TimeInterval{lower, upper};
        visibleRange_ = fullRange_;
        return;
    }
    const TimeInterval old = *fullRange_;
    const TimeInterval visible = *visibleRange_;
    // Both flags are judged against the old full range before it is replaced.
    const bool wasShowingAll = std::fabs(visible.lower - old.lower) <= tolerance &&
                               std::fabs(visible.upper - old.upper) <= tolerance;
    const bool wasAtLiveEdge = std::fabs(visible.upper - old.upper) <= tolerance;
    fullRange_ = TimeInterval{lower, upper};
    const double span = visible.span();
    // A window at least as wide as the new history cannot fit, so it shows all of it.
    if (wasShowingAll || span >= upper - lower) {
        visibleRange_ = fullRange_;
    } else if (wasAtLiveEdge) {
        // The window follows the newest data at the same span: old full range [0, 100] with
        // visible [70, 100] and new bounds [0, 110] gives [80, 110].
        fitToFullRange(upper - span, upper);
    } else {
        // Otherwise the same instants stay in view, shifted only if the new range no longer covers
        // them.
        fitToFullRange(visible.lower, visible.upper);
    }
}

void HistoryViewport::selectRecent(HistoryRangePreset preset) {
    if (!fullRange_) {
        return;
    }
    // A preset longer than the history shows all of it: 24h over a 2-hour history gives the whole
    // 2 hours.
    fitToFullRange(fullRange_->upper - minimum(fullRange_->span(), duration(preset)), fullRange_->upper);
}

void HistoryViewport::pan(double visibleFraction) {
    if (!std::isfinite(visibleFraction) || !fullRange_ || !visibleRange_) {
        return;
    }
    // The shift is a fraction of the visible span, negative for earlier: 0.8 on a 600 s window
    // moves it 480 s. At an end, fitToFullRange stops the window without shrinking it.
    const double shift = visibleFraction * visibleRange_->span();
    fitToFullRange(visibleRange_->lower + shift, visibleRange_->upper + shift);
}

void HistoryViewport::zoom(double factor, double anchorFraction) {
    if (!std::isfinite(factor) || !(factor > 0) || !fullRange_ || !visibleRange_) {
        return;
    }
    const TimeInterval visible = *visibleRange_;
    const double span = visible.span();
    // The new span is at least minimumSpan and at most the full span: factor 1.5 on 900 s gives
    // 600 s, and 0.67 gives about 1343 s.
    const double newSpan = minimum(fullRange_->span(), maximum(span / factor, minimumSpan_));
    double anchor = 0.5;
    if (std::isfinite(anchorFraction)) {
        // The anchor is clamped to [0, 1], and a non-finite anchor zooms about the centre.
        anchor = anchorFraction <= 0 ? 0 : (anchorFraction > 1 ? 1 : anchorFraction);
    }
    // The anchor instant stays at the same fraction of the window: [0, 900] with anchor 0.25 and
    // factor 1.5 gives anchor time 225, span 600, lower 225 − 150 = 75, so [75, 675] with 225
    // still a quarter of the way in.
    const double anchorTime = visible.lower + span * anchor;
    const double lower = anchorTime - newSpan * anchor;
    fitToFullRange(lower, newSpan + lower);
}

void HistoryViewport::moveToLiveEdge() {
    if (!fullRange_ || !visibleRange_) {
        return;
    }
    // The current span, capped at the full span, is kept and the window is ended at the newest
    // time.
    fitToFullRange(fullRange_->upper - minimum(fullRange_->span(), visibleRange_->span()), fullRange_->upper);
}

void HistoryViewport::showAll() {
    // Copies the full range as it is, so an empty viewport stays empty.
    visibleRange_ = fullRange_;
}

void HistoryViewport::fitToFullRange(double lower, double upper) {
    // Requires fullRange_; every caller returns early without it.
    const TimeInterval full = *fullRange_;
    // The length is capped at the full span, then lower is clamped so the window lies inside: full
    // [0, 100] and request [90, 120] give length 30 and lower min(70, 90) = 70, so [70, 100].
    const double length = minimum(full.span(), upper - lower);
    const double fittedLower = minimum(full.upper - length, maximum(lower, full.lower));
    const TimeInterval candidate{fittedLower, length + fittedLower};
    // Arithmetic that overflowed (an extreme factor or fraction) must not store a NaN or reversed window.
    if (isUsable(candidate)) {
        visibleRange_ = candidate;
    }
}

} // namespace orvella
