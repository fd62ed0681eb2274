// The dashboard's sections, the cutting and describing of failure texts, and the continuous-clock sleeps.
#include <AppFeatures/Dashboard/BootTimeSleeper.hpp>
#include <AppFeatures/Dashboard/DashboardSection.hpp>
#include <AppFeatures/Presentation/UserVisibleText.hpp>
#include <Support/QtApplication.hpp>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orvella {
namespace {

// Sections come in this fixed order, and each raw value parses back to its section; parsing
// matches exactly, so a capitalised title, an unknown word or an empty string gives nothing.
TEST(DashboardSectionTest, FiveSectionsWithTheirNamesTitlesAndSymbols) {
    struct Row {
        DashboardSection section;
        const char* raw;
        const char* title;
        const char* symbol;
    };
    const Row rows[] = {
        {DashboardSection::overview, "overview", "Overview", "gauge.with.dots.needle.50percent"},
        {DashboardSection::impact, "impact", "App Impact", "chart.bar.xaxis"},
        {DashboardSection::history, "history", "History", "clock.arrow.circlepath"},
        {DashboardSection::cooling, "cooling", "Cooling", "fan"},
        {DashboardSection::settings, "settings", "Settings", "gearshape"},
    };
    // Checked first so the indexed loop cannot run past either list.
    ASSERT_EQ(allDashboardSections.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(allDashboardSections[i], rows[i].section);
        EXPECT_EQ(rawValue(rows[i].section), rows[i].raw);
        EXPECT_EQ(dashboardSectionFromRawValue(rows[i].raw), rows[i].section);
        EXPECT_EQ(title(rows[i].section), QString::fromUtf8(rows[i].title));
        EXPECT_EQ(symbol(rows[i].section), rows[i].symbol);
    }
    for (const char* other : {"Overview", "sidebar", ""}) {
        EXPECT_EQ(dashboardSectionFromRawValue(other), std::nullopt) << other;
    }
}

TEST(UserVisibleTextTest, CutsByCharactersAndDescribesEveryError) {
    // A flag made of two surrogate pairs is one character of four UTF-16 units.
    const QString flags = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA").repeated(3);
    // Three flags are 12 UTF-16 units; a prefix of 2 characters is their first 8 units, and asking
    // for all 3 returns the whole string.
    EXPECT_EQ(prefixOfCharacters(flags, 2), flags.left(8));
    EXPECT_EQ(prefixOfCharacters(flags, 3), flags);
    // A limit beyond the length returns the text unchanged; a limit of 0 returns an empty string.
    EXPECT_EQ(prefixOfCharacters(QStringLiteral("short"), 240), QStringLiteral("short"));
    EXPECT_EQ(prefixOfCharacters(QStringLiteral("short"), 0), QString());

    EXPECT_EQ(errorDescription(std::make_exception_ptr(std::runtime_error("agent gone"))),
              QStringLiteral("agent gone"));
    // Bytes that are not UTF-8 show as replacement characters, never as garbage or a cut.
    EXPECT_EQ(errorDescription(std::make_exception_ptr(std::runtime_error("bad \xFF byte"))),
              QString::fromUtf8("bad \xEF\xBF\xBD byte"));
    // A payload that is not an exception gets the generic text.
    EXPECT_EQ(errorDescription(std::make_exception_ptr(42)),
              QStringLiteral("The operation failed for an unknown reason."));
}

// Destroying a sleep's handle before it fires cancels it, a zero-length sleep still waits for the
// event loop, and replacing a handle cancels the sleep it held.
TEST(BootTimeSleeperTest, WakesOnceOnTheEventLoopAndNeverAfterCancellation) {
    test::application();
    BootTimeSleeper sleeper;
    int cancelledWakes = 0;
    auto cancelled = sleeper.sleep(Duration::milliseconds(1), [&] { ++cancelledWakes; });
    cancelled.reset();

    int wakes = 0;
    std::unique_ptr<ContinuousSleeping::Sleep> sleep;
    sleep = sleeper.sleep(Duration::zero(), [&] {
        ++wakes;
        // Ending a sleep from its own function is allowed.
        sleep.reset();
    });
    // Even a zero duration does not wake inside sleep() itself.
    EXPECT_EQ(wakes, 0);
    auto later = sleeper.sleep(Duration::milliseconds(5), [] {});
    int laterWakes = 0;
    // Assigning over later destroys the first 5 ms handle, so only this sleep may fire.
    later = sleeper.sleep(Duration::milliseconds(5), [&] { ++laterWakes; });
    // Waits, up to the guard's limit, for the replacing sleep; by then the zero-length sleep must
    // have fired exactly once and the cancelled one never.
    ASSERT_TRUE(test::processEventsUntil([&] { return laterWakes == 1; }));
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(cancelledWakes, 0);
}

} // namespace
} // namespace orvella
