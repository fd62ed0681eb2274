// Gesture rules shared by every history chart.
#include <AppFeatures/History/HistoryChartInteraction.hpp>
#include <cmath>

namespace orvella {
namespace {

// Guards every division by width: zero, negative, NaN or widths up to 1 become 1.
double effectiveWidth(double width) {
    return width <= 1 || std::isnan(width) ? 1 : width;
}

// Maps a ratio into [0, 1]; NaN counts as 0, the left edge.
double clampedFraction(double value) {
    if (std::isnan(value) || value <= 0) {
        return 0;
    }
    return value > 1 ? 1 : value;
}

} // namespace

HistoryChartInteraction::HistoryChartInteraction(
    std::optional<HistoryBinding<HistoryViewport>> viewport,
    std::optional<HistoryBinding<std::optional<double>>> selection, std::vector<double> sampleTimes)
    : viewport_(std::move(viewport)), selection_(std::move(selection)), sampleTimes_(std::move(sampleTimes)) {
}

void HistoryChartInteraction::hover(double x, double width) {
    if (!viewport_) {
        return;
    }
    // Kept even without a selection binding, because it anchors the next pinch.
    pointerFraction_ = clampedFraction(x / effectiveWidth(width));
    updateSelection(x, width);
}

void HistoryChartInteraction::tap(double x, double width) {
    if (!viewport_) {
        return;
    }
    updateSelection(x, width);
}

void HistoryChartInteraction::dragChanged(double translationX, double width) {
    if (!viewport_) {
        return;
    }
    // The viewport at the drag's first change; each change pans that copy by the total
    // translation, so changes do not add up. A drag of 50 px on a 200 px plot pans by -0.25.
    if (!dragStart_) {
        dragStart_ = viewport_->get();
    }
    HistoryViewport moved = *dragStart_;
    moved.pan(-translationX / effectiveWidth(width));
    viewport_->set(moved);
}

void HistoryChartInteraction::dragEnded() {
    dragStart_.reset();
}

void HistoryChartInteraction::magnifyChanged(double magnification) {
    if (!viewport_) {
        return;
    }
    // Magnification is cumulative, so each change zooms the viewport from the gesture's start,
    // anchored at the last pointer fraction.
    if (!zoomStart_) {
        zoomStart_ = viewport_->get();
    }
    HistoryViewport zoomed = *zoomStart_;
    zoomed.zoom(magnification, pointerFraction_);
    viewport_->set(zoomed);
}

void HistoryChartInteraction::magnifyEnded() {
    zoomStart_.reset();
}

void HistoryChartInteraction::pointerPressed(QPointF position) {
    pressOrigin_ = position;
}

void HistoryChartInteraction::pointerMoved(QPointF position, bool buttonHeld, double width) {
    // Also taken for a held-button move without a recorded press, which is then handled as a
    // hover.
    if (!buttonHeld || !pressOrigin_) {
        // A release that never arrived ends the drag it belonged to.
        pressOrigin_.reset();
        dragEnded();
        hover(position.x(), width);
        return;
    }
    const QPointF translation = position - *pressOrigin_;
    // Before a drag begins, moves shorter than 6 px leave the press a possible tap; once it has
    // begun, every move pans, even back inside that radius.
    if (!dragStart_ && std::hypot(translation.x(), translation.y()) < minimumDragDistance) {
        return;
    }
    dragChanged(translation.x(), width);
}

void HistoryChartInteraction::pointerReleased(QPointF position, double width) {
    if (!pressOrigin_) {
        return;
    }
    pressOrigin_.reset();
    // A press that became a drag ends it; otherwise the release is a tap at its x.
    if (dragStart_) {
        dragEnded();
    } else {
        tap(position.x(), width);
    }
}

std::optional<double> HistoryChartInteraction::nearestTime(const std::vector<double>& times, double target) {
    if (times.empty()) {
        return std::nullopt;
    }
    double best = times.front();
    double bestDistance = std::fabs(best - target);
    // Strict less-than keeps the earlier of equally near times, and a NaN distance never replaces
    // the best so far.
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double distance = std::fabs(times[i] - target);
        if (distance < bestDistance) {
            best = times[i];
            bestDistance = distance;
        }
    }
    return best;
}

void HistoryChartInteraction::updateSelection(double x, double width) {
    if (!selection_ || !viewport_) {
        return;
    }
    const HistoryViewport viewport = viewport_->get();
    const auto visible = viewport.visibleRange();
    // Without a visible range or any sample time, the selection keeps its previous value.
    if (!visible || sampleTimes_.empty()) {
        return;
    }
    const double fraction = clampedFraction(x / effectiveWidth(width));
    pointerFraction_ = fraction;
    // Linear map from the fraction to time: a fraction of 0.25 over [100, 200] targets 125.
    const double target = visible->lower + fraction * (visible->upper - visible->lower);
    selection_->set(nearestTime(sampleTimes_, target));
}

} // namespace orvella
