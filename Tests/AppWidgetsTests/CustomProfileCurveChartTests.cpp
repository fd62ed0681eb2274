// The custom curve chart offscreen: its fixed axes, and points dragged with real mouse events mapped
// through the chart's own plot area.
#include <AppFeatures/CustomProfiles/Testing/CustomProfileFixtures.hpp>
#include <AppWidgets/Charts/PlotWidget.hpp>
#include <AppWidgets/CustomProfiles/CustomCurveChart.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileEditor.hpp>
#include <AppWidgets/CustomProfiles/CustomProfilePointRow.hpp>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace orvella::custom_profile_curve_chart_tests {
namespace {

// Tall enough that the whole chart lies inside the scroll area's view.
std::unique_ptr<CustomProfileEditor> shownEditor(std::vector<CustomCurvePoint> points) {
    auto editor =
        std::make_unique<CustomProfileEditor>(test::customProfile("Drag", std::move(points)), std::nullopt,
                                              std::vector<double>{}, [](const CustomCoolingProfile&) {});
    editor->resize(700, 1400);
    editor->show();
    QApplication::processEvents();
    return editor;
}

// Where a value lies on the drag surface, in whole pixels as the mouse delivers it.
QPoint surfacePoint(const CustomCurveChart& chart, double temperature, double demand) {
    const QPointF inPlot = chart.positionOf(temperature, demand);
    return (inPlot - QPointF(chart.dragSurface()->pos())).toPoint();
}

// One pixel of the plot in data units, the most a rounded mouse position can be off by.
double degreesPerPixel(const CustomCurveChart& chart) {
    return 80 / chart.plot()->plotRect().width();
}

double demandPerPixel(const CustomCurveChart& chart) {
    return 1 / chart.plot()->plotRect().height();
}

TEST(CustomCurveChart, DrawsFixedAxesWithPercentLabelsAndAPurpleLineWithMarkers) {
    const PlotSpec description = CustomCurveChart::description({{40, 0.1}, {60, 0.5}, {80, 0.9}});
    EXPECT_EQ(description.xDomain, (PlotDomain{30, 110}));
    EXPECT_EQ(description.yDomain, (PlotDomain{0, 1}));
    EXPECT_EQ(description.yFormat, PlotSpec::AxisFormat::percent);
    ASSERT_EQ(description.series.size(), 1U);
    EXPECT_EQ(description.series[0].colour, PlotColour::purple());
    EXPECT_EQ(description.series[0].interpolation, PlotPaths::Interpolation::linear);

    const auto editor = shownEditor({{40, 0.1}, {60, 0.5}, {80, 0.9}});
    const PlotScene& scene = editor->chart()->plot()->scene();
    EXPECT_EQ(editor->chart()->markerCentres().size(), 3U);
    EXPECT_EQ(scene.yTicks.front().label, "0%");
    EXPECT_EQ(scene.yTicks.back().label, "100%");
    EXPECT_EQ(editor->chart()->dragSurface()->geometry(), scene.plotRect.toAlignedRect());
    EXPECT_EQ(editor->chart()->plot()->height(), CustomCurveChart::chartHeight);
}

TEST(CustomCurveChart, DragKeepsItsPointAndClampsOutsideThePlot) {
    const auto editor = shownEditor({{40, 0.1}, {60, 0.5}, {80, 0.9}});
    CustomCurveChart& chart = *editor->chart();
    QWidget* surface = chart.dragSurface();
    const auto points = [&] { return editor->logic().draft().points; };
    const double dx = degreesPerPixel(chart);
    const double dy = demandPerPixel(chart);

    // 52 °C is 8 °C from point 1 and 12 °C from point 0: point 1 follows the pointer.
    QTest::mousePress(surface, Qt::LeftButton, {}, surfacePoint(chart, 52, 0.3));
    EXPECT_EQ(editor->logic().draggedPointIndex(), std::optional<std::size_t>(1));
    EXPECT_NEAR(points()[1].temperatureCelsius, 52, dx);
    EXPECT_NEAR(points()[1].normalizedDemand, 0.3, dy);
    QTest::mouseMove(surface, surfacePoint(chart, 45, 0.3));
    EXPECT_NEAR(points()[1].temperatureCelsius, 45, dx);
    // Now nearer to point 0, the pointer still drags point 1, and beyond the plot's left edge it stops
    // one degree above point 0.
    QTest::mouseMove(surface, surfacePoint(chart, 20, 0.3));
    EXPECT_DOUBLE_EQ(points()[1].temperatureCelsius, 41);
    EXPECT_NEAR(points()[1].normalizedDemand, 0.3, dy);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, surfacePoint(chart, 20, 0.3));
    EXPECT_EQ(editor->logic().draggedPointIndex(), std::nullopt);
    EXPECT_DOUBLE_EQ(points()[0].temperatureCelsius, 40);
    EXPECT_DOUBLE_EQ(points()[2].temperatureCelsius, 80);
    // The rows and the chart follow the drag.
    EXPECT_EQ(editor->pointRows()[1]->temperatureLabel()->text(), "41°C");
    EXPECT_NEAR(chart.markerCentres()[1].x(), chart.positionOf(41, 0).x(), 1e-9);
    EXPECT_NEAR(chart.plot()->scene().lines.at(0).path.elements.at(0).end.x(), chart.positionOf(41, 0).x(),
                1e-9);

    // The next drag chooses afresh: the last point, pulled past both ends of the plot.
    QTest::mousePress(surface, Qt::LeftButton, {}, surfacePoint(chart, 85, 0.9));
    EXPECT_EQ(editor->logic().draggedPointIndex(), std::optional<std::size_t>(2));
    QTest::mouseMove(surface, surfacePoint(chart, 140, 1.5));
    EXPECT_DOUBLE_EQ(points()[2].temperatureCelsius, 110);
    EXPECT_DOUBLE_EQ(points()[2].normalizedDemand, 1);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, surfacePoint(chart, 140, 1.5));
}

TEST(CustomCurveChart, ClickMovesTheNearestPointWithinItsNeighboursDemands) {
    const auto editor = shownEditor({{40, 0.1}, {60, 0.5}, {80, 0.9}});
    CustomCurveChart& chart = *editor->chart();
    // At most 70 °C, so point 1 is at least as near as point 2; the demand stops at point 2's 0.9.
    QPoint at = surfacePoint(chart, 70, 0.95);
    while (chart.temperatureAt(QPointF(at) + QPointF(chart.dragSurface()->pos())) > 70) {
        at.rx() -= 1;
    }
    QTest::mouseClick(chart.dragSurface(), Qt::LeftButton, {}, at);
    const auto& points = editor->logic().draft().points;
    EXPECT_NEAR(points[1].temperatureCelsius, 70, degreesPerPixel(chart));
    EXPECT_DOUBLE_EQ(points[1].normalizedDemand, 0.9);
    EXPECT_DOUBLE_EQ(points[2].temperatureCelsius, 80);
    EXPECT_EQ(editor->logic().draggedPointIndex(), std::nullopt);
}

TEST(CustomCurveChart, PressesOutsideThePlotAreaMoveNothing) {
    const auto editor = shownEditor({{40, 0.1}, {60, 0.5}, {80, 0.9}});
    const CustomProfileDraft before = editor->logic().draft();
    // The chart's padding and the axis labels lie outside the drag surface.
    QTest::mouseClick(editor->chart(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(editor->chart()->plot(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(editor->logic().draft(), before);
}

} // namespace
} // namespace orvella::custom_profile_curve_chart_tests
