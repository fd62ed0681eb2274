// The editor's chart of the custom curve: fixed axes of 30-110 °C and 0-100 %, the purple line with a
// marker on every point, and dragging a point with the pointer over the plot area.
#pragma once

#include <AppFeatures/Charts/PlotSpec.hpp>
#include <AppFeatures/CustomProfiles/CustomProfileEditorLogic.hpp>
#include <AppWidgets/Kit/TintedPanel.hpp>
#include <optional>
#include <vector>

namespace orvella {

class PlotWidget;

class CustomCurveChart : public TintedPanel {
    Q_OBJECT

public:
    static constexpr int chartHeight = 270;
    static constexpr int padding = 18;
    static constexpr double cornerRadius = 16;
    // A circle of about 75 square points.
    static constexpr double markerDiameter = 10;

    // Reads the editor's draft and moves its points only through the editor's drag rule.
    explicit CustomCurveChart(CustomProfileEditorLogic& editor, QWidget* parent = nullptr);

    // Draws the draft's points again (after any change made elsewhere in the editor).
    void refresh();

    PlotWidget* plot() const { return plot_; }
    // The area that takes the drag: the plot area, in the plot widget's coordinates.
    QWidget* dragSurface() const { return surface_; }

    // The chart's values at a position in the plot widget's coordinates, measured from the plot area's
    // origin (the vertical axis grows upwards); none while the plot area has no width or height.
    std::optional<double> temperatureAt(QPointF position) const;
    std::optional<double> demandAt(QPointF position) const;
    // The plot widget position of a data point.
    QPointF positionOf(double temperatureCelsius, double normalizedDemand) const;
    // Where the point markers are drawn, in the plot widget's coordinates, in list order.
    std::vector<QPointF> markerCentres() const;

    static PlotSpec description(const std::vector<CustomCurvePoint>& points);

signals:
    // A drag moved a point of the draft.
    void draftEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dragChanged(QPointF surfacePosition);

    CustomProfileEditorLogic& editor_;
    PlotWidget* plot_;
    QWidget* surface_;
    QWidget* markers_;
};

} // namespace orvella
