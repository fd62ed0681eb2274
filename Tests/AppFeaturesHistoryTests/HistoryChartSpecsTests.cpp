// The marks each history chart asks for: series per fan, bands, the step line, the rule and the scales.
#include <AppFeatures/History/HistoryChartSpecs.hpp>
#include <gtest/gtest.h>

namespace orvella::history_chart_specs_tests {
namespace {

// Series follow the order in which fan IDs first appear. ID 2 comes first, so "Fan 3" takes
// palette colour 0 and "Fan 1" takes colour 1. With no selection there is no rule, and the given
// interval becomes the x domain.
TEST(HistoryChartSpecs, FansGetOneSeriesPerLabelInOrderOfFirstAppearance) {
    const PlotSpec description = HistoryChartSpecs::fans(
        {{0, 2, 900}, {0, 0, 1000}, {10, 2, 950}, {10, 0, 1100}}, {0, 10}, std::nullopt);
    ASSERT_EQ(description.series.size(), 2U);
    EXPECT_EQ(description.series[0].legendLabel, "Fan 3");
    EXPECT_EQ(description.series[0].points, (std::vector<QPointF>{{0, 900}, {10, 950}}));
    EXPECT_EQ(description.series[0].colour, PlotColour::palette(0));
    EXPECT_EQ(description.series[1].legendLabel, "Fan 1");
    EXPECT_EQ(description.series[1].colour, PlotColour::palette(1));
    EXPECT_TRUE(description.showsLegend);
    EXPECT_TRUE(description.rules.empty());
    EXPECT_EQ(description.xDomain, (PlotDomain{0, 10}));
}

TEST(HistoryChartSpecs, CoolingShadesAppControlAndStepsOverMissingDemand) {
    const PlotSpec description = HistoryChartSpecs::cooling({{0, 0.2}, {10, std::nullopt}, {20, 0.6}},
                                                            {{0, 10}, {10, 20}}, {0, 20}, 15.0);
    ASSERT_EQ(description.bands.size(), 2U);
    EXPECT_EQ(description.bands[1].x0, 10);
    EXPECT_EQ(description.bands[1].y0, 0);
    EXPECT_EQ(description.bands[1].y1, 1);
    EXPECT_EQ(description.bands[1].colour, PlotColour::purple().withOpacity(0.1));
    ASSERT_EQ(description.series.size(), 1U);
    EXPECT_EQ(description.series[0].interpolation, PlotPaths::Interpolation::stepEnd);
    EXPECT_EQ(description.series[0].points, (std::vector<QPointF>{{0, 0.2}, {20, 0.6}}));
    EXPECT_EQ(description.yDomain, (PlotDomain{0, 1}));
    EXPECT_EQ(description.yFormat, PlotSpec::AxisFormat::percent);
    ASSERT_EQ(description.rules.size(), 1U);
    EXPECT_EQ(description.rules[0].x, 15);
    EXPECT_EQ(description.rules[0].colour, PlotColour::secondary().withOpacity(0.65));
}

// The overview passes no domain, so xDomain stays unset and the plot fits its data. Its area fades
// from orange at 0.2 opacity to 0.01, while the CPU chart keeps a fixed 0 to 1 range in blue.
TEST(HistoryChartSpecs, TemperatureIsAMonotoneAreaAndTheOverviewLeavesItsDomainToTheData) {
    const PlotSpec overview = HistoryChartSpecs::temperature({{0, 50}, {10, 52}}, std::nullopt, std::nullopt);
    EXPECT_FALSE(overview.xDomain);
    ASSERT_EQ(overview.series.size(), 1U);
    EXPECT_EQ(overview.series[0].interpolation, PlotPaths::Interpolation::monotone);
    ASSERT_TRUE(overview.series[0].areaGradient);
    EXPECT_EQ(overview.series[0].areaGradient->first, PlotColour::orange().withOpacity(0.2));
    EXPECT_EQ(overview.series[0].areaGradient->second, PlotColour::orange().withOpacity(0.01));
    const PlotSpec cpu = HistoryChartSpecs::cpu({{0, 0.5}}, {0, 10}, std::nullopt);
    EXPECT_EQ(cpu.yDomain, (PlotDomain{0, 1}));
    EXPECT_EQ(cpu.series[0].colour, PlotColour::blue());
}

} // namespace
} // namespace orvella::history_chart_specs_tests
