// Application grouping: keys, identifiers, combined scores, evidence and order.
#include "AnalyticsFixtures.hpp"

#include <ThermalCore/ApplicationImpactAggregator.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::application_impact_aggregator_tests {
namespace {

using namespace analytics_testing;
using ::testing::ElementsAre;

// Used to check that NaN scores, fractions and confidences are absorbed rather than spreading into
// the results.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One const instance is shared by every test, so aggregate is called as a const member and each
// result depends only on its input.
const ApplicationImpactAggregator aggregator;

// These pinned values fix every application identifier; later tests read identifiers back from
// startTimeSeconds, so any change to the hash breaks them.
TEST(ApplicationImpactAggregatorTests, StableIdentifierIsFNV1aOfTheKey) {
    EXPECT_EQ(ApplicationImpactAggregator::stableIdentifier(""), 14695981039346656037ULL);
    EXPECT_EQ(ApplicationImpactAggregator::stableIdentifier("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(ApplicationImpactAggregator::stableIdentifier("foobar"), 0x85944171f73967e8ULL);
}

TEST(ApplicationImpactAggregatorTests, GroupsByBundleOrExecutableIgnoringLetterCase) {
    // Seven processes that should form three groups: the three bundles differ only in letter case,
    // an empty bundle falls back to the executable like a missing one, and the Kelvin sign folds
    // into the plain "kernel" spelling.
    const std::vector impacts{
        impact(1, "Helper", "com.Example.Browser", 0.1, 0.1),
        impact(2, "Renderer", "COM.EXAMPLE.BROWSER", 0.1, 0.1),
        impact(3, "GPU", "com.example.browser", 0.1, 0.1),
        impact(4, "Make", "", 0.1, 0.1),
        impact(5, "make", std::nullopt, 0.1, 0.1),
        // U+212A KELVIN SIGN lower-cases to "k".
        impact(6, "\u212Aernel", std::nullopt, 0.1, 0.1),
        impact(7, "kernel", std::nullopt, 0.1, 0.1),
    };
    // Keys are lower-cased and prefixed with their source; impacts[3] has an empty bundle yet gets
    // an executable key.
    EXPECT_EQ(ApplicationImpactAggregator::groupingKey(impacts[1].identity), "bundle:com.example.browser");
    EXPECT_EQ(ApplicationImpactAggregator::groupingKey(impacts[3].identity), "executable:make");

    const auto grouped = aggregator.aggregate(impacts);
    ASSERT_EQ(grouped.size(), 3u);
    // Application identities carry pid -1 and 0 microseconds and store the stable identifier in
    // startTimeSeconds, which is why the map is keyed on that field.
    std::map<std::uint64_t, const ProcessImpact*> byIdentifier;
    for (const auto& application : grouped) {
        EXPECT_EQ(application.identity.pid(), -1);
        EXPECT_EQ(application.identity.startTimeMicroseconds(), 0u);
        byIdentifier[application.identity.startTimeSeconds()] = &application;
    }
    const auto* browser =
        byIdentifier.at(ApplicationImpactAggregator::stableIdentifier("bundle:com.example.browser"));
    // With all scores tied, the group keeps the first listed member's name and bundle spelling,
    // not the lower-cased key.
    EXPECT_EQ(browser->identity.executableName(), "Helper");
    EXPECT_EQ(browser->identity.bundleIdentifier(), "com.Example.Browser");
    // Merged groups open their evidence with a member count.
    EXPECT_EQ(browser->evidence.front(), "3 related processes");
    const auto* make = byIdentifier.at(ApplicationImpactAggregator::stableIdentifier("executable:make"));
    EXPECT_EQ(make->identity.executableName(), "Make");
    EXPECT_TRUE(byIdentifier.contains(ApplicationImpactAggregator::stableIdentifier("executable:kernel")));

    // The same application keeps its identity from pass to pass.
    EXPECT_EQ(aggregator.aggregate(impacts)[0].identity, grouped[0].identity);
}

// A lone member comes back unchanged except for its identity: no count line is added and
// recurrence, CPU, memory and evidence pass through as they are.
TEST(ApplicationImpactAggregatorTests, AGroupOfOneKeepsItsValues) {
    ProcessImpact single =
        impact(42, "ffmpeg", std::nullopt, 0.3, 0.2, 0.1, 0.6, {"CPU 30%", "Sustained 20/100"});
    single.recurrenceScore = 0.05;
    single.cpuFraction = 0.3;
    single.memoryBytes = 1234;
    const auto grouped = aggregator.aggregate(std::vector{single});
    ASSERT_EQ(grouped.size(), 1u);
    ProcessImpact expected = single;
    expected.identity =
        identity(-1, ApplicationImpactAggregator::stableIdentifier("executable:ffmpeg"), "ffmpeg");
    EXPECT_EQ(grouped[0], expected);

    // Whatever its value, a single member's confidence is returned exactly, with no weighting
    // applied.
    for (const double confidence : {0.1, 0.3, 0.7, 0.9}) {
        const auto alone = impact(1, "make", std::nullopt, 0.3, 0.4, 0.7, confidence);
        EXPECT_EQ(aggregator.aggregate(std::vector{alone})[0].confidence, confidence);
    }
}

// Each case follows 1 − Π(1 − v): {0.5, 0.5} gives 1 − 0.25 = 0.75; in {0.2, 0.3, NaN} the NaN
// adds nothing, giving 1 − 0.8 × 0.7 = 0.44; a 1.0 forces 1; out-of-range input such as {−2, 7}
// still ends at 1; an empty list gives 0.
TEST(ApplicationImpactAggregatorTests, CombinesScoresAsIndependentChances) {
    const struct {
        std::vector<double> values;
        double expected;
    } cases[] = {
        {{}, 0}, {{0.5, 0.5}, 0.75}, {{0.2, 0.3, nan}, 0.44}, {{0.4, 1.0}, 1}, {{-2, 7}, 1}, {{0.3}, 0.3},
    };
    for (const auto& row : cases) {
        EXPECT_NEAR(ApplicationImpactAggregator::combinedProbability(row.values), row.expected, 1e-15);
    }
}

// CPU 0.7 + 0.6 = 1.3 is capped at 1 and the NaN member adds nothing; memory saturates at the
// uint64 maximum instead of wrapping round; recurrence with a member at 3 ends at 1; current
// scores combine as 1 − 0.5 × 0.5 × 0.9 = 0.775.
TEST(ApplicationImpactAggregatorTests, AddsCPUAndMemoryWithinTheirBounds) {
    std::vector impacts{impact(1, "node", std::nullopt, 0.5, 0.5), impact(2, "node", std::nullopt, 0.5, 0.5),
                        impact(3, "node", std::nullopt, 0.1, 0.1)};
    impacts[0].cpuFraction = 0.7;
    impacts[1].cpuFraction = 0.6;
    impacts[2].cpuFraction = nan;
    impacts[0].memoryBytes = std::numeric_limits<std::uint64_t>::max() - 5;
    impacts[1].memoryBytes = 10;
    impacts[0].recurrenceScore = 0.2;
    impacts[1].recurrenceScore = 3;
    impacts[2].recurrenceScore = nan;
    const auto grouped = aggregator.aggregate(impacts);
    ASSERT_EQ(grouped.size(), 1u);
    EXPECT_EQ(grouped[0].cpuFraction, 1);
    EXPECT_EQ(grouped[0].memoryBytes, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(grouped[0].recurrenceScore, 1);
    EXPECT_NEAR(grouped[0].currentScore, 1 - 0.5 * 0.5 * 0.9, 1e-15);
}

// The expected value weights each confidence by current plus sustained score, with 0.001 for an
// idle member: (1.4 × 1.0 + 0.001 × 0.2) / 1.401 ≈ 0.99943, so an idle low-confidence helper
// barely lowers the group.
TEST(ApplicationImpactAggregatorTests, WeighsConfidenceByActivity) {
    const std::vector impacts{impact(1, "xcodebuild", std::nullopt, 0.8, 0.6, 0, 1.0),
                              impact(2, "xcodebuild", std::nullopt, 0, 0, 0, 0.2)};
    const auto grouped = aggregator.aggregate(impacts);
    EXPECT_NEAR(grouped[0].confidence, (1.4 * 1.0 + 0.001 * 0.2) / 1.401, 1e-15);
    EXPECT_NEAR(grouped[0].confidence, 0.99943, 1e-5);

    // An idle group averages its members evenly; a NaN confidence counts as 0.
    const std::vector idle{impact(1, "cron", std::nullopt, 0, nan, 0, 0.4),
                           impact(2, "cron", std::nullopt, 0, 0, 0, nan)};
    // Both members get the same small weight, so the result is (0.4 + 0) / 2 = 0.2.
    EXPECT_NEAR(aggregator.aggregate(idle)[0].confidence, 0.2, 1e-15);
}

TEST(ApplicationImpactAggregatorTests, MergesEvidenceInMemberOrderWithoutRepeats) {
    const std::vector impacts{
        impact(1, "cc", std::nullopt, 0.3, 0.3, 0, 1, {"CPU 30%", "Sustained 30/100", "20 wakeups/s"}),
        impact(2, "cc", std::nullopt, 0.3, 0.3, 0, 1, {"CPU 30%", "Sustained 30/100", "4 MB/s I/O"}),
        impact(3, "cc", std::nullopt, 0.3, 0.3, 0, 1, {"CPU 30%", "Sustained 30/100", "90 wakeups/s"}),
    };
    // Only four lines come out here, the count line and the first member's three; lines already
    // present are not repeated, and the other members' new lines do not appear.
    EXPECT_THAT(aggregator.aggregate(impacts)[0].evidence,
                ElementsAre("3 related processes", "CPU 30%", "Sustained 30/100", "20 wakeups/s"));

    // The busier member's lines come first, whatever the input order.
    const std::vector ranked{impact(1, "cc", std::nullopt, 0.1, 0.1, 0, 1, {"CPU 10%"}),
                             impact(2, "cc", std::nullopt, 0.6, 0.6, 0, 1, {"CPU 60%"})};
    // Members are ranked by score before merging, so the 0.6 member's line leads although it is
    // listed second.
    EXPECT_THAT(aggregator.aggregate(ranked)[0].evidence,
                ElementsAre("2 related processes", "CPU 60%", "CPU 10%"));
}

// Four groups tie at 0.2 around one at 0.9; the tied ones sort by executable name, and the two
// "vim" groups, equal in name too, fall back to ascending stable identifier.
TEST(ApplicationImpactAggregatorTests, OrdersEqualRanksByNameThenIdentifier) {
    const std::vector impacts{
        impact(1, "zsh", std::nullopt, 0.2, 0.2), impact(2, "Bash", std::nullopt, 0.2, 0.2),
        impact(3, "top", std::nullopt, 0.9, 0.9), impact(4, "vim", "org.vim.A", 0.2, 0.2),
        impact(5, "vim", "org.vim.B", 0.2, 0.2),
    };
    const auto grouped = aggregator.aggregate(impacts);
    ASSERT_EQ(grouped.size(), 5u);
    EXPECT_EQ(grouped[0].identity.executableName(), "top");
    EXPECT_EQ(grouped[1].identity.executableName(), "Bash");
    EXPECT_EQ(grouped[4].identity.executableName(), "zsh");
    const auto a = ApplicationImpactAggregator::stableIdentifier("bundle:org.vim.a");
    const auto b = ApplicationImpactAggregator::stableIdentifier("bundle:org.vim.b");
    EXPECT_EQ(grouped[2].identity.startTimeSeconds(), std::min(a, b));
    EXPECT_EQ(grouped[3].identity.startTimeSeconds(), std::max(a, b));
}

// Current scores run 0.00 to 0.24 with sustained 0, so ranking keeps app24 down to app5 and drops
// app0 to app4; empty input gives an empty result.
TEST(ApplicationImpactAggregatorTests, KeepsTheTwentyLeadingApplications) {
    std::vector<ProcessImpact> impacts;
    for (int i = 0; i < 25; ++i) {
        impacts.push_back(impact(i, "app" + std::to_string(i), std::nullopt, i / 100.0, 0));
    }
    const auto grouped = aggregator.aggregate(impacts);
    ASSERT_EQ(grouped.size(), 20u);
    EXPECT_EQ(grouped.front().identity.executableName(), "app24");
    EXPECT_EQ(grouped.back().identity.executableName(), "app5");
    EXPECT_TRUE(aggregator.aggregate({}).empty());
}

} // namespace
} // namespace orvella::application_impact_aggregator_tests
