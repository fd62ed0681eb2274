// The overview's texts and choices from one snapshot: the thermal sentence, the four headline metrics, the
// first impacts and the workload worth a card.
#include "OverviewTestSupport.hpp"

#include <AppFeatures/Overview/OverviewPresentation.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace orvella::overview_presentation_tests {
namespace {

using namespace overview_testing;

// Each thermal state gives the badge title and a fixed summary sentence. Only the thermal state is
// set on the snapshot.
TEST(OverviewPresentationTest, EachThermalStateHasItsTitleAndSentence) {
    const std::vector<std::tuple<ProductThermalState, std::string, std::string>> cases{
        {ProductThermalState::nominal, "Stable", "Your Mac is operating normally."},
        {ProductThermalState::fair, "Warm", "Sustained work is warming the system."},
        {ProductThermalState::serious, "Hot", "The system reports serious thermal pressure."},
        {ProductThermalState::critical, "Critical", "The system reports critical thermal pressure."},
        {ProductThermalState::unavailable, "Unavailable", "Thermal pressure is not available."},
    };
    for (const auto& [state, title, sentence] : cases) {
        const auto shown = snapshot({.thermalState = state});
        const OverviewPresentation overview(shown);
        EXPECT_EQ(overview.thermalTitle().toStdString(), title);
        EXPECT_EQ(overview.thermalSummary().toStdString(), sentence);
    }
}

// Absent, NaN and infinite readings are skipped and the hottest of the rest is kept unrounded. The
// card rounds it to whole degrees: 74.6 shows as 75° and 40.4 as 40°. When nothing is readable,
// the value is empty and the card shows a dash.
TEST(OverviewPresentationTest, TemperatureIsTheHottestFiniteReading) {
    struct Case {
        std::string name;
        std::vector<TemperatureReading> readings;
        std::optional<double> hottest;
        std::string value;
    };
    const std::vector<Case> cases{
        {"absent and NaN are skipped",
         {reading("a", 61.2), reading("b", std::nullopt), reading("c", notANumber), reading("d", 74.6)},
         74.6,
         "75\u00B0"},
        {"infinity is skipped", {reading("a", infinity), reading("b", 40.4)}, 40.4, "40\u00B0"},
        {"none readable", {reading("a", std::nullopt), reading("b", notANumber)}, std::nullopt, "\u2014"},
        {"no sensors", {}, std::nullopt, "\u2014"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = snapshot({.temperatures = c.readings});
        const OverviewPresentation overview(shown);
        // primaryTemperature keeps the raw maximum; only card 0's text is rounded.
        EXPECT_EQ(overview.primaryTemperature(), c.hottest);
        EXPECT_EQ(overview.metricCards()[0].value.toStdString(), c.value);
    }
}

// Only the first entry with a sixty-second horizon is looked at. A later sixty-second entry is
// never tried, even when the first one has no median, and the entry's purpose does not affect the
// choice.
TEST(OverviewPresentationTest, ForecastLineFromTheFirstSixtySecondEntry) {
    struct Case {
        std::string name;
        std::vector<ThermalForecast> forecasts;
        std::string detail;
    };
    // A sixty-second entry whose median is not finite still produces the line, with a dash in
    // place of the temperature. Only a missing entry or a missing median gives "Forecast
    // unavailable".
    const std::vector<Case> cases{
        {"first sixty-second entry without a median ends the search",
         {forecast(30, 70), forecast(60, std::nullopt), forecast(60, 82)},
         "Forecast unavailable"},
        {"no sixty-second entry", {forecast(30, 70), forecast(90, 85)}, "Forecast unavailable"},
        {"no forecasts", {}, "Forecast unavailable"},
        {"first sixty-second entry wins, whatever its purpose",
         {forecast(30, 70), forecast(60, 80.4, ForecastPurpose::noActionRisk), forecast(60, 90)},
         "\u2248 80\u00B0 in 60 sec"},
        {"a median that is not finite", {forecast(60, notANumber)}, "\u2248 \u2014 in 60 sec"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = snapshot({.forecasts = c.forecasts});
        EXPECT_EQ(OverviewPresentation(shown).forecastDetail().toStdString(), c.detail);
    }
}

// The mean uses only finite, non-negative speeds, but the detail counts every fan: 1200 alone
// among four fans gives "1,200 RPM, 4 detected". Speeds 0 and 1000 average to 500, and 1000 and
// 1001 give 1000.5, shown as 1,001.
TEST(OverviewPresentationTest, FansShowTheMeanOfReadableSpeedsAndCountEveryFan) {
    struct Case {
        std::string name;
        std::vector<FanReading> fans;
        std::string value;
        std::string detail;
    };
    // A mean of 1e19 exceeds the signed 64-bit range. Two speeds of 1.7e308 add up past the
    // largest double, about 1.8e308, to infinity. Both cases show a dash while the fans are still
    // counted.
    const std::vector<Case> cases{
        {"unreadable and negative speeds are left out of the mean",
         {fan(0, 1200), fan(1, notANumber), fan(2, -5), fan(3, std::nullopt)},
         "1,200 RPM",
         "4 detected"},
        {"a stopped fan counts", {fan(0, 0), fan(1, 1000)}, "500 RPM", "2 detected"},
        {"halves away from zero", {fan(0, 1000), fan(1, 1001)}, "1,001 RPM", "2 detected"},
        {"no readable speed", {fan(0, std::nullopt), fan(1, infinity)}, "\u2014", "2 detected"},
        {"no fans", {}, "\u2014", "No readable fan signal"},
        {"a mean beyond the 64-bit range", {fan(0, 1e19), fan(1, 1e19)}, "\u2014", "2 detected"},
        {"a sum beyond the double range", {fan(0, 1.7e308), fan(1, 1.7e308)}, "\u2014", "2 detected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = snapshot({.fans = c.fans});
        // Card 3 is Fans, in the fixed order checked in the next test.
        const auto card = OverviewPresentation(shown).metricCards()[3];
        EXPECT_EQ(card.value.toStdString(), c.value);
        EXPECT_EQ(card.detail.toStdString(), c.detail);
    }
}

// The cards come in the order Temperature, CPU, Memory, Fans. A reading of 70.6 shows as 71° and a
// CPU usage of 0.42 as 42%.
TEST(OverviewPresentationTest, MetricCardsInOrderWithTheirTextsAndIdentifiers) {
    // 8,589,934,592 bytes is 8 × 1024³, shown as 8 GB. 17,179,869,184 bytes is 16 × 1024³, shown
    // as "of 16 GB". The forecast detail comes from the single sixty-second entry.
    const auto shown = snapshot({.temperatures = {reading("a", 70.6)},
                                 .fans = {fan(0, 2400)},
                                 .cpuUsage = 0.42,
                                 .memoryUsed = 8'589'934'592,
                                 .memoryTotal = 17'179'869'184,
                                 .forecasts = {forecast(60, 72)}});
    const auto cards = OverviewPresentation(shown).metricCards();
    const std::vector<std::vector<std::string>> expected{
        {"Temperature", "71\u00B0", "\u2248 72\u00B0 in 60 sec", "thermometer.medium",
         "overview.temperature"},
        {"CPU", "42%", "Current system load", "cpu", "overview.cpu"},
        {"Memory", "8 GB", "of 16 GB", "memorychip", "overview.memory"},
        {"Fans", "2,400 RPM", "1 detected", "fan", "overview.fans"},
    };
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto& card = cards[i];
        EXPECT_EQ((std::vector<std::string>{card.title.toStdString(), card.value.toStdString(),
                                            card.detail.toStdString(), card.symbol.toStdString(),
                                            card.identifier.toStdString()}),
                  expected[i]);
    }
}

// Missing CPU usage and missing memory in use each show a dash, but the memory detail still gives
// the total. 25,769,803,776 bytes is 24 × 1024³, so it reads "of 24 GB".
TEST(OverviewPresentationTest, AbsentMemoryInUseStillShowsTheTotal) {
    const auto shown =
        snapshot({.cpuUsage = std::nullopt, .memoryUsed = std::nullopt, .memoryTotal = 25'769'803'776});
    const auto cards = OverviewPresentation(shown).metricCards();
    EXPECT_EQ(cards[1].value.toStdString(), "\u2014");
    EXPECT_EQ(cards[2].value.toStdString(), "\u2014");
    EXPECT_EQ(cards[2].detail.toStdString(), "of 24 GB");
}

// Seven impacts are built with pids 1 to 7 and rising scores. Only the first five are shown, in
// list order, without re-sorting.
TEST(OverviewPresentationTest, HeatingNowShowsTheFirstFiveImpactsInOrder) {
    std::vector<ProcessImpact> impacts;
    for (std::int32_t pid = 1; pid <= 7; ++pid) {
        impacts.push_back(
            impact({.name = "process" + std::to_string(pid), .current = 0.1 * pid, .pid = pid}));
    }
    const auto seven = snapshot({.impacts = impacts});
    const auto shown = OverviewPresentation(seven).heatingNowImpacts();
    ASSERT_EQ(shown.size(), 5U);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].identity.pid(), static_cast<std::int32_t>(i + 1));
    }
    // Impact 7 is placed before impact 1, and it stays first. This shows that the list order is
    // kept, not the score order.
    const auto two = snapshot({.impacts = {impacts[6], impacts[0]}});
    const auto fewer = OverviewPresentation(two).heatingNowImpacts();
    ASSERT_EQ(fewer.size(), 2U);
    EXPECT_EQ(fewer[0].identity.pid(), 7);
    const auto none = snapshot({});
    EXPECT_TRUE(OverviewPresentation(none).heatingNowImpacts().empty());
}

// The rank is active, then candidate, then recently observed. Confidence only breaks ties within a
// rank, and on an exact tie the earlier match is kept.
TEST(OverviewPresentationTest, PreferredMatchByActivityThenConfidenceThenListOrder) {
    using State = WorkloadActivityState;
    struct Case {
        std::string name;
        std::vector<std::pair<State, double>> matches;
        std::optional<std::size_t> chosen;
    };
    const std::vector<Case> cases{
        {"active beats a more confident candidate", {{State::candidate, 0.9}, {State::active, 0.3}}, 1},
        {"of equals the first stays", {{State::active, 0.7}, {State::active, 0.7}}, 0},
        {"candidate beats a more confident recent one",
         {{State::recentlyObserved, 0.95}, {State::candidate, 0.1}},
         1},
        {"within one state the most confident",
         {{State::candidate, 0.2}, {State::candidate, 0.6}, {State::candidate, 0.4}},
         1},
        {"a lower rank never replaces",
         {{State::active, 0.1}, {State::candidate, 0.9}, {State::recentlyObserved, 1.0}},
         0},
        {"no matches", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WorkloadSignatureMatch> matches;
        for (std::size_t i = 0; i < c.matches.size(); ++i) {
            matches.push_back(match({.state = c.matches[i].first,
                                     .confidence = c.matches[i].second,
                                     .name = "match " + std::to_string(i)}));
        }
        const auto shown = snapshot({.matches = matches});
        // The result points into the snapshot's own match list, so identity is checked by address.
        // The pointer is only valid while shown exists.
        const auto* preferred = OverviewPresentation(shown).preferredSignatureMatch();
        if (!c.chosen) {
            EXPECT_EQ(preferred, nullptr);
            continue;
        }
        ASSERT_NE(preferred, nullptr);
        EXPECT_EQ(preferred, &shown.signatureMatches()[*c.chosen]);
    }
}

} // namespace
} // namespace orvella::overview_presentation_tests
