// Scales, ticks, paths and the laid-out scene of a chart.
#include <AppFeatures/Charts/PlotSceneBuilder.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace orvella {
namespace {

// Each character is 7 wide, so layout widths can be worked by hand: "100%" has 4 characters and
// measures 28.
PlotTextMetrics fixedMetrics() {
    return PlotTextMetrics{[](const QString& text) { return 7.0 * static_cast<double>(text.size()); }, 14,
                           11};
}

// US English gives a period as the decimal point, commas for thousands and AM/PM times, which is
// what the label expectations below spell.
const QLocale english(QLocale::English, QLocale::UnitedStates);

TEST(LinearScale, MapsBothWaysAndPadsADegenerateDomain) {
    // The domain 0..100 maps onto 10..210: 50 lies halfway and maps to 10 + 200 / 2 = 110, and
    // invert returns 50.
    const LinearScale scale(PlotDomain{0, 100}, 10, 210);
    EXPECT_EQ(scale.map(50), 110);
    EXPECT_EQ(scale.invert(110), 50);
    // An empty domain is widened by the padding argument on each side, here 15, giving 985..1015.
    // The old value then sits at the middle of the range, 50.
    const LinearScale flat(PlotDomain{1000, 1000}, 0, 100, 15);
    EXPECT_EQ(flat.domain(), (PlotDomain{985, 1015}));
    EXPECT_EQ(flat.map(1000), 50);
    // A NaN bound must still map to a finite position, so a bad domain cannot push NaN into the
    // drawing.
    const LinearScale broken(PlotDomain{std::numeric_limits<double>::quiet_NaN(), 1}, 0, 100);
    EXPECT_TRUE(std::isfinite(broken.map(0.5)));
}

TEST(PlotTicks, NiceNumbersTimesAndLabels) {
    // Over 0..1 with 4 ticks the step is 0.25 and both ends are included. Over 3..97 the step is
    // 20, so 0 and 100 fall outside the range and are left out. With zero included, niceDomain
    // widens 43..71 to 0..80.
    EXPECT_EQ(PlotTicks::niceTicks(0, 1, 4), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(PlotTicks::niceTicks(3, 97, 5), (std::vector<double>{20, 40, 60, 80}));
    EXPECT_EQ(PlotTicks::niceDomain(43, 71, 4, true), (PlotDomain{0, 80}));
    EXPECT_EQ(PlotTicks::niceDomain(1200, 1200, 4, false).lower < 1200, true);
    EXPECT_TRUE(PlotTicks::niceTicks(5, 5, 4).empty());
    EXPECT_TRUE(PlotTicks::niceTicks(-1e308, 1e308, 4).size() <= 64);
    // TZ=UTC in the test's environment: whole quarter hours.
    EXPECT_EQ(PlotTicks::timeTicks(1000, 4700, 4), (std::vector<double>{1800, 3600}));
    // Over 3,700 seconds the chosen step is 1,800, so 2,700 is skipped. Over exactly 3,600 seconds
    // with the same count the step is 900, and both ends are ticks.
    EXPECT_EQ(PlotTicks::timeTicks(0, 3600, 4), (std::vector<double>{0, 900, 1800, 2700, 3600}));
    EXPECT_TRUE(PlotTicks::timeTicks(-1e300, 1e300, 4).empty());
    EXPECT_EQ(PlotTicks::percentLabel(0.5, english), "50%");
    EXPECT_EQ(PlotTicks::numberLabel(2.5, 0.5, english), "2.5");
    EXPECT_EQ(PlotTicks::numberLabel(1500, 500, english), "1,500");
    // Under UTC, a 15-second step shows seconds, with midnight written as 12. A 900-second step
    // starts with hours and minutes only.
    EXPECT_TRUE(PlotTicks::timeLabel(45, 15, english).startsWith("12:00:45"));
    EXPECT_TRUE(PlotTicks::timeLabel(3600, 900, english).startsWith("1:00"));
}

TEST(PlotPaths, MonotoneCurvesNeverOvershootAndFallBackWhereXStalls) {
    const std::vector<QPointF> points{{0, 0}, {10, 10}, {20, 10}, {30, 40}};
    // Four points give three cubic segments, one for each pair of neighbours.
    const PlotPath path = PlotPaths::monotone(points);
    ASSERT_EQ(path.elements.size(), 3U);
    for (std::size_t i = 0; i < path.elements.size(); ++i) {
        const auto& element = path.elements[i];
        EXPECT_EQ(element.kind, PlotPath::Element::Kind::cubic);
        EXPECT_EQ(element.end, points[i + 1]);
        const double low = std::min(points[i].y(), points[i + 1].y());
        const double high = std::max(points[i].y(), points[i + 1].y());
        // Control points inside the segment's value range keep the curve inside it.
        EXPECT_GE(element.control1.y(), low - 1e-9);
        EXPECT_LE(element.control1.y(), high + 1e-9);
        EXPECT_GE(element.control2.y(), low - 1e-9);
        EXPECT_LE(element.control2.y(), high + 1e-9);
    }
    // The flat segment stays flat: both tangents at its ends are zero.
    EXPECT_EQ(path.elements[1].control1.y(), 10);
    EXPECT_EQ(path.elements[1].control2.y(), 10);

    // The x value stalls from 10 to 10 and then runs back from 10 to 5, so those two segments fall
    // back to straight lines. A single point gives an empty path.
    const PlotPath stalled = PlotPaths::monotone({{0, 0}, {10, 5}, {10, 7}, {5, 1}, {20, 3}});
    ASSERT_EQ(stalled.elements.size(), 4U);
    EXPECT_EQ(stalled.elements[1].kind, PlotPath::Element::Kind::line);
    EXPECT_EQ(stalled.elements[2].kind, PlotPath::Element::Kind::line);
    EXPECT_TRUE(PlotPaths::monotone({{1, 1}}).isEmpty());
}

TEST(PlotPaths, StepEndHoldsEachValueUntilTheNextPoint) {
    // Each value is held flat to the next x, then a vertical riser reaches the new value: (0,5)
    // gives the flat run to (10,5), then the riser to (10,8).
    const PlotPath path = PlotPaths::stepEnd({{0, 5}, {10, 8}, {20, 2}});
    std::vector<QPointF> ends;
    for (const auto& element : path.elements) {
        ends.push_back(element.end);
    }
    EXPECT_EQ(ends, (std::vector<QPointF>{{10, 5}, {10, 8}, {20, 8}, {20, 2}}));
    // An unchanged value adds no riser.
    EXPECT_EQ(PlotPaths::stepEnd({{0, 5}, {10, 5}, {20, 5}}).elements.size(), 2U);
}

TEST(PlotSceneBuilder, LaysOutAxesMarksRulesAndLegend) {
    PlotSpec description;
    description.xDomain = PlotDomain{0, 3600};
    description.yDomain = PlotDomain{0, 1};
    description.yFormat = PlotSpec::AxisFormat::percent;
    description.bands.push_back({900, 1800, 0, 1, PlotColour::purple().withOpacity(0.1)});
    description.series.push_back(
        {.points = {{0, 0.5}, {1800, std::numeric_limits<double>::quiet_NaN()}, {3600, 1}},
         .colour = PlotColour::blue(),
         .legendLabel = "Fan 1"});
    description.series.push_back(
        {.points = {{0, 0.2}}, .colour = PlotColour::orange(), .legendLabel = "Fan 1"});
    description.rules.push_back({1800, PlotColour::secondary()});
    description.showsLegend = true;
    const PlotScene scene = buildPlotScene(description, QSizeF(600, 200), fixedMetrics(), english);

    // The left inset is the widest y label, "100%", at 4 × 7 = 28, plus a gap of 6. The bottom
    // keeps 40 of the 200 below the plot.
    const QRectF plot = scene.plotRect;
    EXPECT_EQ(plot.left(), 34); // "100%" is 28 wide, then the gap
    EXPECT_EQ(plot.right(), 596);
    EXPECT_EQ(plot.top(), 7);
    EXPECT_EQ(plot.bottom(), 200 - 20 - 20);
    ASSERT_FALSE(scene.yTicks.empty());
    EXPECT_EQ(scene.yTicks.front().label, "0%");
    EXPECT_EQ(scene.yTicks.front().position, plot.bottom());
    EXPECT_EQ(scene.yTicks.back().label, "100%");
    ASSERT_EQ(scene.bands.size(), 1U);
    // The band starts at 900, a quarter of the 0..3600 domain, so its left edge lies a quarter of
    // the plot width in. It spans the full y domain, so its height equals the plot's height.
    EXPECT_DOUBLE_EQ(scene.bands[0].rect.left(), plot.left() + plot.width() / 4);
    EXPECT_DOUBLE_EQ(scene.bands[0].rect.height(), plot.height());
    ASSERT_EQ(scene.lines.size(), 1U);                  // the one-point series draws nothing
    EXPECT_EQ(scene.lines[0].path.elements.size(), 1U); // the NaN point is left out
    // With the NaN point dropped, the path runs from (0, 0.5) straight to (3600, 1), which is the
    // plot's top-right corner.
    EXPECT_EQ(scene.lines[0].path.last(), plot.topRight());
    ASSERT_EQ(scene.rules.size(), 1U);
    EXPECT_DOUBLE_EQ(scene.rules[0].line.x1(), plot.center().x());
    // Two series carry the label "Fan 1", and only one legend entry results.
    ASSERT_EQ(scene.legend.size(), 1U);
    EXPECT_EQ(scene.legend[0].label, "Fan 1");
    EXPECT_FALSE(scene.xTicks.empty());
    for (const PlotTick& tick : scene.xTicks) {
        EXPECT_GE(tick.position, plot.left());
        EXPECT_LE(tick.position, plot.right());
    }
}

TEST(PlotSceneBuilder, DegenerateDataAndTinySizesStillGiveAValidScene) {
    PlotSpec description;
    description.yIncludesZero = true;
    // Both points are identical and no domains are given, so the x and y data spans are both zero.
    // Even so, sizes of 0 and 1 must still give a plot rectangle of positive size and finite path
    // points.
    description.series.push_back(
        {.points = {{100, 50}, {100, 50}}, .areaGradient = std::make_pair(PlotColour{}, PlotColour{})});
    for (const QSizeF size : {QSizeF(0, 0), QSizeF(1, 1), QSizeF(300, 120)}) {
        const PlotScene scene = buildPlotScene(description, size, fixedMetrics(), english);
        EXPECT_GT(scene.plotRect.width(), 0);
        EXPECT_GT(scene.plotRect.height(), 0);
        for (const PlotLine& line : scene.lines) {
            EXPECT_TRUE(std::isfinite(line.path.start.x()) && std::isfinite(line.path.start.y()));
        }
    }
}

TEST(PlotSceneBuilder, TimeLabelsFollowTheZoneAcrossAChangeOfOffset) {
    // Central European rules, without the zone database: summer time ends at 01:00 UTC on 25 October 2026,
    // when 3:00 summer time becomes 2:00 again.
    test::ScopedEnvironment environment;
    // A POSIX TZ rule string, so the test does not depend on an installed zone database.
    environment.set("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    constexpr double change = 1792890000;

    // offsetAt takes milliseconds, hence the factor of 1000. The offset is 7200 just before the
    // change and 3600 from the change onwards. Outside the prepared span the answer is still 3600.
    const LocalTimeOffsets offsets(change - 3 * 3600, change + 3 * 3600);
    EXPECT_EQ(offsets.offsetAt(static_cast<qint64>(change) * 1000 - 1), 7200);
    EXPECT_EQ(offsets.offsetAt(static_cast<qint64>(change) * 1000), 3600);
    EXPECT_EQ(offsets.offsetAt(static_cast<qint64>(change + 5 * 86400) * 1000), 3600); // outside the span

    PlotSpec description;
    description.xDomain = PlotDomain{change - 2 * 3600, change + 2 * 3600};
    description.series.push_back({.points = {{change - 2 * 3600, 1}, {change + 2 * 3600, 2}}});
    const PlotScene scene = buildPlotScene(description, QSizeF(700, 200), fixedMetrics(), english);
    ASSERT_GE(scene.xTicks.size(), 5U);
    // The step is taken from the first two ticks and passed to timeLabel, so both paths format
    // with the same precision.
    const double step = scene.xTicks[1].value - scene.xTicks[0].value;
    std::vector<QString> hours;
    for (const PlotTick& tick : scene.xTicks) {
        if (std::fmod(tick.value, 3600) == 0) {
            hours.push_back(tick.label);
        }
        // The same text as a look-up of the zone for this label alone.
        EXPECT_EQ(tick.label, PlotTicks::timeLabel(tick.value, step, english)) << tick.value;
    }
    // 2:00 AM appears twice because the clock repeats that hour when the offset falls from 7200 to
    // 3600. The labels follow the offset in force at each tick.
    EXPECT_EQ(hours, (std::vector<QString>{"1:00 AM", "2:00 AM", "2:00 AM", "3:00 AM", "4:00 AM"}));
}

} // namespace
} // namespace orvella
