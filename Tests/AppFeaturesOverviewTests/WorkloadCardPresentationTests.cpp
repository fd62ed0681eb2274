// The workload card's texts: status, the "last seen" wording from the agent's own instants, the status
// line, and the recognition details.
#include "OverviewTestSupport.hpp"

#include <AppFeatures/Overview/WorkloadCardPresentation.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvella::workload_card_presentation_tests {
namespace {

using namespace overview_testing;
using State = WorkloadActivityState;

// Both instants are unsigned nanoseconds on the agent's clock. An observation later than now reads
// "just now", and less than 60,000,000,000 ns reads "less than a minute ago".
TEST(WorkloadCardPresentationTest, LastSeenWordingFromTwoInstantsOfTheAgentsClock) {
    constexpr std::uint64_t then = 5'000'000'000'000;
    constexpr std::uint64_t maximum = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::string name;
        std::uint64_t now;
        std::uint64_t observed;
        std::string text;
    };
    // Longer gaps are counted in whole minutes, rounded down: 185 s gives 3 min. The full clock
    // range of 18,446,744,073,709,551,615 ns divided by 6e10 gives 307,445,734.56, so it shows
    // 307,445,734.
    const std::vector<Case> cases{
        {"observed after now", then, then + 1, "just now"},
        {"no time elapsed", then, then, "less than a minute ago"},
        {"one nanosecond short of a minute", then + 59'999'999'999, then, "less than a minute ago"},
        {"exactly a minute", then + 60'000'000'000, then, "1 min ago"},
        {"minutes round down", then + 185'000'000'000, then, "3 min ago"},
        {"the whole clock range", maximum, 0, "307,445,734 min ago"},
        {"observed at the end of the clock range", 0, maximum, "just now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lastSeenText(c.now, c.observed).toStdString(), c.text);
        // A recently observed match on the card must give the same wording as the free function.
        const auto recent = match({.state = State::recentlyObserved, .observedAt = c.observed});
        EXPECT_EQ(WorkloadCardPresentation(recent, c.now).lastSeenText().toStdString(), c.text);
    }
}

// Only the active state has no status line. The recently observed line embeds the last-seen text:
// 186 s minus 1 s is 185 s, shown as "3 min ago".
TEST(WorkloadCardPresentationTest, StatusTitleTintAndLinePerActivityState) {
    struct Case {
        State state;
        std::string title;
        PresentationTint tint;
        std::optional<std::string> line;
    };
    const std::vector<Case> cases{
        {State::active, "Recognized workload", PresentationTint::accent, std::nullopt},
        {State::candidate, "Possible high-load pattern", PresentationTint::secondary,
         "Currently observed, but not confirmed yet."},
        {State::recentlyObserved, "Recently observed workload", PresentationTint::secondary,
         "Not currently confirmed \u00B7 last seen 3 min ago"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto shown = match({.state = c.state, .observedAt = 1'000'000'000});
        const WorkloadCardPresentation card(shown, 186'000'000'000);
        EXPECT_EQ(card.statusTitle().toStdString(), c.title);
        EXPECT_EQ(card.tint(), c.tint);
        const auto line = card.statusLine();
        EXPECT_EQ(line ? std::optional<std::string>(line->toStdString()) : std::nullopt, c.line);
    }
}

// A confidence of 0.875 is 87.5 and shows as 88%. One million previous matches are grouped as
// 1,000,000.
TEST(WorkloadCardPresentationTest, RecognitionDetails) {
    const auto six = match({.confidence = 0.875,
                            .name = "Project build",
                            .executables = {"clang", "ld", "swift-frontend", "make", "ninja", "cc1plus"},
                            .occurrences = 1'000'000,
                            .maturity = SignatureMaturity::mature});
    const WorkloadCardPresentation card(six, 0);
    EXPECT_EQ(card.displayName().toStdString(), "\u2068Project build\u2069");
    EXPECT_EQ(card.confidenceText().toStdString(), "88%");
    EXPECT_EQ(card.maturityText().toStdString(), "Recognized");
    EXPECT_EQ(card.previousMatchesText().toStdString(), "1,000,000");
    EXPECT_TRUE(card.showsProcesses());
    // Only the first four of the six executables are listed, each wrapped in isolate marks and
    // separated by commas. A single name stands alone, and an empty list hides the processes
    // section.
    EXPECT_EQ(card.processesText().toStdString(),
              "\u2068clang\u2069, \u2068ld\u2069, \u2068swift-frontend\u2069, \u2068make\u2069");

    const auto one = match({.executables = {"ffmpeg"}});
    EXPECT_EQ(WorkloadCardPresentation(one, 0).processesText().toStdString(), "\u2068ffmpeg\u2069");
    const auto none = match({.executables = {}});
    EXPECT_FALSE(WorkloadCardPresentation(none, 0).showsProcesses());

    EXPECT_EQ(signatureMaturityTitle(SignatureMaturity::learning).toStdString(), "Learning");
    EXPECT_EQ(signatureMaturityTitle(SignatureMaturity::recurring).toStdString(), "Recurring");
}

} // namespace
} // namespace orvella::workload_card_presentation_tests
