// Hover, tap, drag and pinch on one history chart, turned into writes of the shared window and selection.
#pragma once

#include <AppFeatures/History/HistoryBinding.hpp>
#include <AppFeatures/History/HistoryViewport.hpp>
#include <QtCore/QPointF>
#include <optional>
#include <vector>

namespace orvella {

// One per chart. Positions are in the plot area's own coordinates (x from 0 at its left edge to its width);
// a width of 1 or less counts as 1. Without a viewport binding every call does nothing; without a
// selection binding the chart pans and zooms but selects nothing.
class HistoryChartInteraction {
public:
    // Shortest movement from the press point, in pixels, that starts a drag.
    static constexpr double minimumDragDistance = 6;

    HistoryChartInteraction(std::optional<HistoryBinding<HistoryViewport>> viewport,
                            std::optional<HistoryBinding<std::optional<double>>> selection,
                            std::vector<double> sampleTimes);

    // The chart's own sample times (seconds since 1970) in the chart's order; they change with each snapshot.
    void setSampleTimes(std::vector<double> sampleTimes) { sampleTimes_ = std::move(sampleTimes); }
    bool isInteractive() const { return viewport_.has_value(); }

    // The gestures as the platform recognises them.
    void hover(double x, double width);
    void tap(double x, double width);
    // translationX: from the drag's start to the pointer, positive to the right.
    void dragChanged(double translationX, double width);
    void dragEnded();
    // magnification: cumulative since the gesture began (1 at its start).
    void magnifyChanged(double magnification);
    void magnifyEnded();

    // Raw pointer events, recognised into the gestures above: a press moved at least 6 px from where it
    // began is a drag, a release without one is a tap, a move without a button held is a hover.
    void pointerPressed(QPointF position);
    void pointerMoved(QPointF position, bool buttonHeld, double width);
    void pointerReleased(QPointF position, double width);

    double pointerFraction() const { return pointerFraction_; }
    bool isDragging() const { return dragStart_.has_value(); }

    // The element of times nearest to target; ties go to the earlier element, NaN distances never win.
    static std::optional<double> nearestTime(const std::vector<double>& times, double target);

private:
    void updateSelection(double x, double width);

    std::optional<HistoryBinding<HistoryViewport>> viewport_;
    std::optional<HistoryBinding<std::optional<double>>> selection_;
    std::vector<double> sampleTimes_;
    std::optional<HistoryViewport> dragStart_;
    std::optional<HistoryViewport> zoomStart_;
    double pointerFraction_ = 0.5;
    std::optional<QPointF> pressOrigin_;
};

} // namespace orvella
