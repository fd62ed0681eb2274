// Points, sample times and summaries of the temperature, CPU, fan and cooling charts.
#include <AppFeatures/History/CoolingHistoryChartData.hpp>
#include <AppFeatures/History/FanHistoryPoint.hpp>
#include <AppFeatures/History/HostHistoryChartData.hpp>
#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::history_chart_data_tests {
namespace {

using test::coolingSample;
using test::hostSample;
namespace Host = HostHistoryChartData;

// Non-finite readings, used to check that temperature and CPU points skip them.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// An empty fixture that only groups these tests under one name.
class HistoryChartData : public testing::Test {};

// Each sample gives its hottest finite temperature: {48, 61.5} gives 61.5, and {infinity, 40}
// gives 40. A sample with only missing or NaN values gives no point.
TEST_F(HistoryChartData, TemperaturePointsTakeTheHottestFiniteReading) {
    const std::vector<HostSample> samples{
        hostSample({.time = 10, .temperatures = {48.0, 61.5}, .cpu = 0.1}),
        hostSample({.time = 20, .temperatures = {infinity, 40.0}}),
        hostSample({.time = 30, .temperatures = {std::nullopt, nan}, .cpu = 0.2}),
        hostSample({.time = 5, .temperatures = {-3.0}}),
    };
    // Points keep the sample order, so time 5 comes last, and nothing is sorted here.
    EXPECT_EQ(Host::temperaturePoints(samples),
              (std::vector<HistoryChartPoint>{{10, 61.5}, {20, 40.0}, {5, -3.0}}));
    // CPU points exist only for samples with a CPU value, while sample times list every sample.
    EXPECT_EQ(Host::cpuPoints(samples), (std::vector<HistoryChartPoint>{{10, 0.1}, {30, 0.2}}));
    EXPECT_EQ(Host::sampleTimes(samples), (std::vector<double>{10, 20, 30, 5}));
}

TEST_F(HistoryChartData, CpuValuesSkipNonFiniteReadings) {
    const std::vector<HostSample> samples{hostSample({.time = 1, .cpu = nan}),
                                          hostSample({.time = 2, .cpu = infinity}), hostSample({.time = 3})};
    EXPECT_TRUE(Host::cpuPoints(samples).empty());
    EXPECT_EQ(Host::cpuSummary(Host::cpuPoints(samples)), "No values");
}

struct TrendCase {
    double first;
    double last;
    const char* summary;
};

// A change of exactly one degree reads stable, and 1.01 reads rising. The ends round half away
// from zero (59.5 to 60, -0.5 to -1), and 1e300, too large to print, shows as an em dash.
TEST_F(HistoryChartData, TemperatureSummaryTrendLimitsAndRounding) {
    const std::array<TrendCase, 5> cases{{
        {50.0, 51.0, "stable, from 50 to 51 degrees Celsius"},
        {50.0, 51.01, "rising, from 50 to 51 degrees Celsius"},
        {50.0, 48.9, "falling, from 50 to 49 degrees Celsius"},
        {59.5, 61.49, "rising, from 60 to 61 degrees Celsius"},
        {-0.5, 1e300, "rising, from -1 to \u2014 degrees Celsius"},
    }};
    for (const TrendCase& c : cases) {
        EXPECT_EQ(Host::temperatureSummary({{0, c.first}, {1, c.last}}).toStdString(), c.summary);
    }
    EXPECT_EQ(Host::temperatureSummary({}), "No values");
}

// A rise of two percentage points reads stable and three reads rising, so 0.12 to 0.13 is stable
// while 0.10 to 0.13 rises.
TEST_F(HistoryChartData, CpuSummaryTrendLimitsAndPercentages) {
    const std::array<TrendCase, 3> cases{{
        {0.10, 0.12, "stable, from 10% to 12%"},
        {0.10, 0.13, "rising, from 10% to 13%"},
        {0.12, 0.13, "stable, from 12% to 13%"},
    }};
    for (const TrendCase& c : cases) {
        EXPECT_EQ(Host::cpuSummary({{0, c.first}, {1, c.last}}).toStdString(), c.summary);
    }
}

// Points are sorted by time stably, so the two samples at 20 keep their given order. A fan's ID
// comes from fanIDs when present, otherwise from its position, so the sample at 30 yields fans 0
// and 1. NaN, infinite and missing speeds are dropped, but a finite -5 is kept.
TEST_F(HistoryChartData, FanPointsAreInTimeOrderWithEqualTimesKeptAsGiven) {
    const std::vector<HostSample> samples{
        hostSample({.time = 30, .fans = {1000.0, 2000.0}}),
        hostSample({.time = 10, .fans = {nan, 1100.0}, .fanIDs = {0, 2}}),
        hostSample({.time = 20, .fans = {1200.0}}),
        hostSample({.time = 20, .fans = {-5.0}, .fanIDs = {7}}),
        hostSample({.time = 15, .fans = {infinity, std::nullopt}}),
    };
    EXPECT_EQ(FanHistoryPoint::makePoints(samples), (std::vector<FanHistoryPoint>{
                                                        {10, 2, 1100.0},
                                                        {20, 0, 1200.0},
                                                        {20, 7, -5.0},
                                                        {30, 0, 1000.0},
                                                        {30, 1, 2000.0},
                                                    }));
}

// Labels number fans from one as ID plus one. At the largest int64 the label still reads one more,
// so the number does not wrap.
TEST_F(HistoryChartData, FanLabelsAndSummary) {
    EXPECT_EQ(FanHistoryChartData::fanLabel(0), "Fan 1");
    EXPECT_EQ(FanHistoryChartData::fanLabel(2), "Fan 3");
    EXPECT_EQ(FanHistoryChartData::fanLabel(std::numeric_limits<std::int64_t>::max()),
              "Fan 9223372036854775808");
    // Two distinct fan IDs give "2 fans", and the range runs from the lowest speed, 800, to the
    // highest, 1200.5 rounded to 1201.
    EXPECT_EQ(FanHistoryChartData::summary({{0, 0, 800}, {0, 1, 1200.5}, {1, 0, 900}}),
              "2 fans, from 800 to 1201 RPM");
    EXPECT_EQ(FanHistoryChartData::summary({}), "No values");
}

// Every sample gives a point, even one without demand. An interval runs from an active sample to
// the next sample only when that one is later. So 0 to 10 and 5 to 20 count (though 20 is
// degraded), while 10 to 10 and 10 to 5 do not. Degraded, approval and maintenance samples start
// none.
TEST_F(HistoryChartData, CoolingPointsKeepEverySampleAndBandsOnlyForLaterActivePairs) {
    using Phase = CoolingControlPhase;
    const std::vector<CoolingHistorySample> samples{
        coolingSample(0, 0.2, Phase::active),       coolingSample(10, std::nullopt, Phase::active),
        coolingSample(10, 0.5, Phase::active),      coolingSample(5, 0.6, Phase::active),
        coolingSample(20, 0.7, Phase::degraded),    coolingSample(30, 0.8, Phase::awaitingHelperApproval),
        coolingSample(40, 0.9, Phase::maintenance), coolingSample(50, 1.0, Phase::active),
    };
    EXPECT_EQ(CoolingHistoryChartData::points(samples).size(), samples.size());
    EXPECT_EQ(CoolingHistoryChartData::points(samples)[1], (CoolingHistoryPoint{10, std::nullopt}));
    EXPECT_EQ(CoolingHistoryChartData::applicationIntervals(samples),
              (std::vector<CoolingOwnershipInterval>{{0, 10}, {5, 20}}));
    // A lone active sample has no next sample, so it opens no interval.
    EXPECT_TRUE(CoolingHistoryChartData::applicationIntervals({samples.back()}).empty());
}

} // namespace
} // namespace orvella::history_chart_data_tests
