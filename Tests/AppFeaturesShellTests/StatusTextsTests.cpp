// The tray's title and the popover's texts, computed from snapshots without a display.

#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <AppFeatures/Shell/StatusItemTitle.hpp>
#include <AppFeatures/Shell/StatusPopoverContent.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <Support/EnglishLocale.hpp>
#include <Support/QtApplication.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvella {
namespace {

// Builds a snapshot whose temperatures are named sensor 0, sensor 1 and so on, in the order of the
// given values, each reading absent where its value is nullopt.
DashboardSnapshot withReadings(std::vector<std::optional<double>> values) {
    std::vector<TemperatureReading> readings;
    for (std::size_t i = 0; i < values.size(); ++i) {
        readings.push_back(test::reading("sensor " + std::to_string(i), values[i]));
    }
    return test::snapshot({.temperatures = std::move(readings)});
}

struct TitleCase {
    const char* name;
    std::vector<std::optional<double>> readings;
    const char* title;
};

// The title is the largest present, finite reading, rounded half away from zero, with a degree
// sign; absent, NaN and infinite readings are skipped, and a result that does not fit a signed
// 64-bit integer gives an empty title.
TEST(StatusItemTitle, IsTheHottestReadingRoundedHalfAwayFromZero) {
    // 9223372036854774784 is 2^63 minus 1024, the largest double below 2^63, so it still converts,
    // while 1e300 does not and gives an empty title; -0.4 rounds to 0 and shows with no minus
    // sign.
    const std::vector<TitleCase> cases{
        {"absent and NaN skipped", {45.2, std::nullopt, test::notANumber}, "45\u00B0"},
        {"half up", {72.5}, "73\u00B0"},
        {"half away from zero below zero", {-0.5}, "-1\u00B0"},
        {"a small negative", {-0.4}, "0\u00B0"},
        {"the largest wins", {40.0, 99.49, test::infinity}, "99\u00B0"},
        {"no reading", {}, ""},
        {"none present", {std::nullopt, std::nullopt}, ""},
        {"beyond 64 bits", {1e300}, ""},
        {"just below 2^63", {9223372036854774784.0}, "9223372036854774784\u00B0"},
    };
    for (const auto& row : cases) {
        const DashboardSnapshot snapshot = withReadings(row.readings);
        EXPECT_EQ(statusItemTitle(&snapshot).toStdString(), row.title) << row.name;
    }
    // No snapshot gives an empty title.
    EXPECT_EQ(statusItemTitle(nullptr), QString());
}

TEST(StatusPopoverContent, SaysNothingWithoutASnapshot) {
    // Without a snapshot there is no content at all, while the two static texts need no snapshot.
    EXPECT_EQ(StatusPopoverContent::of(nullptr), std::nullopt);
    EXPECT_EQ(StatusPopoverContent::monitoringUnavailable(), "Monitoring unavailable");
    EXPECT_EQ(StatusPopoverContent::openDashboard(), "Open Dashboard");
}

TEST(StatusPopoverContent, ReadsTheTypicalSnapshot) {
    // Makes sure the application object exists before numbers and percentages are formatted.
    test::application();
    const DashboardSnapshot snapshot = test::typicalShellSnapshot();
    // The top application's name comes wrapped in Unicode directional isolate marks, so a
    // right-to-left process name cannot reorder the text around it.
    EXPECT_EQ(StatusPopoverContent::of(&snapshot),
              (StatusPopoverContent{.thermalTitle = "Warm",
                                    .controlTitle = "Balanced",
                                    // Halves to even, unlike the tray.
                                    .temperature = "72\u00B0",
                                    .cpu = "42%",
                                    .topApplication = QString::fromUtf16(u"\u2068clang\u2069")}));
}

// The control title follows the effective profile, not the requested one; a running Cool Now takes
// precedence over the effective profile; without a control state the title says the status is
// unavailable.
TEST(StatusPopoverContent, ControlTitleFollowsTheProfileInForceAndCoolNow) {
    using cooling_testing::makeState;
    const DashboardSnapshot base = test::typicalShellSnapshot();
    const struct {
        std::optional<CoolingControlState> state;
        const char* title;
    } cases[] = {
        {std::nullopt, "Control status unavailable"},
        {makeState({.requested = CoolingProfile::calm, .effective = CoolingProfile::appleSystem}),
         "Apple System"},
        {makeState({.effective = CoolingProfile::aggressive, .coolNow = cooling_testing::coolNowRunning()}),
         "Cool Now"},
    };
    for (const auto& row : cases) {
        // Only the control state changes per row; the other titles must stay as in the typical
        // snapshot.
        const DashboardSnapshot snapshot = test::changed(base, {.controlState = row.state});
        const auto content = StatusPopoverContent::of(&snapshot);
        // Stops this row before the dereferences below if no content came back.
        ASSERT_TRUE(content.has_value());
        EXPECT_EQ(content->controlTitle.toStdString(), row.title);
        // The rest of the summary stays.
        EXPECT_EQ(content->thermalTitle, "Warm");
        EXPECT_EQ(content->topApplication, u"\u2068clang\u2069");
    }
}

TEST(StatusPopoverContent, MissingNumbersAndNoProcessesShowPlaceholders) {
    test::application();
    // A NaN and an absent reading leave no temperature, and CPU usage is absent, so both show a
    // dash; this snapshot also lists no processes and has no control state.
    const DashboardSnapshot snapshot = test::snapshot(
        {.temperatures = {test::reading("CPU", test::notANumber), test::reading("GPU", std::nullopt)},
         .cpuUsage = std::nullopt});
    const auto content = StatusPopoverContent::of(&snapshot);
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->temperature, QStringLiteral("\u2014"));
    EXPECT_EQ(content->cpu, QStringLiteral("\u2014"));
    EXPECT_EQ(content->topApplication, "No heavy app");
    EXPECT_EQ(content->controlTitle, "Control status unavailable");
}

} // namespace
} // namespace orvella
