// Resolving a selected instant to samples, and the six readings of the summary card.
#include <AppFeatures/History/HistoryBounds.hpp>
#include <AppFeatures/History/HistorySelection.hpp>
#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::history_selection_tests {
namespace {

using test::coolingSample;
using test::hostSample;
// Used both as a NaN reading and as a NaN target time.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class HistorySelectionTest : public testing::Test {};

// Hosts at 9 and 11 tie at target 10, and the first in the list wins in either order. No host
// samples give no selection even when cooling samples exist, and no cooling samples leave the
// cooling part empty.
TEST_F(HistorySelectionTest, NearestHostTiesGoToTheFirstAndCoolingFollowsTheHostSample) {
    const std::vector<HostSample> hosts{hostSample({.time = 9}), hostSample({.time = 11})};
    EXPECT_EQ(HistorySelection::nearest(10, hosts, {})->host, hosts[0]);
    EXPECT_EQ(HistorySelection::nearest(10, {hosts[1], hosts[0]}, {})->host, hosts[1]);
    EXPECT_FALSE(HistorySelection::nearest(10, {}, {coolingSample(10, 0.5)}));
    EXPECT_EQ(HistorySelection::nearest(10, hosts, {})->cooling, std::nullopt);

    // Cooling is matched to the chosen host's time, 12, not to the target 10. So 13, one away,
    // beats 9, three away, though 9 is nearer the target.
    const auto matched = HistorySelection::nearest(10, {hostSample({.time = 12})},
                                                   {coolingSample(9, 0.1), coolingSample(13, 0.2)});
    ASSERT_TRUE(matched && matched->cooling);
    EXPECT_EQ(matched->cooling->wallTime().timeIntervalSince1970(), 13);
    // However far away, the nearest cooling sample is taken.
    EXPECT_TRUE(HistorySelection::nearest(10, hosts, {coolingSample(1e9, 0.1)})->cooling);
    // A NaN target never moves the first candidate.
    EXPECT_EQ(HistorySelection::nearest(nan, {hosts[1], hosts[0]}, {})->host, hosts[1]);
}

// Readings come in a fixed order of six titles. Temperature shows the hottest value, 71.5 rounded
// to 72. Fan speeds are joined with a middle dot, skipping the missing fan, as 1235 and 987.
// Demand 0.375 rounds to 38%, and the degraded phase reads Unavailable.
TEST_F(HistorySelectionTest, SixReadingsInDisplayOrder) {
    const HistorySelection selection{
        hostSample({.time = 1767225600 + 3 * 3600 + 4 * 60 + 5, // 2026-01-01 03:04:05 UTC
                    .temperatures = {71.5, 68.2},
                    .cpu = 0.42,
                    .fans = {1234.5, std::nullopt, 987.4}}),
        coolingSample(0, 0.375, CoolingControlPhase::degraded)};
    const auto readings = HistorySelectionTexts::readings(selection);
    const std::vector<HistorySelectionReading> expected{
        {"Time", "3:04:05\u202fAM"},     {"Temperature", "72°C"}, {"CPU", "42%"},
        {"Fan speed", "1235 · 987 RPM"}, {"Demand", "38%"},       {"Control", "Unavailable"},
    };
    ASSERT_EQ(readings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(readings[i].title, expected[i].title);
        // Locales differ in the space before AM; compare the digits and the marker.
        if (expected[i].title == "Time") {
            EXPECT_TRUE(readings[i].value.startsWith("3:04:05")) << readings[i].value.toStdString();
            EXPECT_TRUE(readings[i].value.endsWith("AM")) << readings[i].value.toStdString();
        } else {
            EXPECT_EQ(readings[i].value, expected[i].value) << expected[i].title.toStdString();
        }
    }
}

// A NaN temperature, no CPU value, only a missing fan and no cooling sample leave every reading as
// the em dash.
TEST_F(HistorySelectionTest, MissingValuesShowTheDash) {
    const QString dash = QString(QChar(0x2014));
    const HistorySelection bare{hostSample({.time = 0, .temperatures = {nan}, .fans = {std::nullopt}}),
                                std::nullopt};
    EXPECT_EQ(HistorySelectionTexts::temperatureText(bare), dash);
    EXPECT_EQ(HistorySelectionTexts::cpuText(bare), dash);
    EXPECT_EQ(HistorySelectionTexts::fanText(bare), dash);
    EXPECT_EQ(HistorySelectionTexts::demandText(bare), dash);
    EXPECT_EQ(HistorySelectionTexts::ownershipText(bare), dash);
    // A cooling sample without demand still gives an ownership text from its phase.
    const HistorySelection noDemand{bare.host, coolingSample(0, std::nullopt, CoolingControlPhase::active)};
    EXPECT_EQ(HistorySelectionTexts::demandText(noDemand), dash);
    EXPECT_EQ(HistorySelectionTexts::ownershipText(noDemand), "App");
    // 1e300 is too large to print, so the temperature shows the dash alone, while the fan text
    // keeps its unit after the dash.
    const HistorySelection huge{hostSample({.time = 0, .temperatures = {1e300}, .fans = {1e300}}),
                                std::nullopt};
    EXPECT_EQ(HistorySelectionTexts::temperatureText(huge), dash);
    EXPECT_EQ(HistorySelectionTexts::fanText(huge), dash + " RPM");
}

// Registration, approval, authentication and maintenance all read Changing. Unknown, shadow-only,
// degraded and faulted phases read Unavailable.
TEST_F(HistorySelectionTest, OwnershipTextsByPhase) {
    using Phase = CoolingControlPhase;
    const std::vector<std::pair<Phase, const char*>> cases{
        {Phase::appleOwned, "macOS"},
        {Phase::active, "App"},
        {Phase::awaitingHelperRegistration, "Changing"},
        {Phase::awaitingHelperApproval, "Changing"},
        {Phase::awaitingHelperAuthentication, "Changing"},
        {Phase::maintenance, "Changing"},
        {Phase::ownershipUnknown, "Unavailable"},
        {Phase::shadowOnly, "Unavailable"},
        {Phase::degraded, "Unavailable"},
        {Phase::faulted, "Unavailable"},
    };
    for (const auto& [phase, text] : cases) {
        const HistorySelection selection{hostSample({.time = 0}), coolingSample(0, 0.5, phase)};
        EXPECT_EQ(HistorySelectionTexts::ownershipText(selection), text);
    }
}

// Bounds run from the earliest to the latest sample whatever the order, so 50, 10 and 20 give 10
// to 50. A single time, or several equal ones, widens to a 30-second span ending there, 70 to 100,
// and no samples give no bounds.
TEST(HistoryBounds, BoundsInitialViewportDomainAndTracker) {
    EXPECT_EQ(HistoryBounds::of({}), std::nullopt);
    EXPECT_EQ(HistoryBounds::of({hostSample({.time = 100})}), (TimeInterval{70, 100}));
    EXPECT_EQ(HistoryBounds::of({hostSample({.time = 100}), hostSample({.time = 100})}),
              (TimeInterval{70, 100}));
    EXPECT_EQ(
        HistoryBounds::of({hostSample({.time = 50}), hostSample({.time = 10}), hostSample({.time = 20})}),
        (TimeInterval{10, 50}));

    // With no samples the initial viewport equals a bare HistoryViewport(30). The chart domain
    // then falls back to the 30 seconds ending at the given sample, 470 to 500.
    const HistoryViewport empty = HistoryBounds::initialViewport({});
    EXPECT_EQ(empty, HistoryViewport(30));
    EXPECT_EQ(HistoryBounds::chartDomain(empty, hostSample({.time = 500})), (TimeInterval{470, 500}));
    const HistoryViewport ten =
        HistoryBounds::initialViewport({hostSample({.time = 0}), hostSample({.time = 10})});
    EXPECT_EQ(ten.visibleRange(), (TimeInterval{0, 10}));
    // Once a visible range exists, the chart domain uses it, 0 to 10, and ignores the sample.
    EXPECT_EQ(HistoryBounds::chartDomain(ten, hostSample({.time = 500})), (TimeInterval{0, 10}));

    HistoryViewport viewport =
        HistoryBounds::initialViewport({hostSample({.time = 0}), hostSample({.time = 3600})});
    // The tracker starts from bounds 0 to 3600 and reports whether new bounds differ. A change
    // moves the window with the bounds, here 2 seconds later to 2 to 3602.
    HistoryBoundsTracker tracker(TimeInterval{0, 3600});
    EXPECT_FALSE(tracker.observe(TimeInterval{0, 3600}, viewport));
    EXPECT_TRUE(tracker.observe(TimeInterval{2, 3602}, viewport));
    EXPECT_EQ(viewport.visibleRange(), (TimeInterval{2, 3602}));
    EXPECT_FALSE(tracker.observe(std::nullopt, viewport)); // emptied: the window stays
    EXPECT_EQ(viewport.visibleRange(), (TimeInterval{2, 3602}));
    EXPECT_TRUE(tracker.observe(TimeInterval{2, 3602}, viewport)); // none to the same bounds is a change
}

} // namespace
} // namespace orvella::history_selection_tests
