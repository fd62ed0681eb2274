// The dashboard components' rules: the thermal badges, the impact row's score and evidence, the impact
// screen's score pairs and the technical details' rows.
#include "OverviewTestSupport.hpp"

#include <AppFeatures/Overview/ImpactRowPresentation.hpp>
#include <AppFeatures/Overview/ImpactScorePairs.hpp>
#include <AppFeatures/Overview/StateBadgeStyle.hpp>
#include <AppFeatures/Overview/TechnicalDetailsRows.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace orvella::dashboard_components_tests {
namespace {

using namespace overview_testing;

// Checks each thermal state's badge title, symbol name and tint. It also checks that thermalTitle
// agrees with the badge title, so the two texts cannot drift apart.
TEST(StateBadgeStyleTest, EachStateHasItsTitleSymbolAndColour) {
    struct Case {
        ProductThermalState state;
        std::string title;
        std::string symbol;
        PresentationTint tint;
    };
    const std::vector<Case> cases{
        {ProductThermalState::nominal, "Stable", "checkmark.circle.fill", PresentationTint::green},
        {ProductThermalState::fair, "Warm", "thermometer.medium", PresentationTint::orange},
        {ProductThermalState::serious, "Hot", "exclamationmark.triangle.fill", PresentationTint::red},
        {ProductThermalState::critical, "Critical", "exclamationmark.octagon.fill", PresentationTint::red},
        {ProductThermalState::unavailable, "Unavailable", "questionmark.circle", PresentationTint::secondary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto style = StateBadgeStyle::of(c.state);
        EXPECT_EQ(style.title.toStdString(), c.title);
        EXPECT_EQ(style.symbol.toStdString(), c.symbol);
        EXPECT_EQ(style.tint, c.tint);
        EXPECT_EQ(thermalTitle(c.state), style.title);
    }
}

// The score text is the hundredfold rounded with halves away from zero: 0.375 gives 37.5, shown as
// 38, and 0.125 gives 12.5, shown as 13. The bar is the score capped at 1, so 12.5 fills the bar
// while its text still reads 1,250.
TEST(ImpactRowPresentationTest, ScoreIsTheHundredfoldWithHalvesAwayFromZero) {
    struct Case {
        std::string name;
        double score;
        std::optional<std::int64_t> number;
        std::string text;
        std::string accessibilityValue;
        double bar;
    };
    // A hundredfold of 9e16 is 9e18, which fits below the signed 64-bit maximum of about 9.22e18.
    // For 1e17 the hundredfold is 1e19, which does not fit, so it gets a dash and no number even
    // though its bar is full. Non-finite scores give a dash and an empty bar.
    const std::vector<Case> cases{
        {"three eighths", 0.375, 38, "38", "38 out of 100", 0.375},
        {"one eighth", 0.125, 13, "13", "13 out of 100", 0.125},
        {"zero, an empty bar", 0.0, 0, "0", "0 out of 100", 0.0},
        {"one, a full bar", 1.0, 100, "100", "100 out of 100", 1.0},
        {"above one fills the bar only", 12.5, 1250, "1,250", "1,250 out of 100", 1.0},
        {"not a number", notANumber, std::nullopt, "\u2014", "\u2014", 0.0},
        {"infinite", -infinity, std::nullopt, "\u2014", "\u2014", 0.0},
        {"hundredfold beyond 64 bits", 1e17, std::nullopt, "\u2014", "\u2014", 1.0},
        {"hundredfold just inside 64 bits", 9e16, 9'000'000'000'000'000'000, "9,000,000,000,000,000,000",
         "9,000,000,000,000,000,000 out of 100", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the current score is set here; the fixture supplies every other field.
        const auto entry = impact({.current = c.score});
        const ImpactRowPresentation row(entry);
        EXPECT_EQ(row.scoreNumber(), c.number);
        EXPECT_EQ(row.scoreText().toStdString(), c.text);
        EXPECT_EQ(row.accessibilityValue().toStdString(), c.accessibilityValue);
        EXPECT_DOUBLE_EQ(row.barFraction(), c.bar);
        // The label does not depend on the score.
        EXPECT_EQ(row.accessibilityLabel().toStdString(), "Current impact");
    }
}

// At most two evidence phrases are kept, joined by a middle dot, and an empty list gives an empty
// line. The executable name is wrapped in first-strong isolate marks (U+2068, U+2069) and never
// shortened.
TEST(ImpactRowPresentationTest, EvidenceLineHoldsTheFirstTwoPhrases) {
    struct Case {
        std::vector<std::string> evidence;
        std::string line;
    };
    const std::vector<Case> cases{
        {{"High CPU", "Many wakeups", "Heavy disk I/O"}, "High CPU \u00B7 Many wakeups"},
        {{"High CPU", "Many wakeups"}, "High CPU \u00B7 Many wakeups"},
        {{"High CPU"}, "High CPU"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        const auto entry =
            impact({.name = "a very long executable name that is never cut", .evidence = c.evidence});
        const ImpactRowPresentation row(entry);
        EXPECT_EQ(row.evidenceLine().toStdString(), c.line);
        EXPECT_EQ(row.executableName().toStdString(),
                  "\u2068a very long executable name that is never cut\u2069");
    }
}

// Each of the four scores is formatted on its own as a whole percent. Sustained 0.426 becomes
// 42.6, shown as 43%. A NaN confidence shows a dash without affecting the other three.
TEST(ImpactScorePairsTest, FourPairsInFixedOrderEachOnItsOwn) {
    const auto pairs = impactScorePairs(
        impact({.sustained = 0.426, .thermal = 0.0, .recurrence = 1.0, .confidence = notANumber}));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Sustained", "43%"}, {"Thermal", "0%"}, {"Recurring", "100%"}, {"Confidence", "\u2014"}};
    ASSERT_EQ(pairs.size(), expected.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].title.toStdString(), expected[i].first);
        EXPECT_EQ(pairs[i].value.toStdString(), expected[i].second);
    }
    EXPECT_EQ(impactScorePairs(impact({.sustained = 0.5}))[0].value.toStdString(), "50%");
}

// Flattens the technical details into label and value string pairs, so a whole table can be
// compared with one EXPECT_EQ.
std::vector<std::pair<std::string, std::string>> rowsOf(const DashboardSnapshot& snapshot) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& row : technicalDetailsRows(snapshot)) {
        rows.emplace_back(row.label.toStdString(), row.value.toStdString());
    }
    return rows;
}

// Revision and counts are grouped by the English locale, so 1000001 shows as 1,000,001. A
// 64-character digest shows only its first 16 characters.
TEST(TechnicalDetailsRowsTest, SevenRowsInOrderWithGroupedCounts) {
    // Model, architecture and OS build are not set here; those values come from the snapshot
    // fixture's defaults.
    const auto details = snapshot({.temperatures = {reading("Tp01", 60), reading("Tp02", 61)},
                                   .fans = {fan(0, 1200)},
                                   .revision = 1'000'001,
                                   .registryDigest = std::string(64, 'f')});
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Model", "Mac16,5"},      {"Architecture", "arm64"},
        {"OS build", "24A335"},    {"Registry", std::string(16, 'f')},
        {"Revision", "1,000,001"}, {"Temperature signals", "2"},
        {"Fan signals", "1"},
    };
    EXPECT_EQ(rowsOf(details), expected);

    // This snapshot has no readings, no fans, revision 0 and an empty digest. The counts and
    // revision read 0 rather than a dash, and the registry row is empty.
    const auto empty = rowsOf(snapshot({.revision = 0, .registryDigest = ""}));
    EXPECT_EQ(empty[3].second, "");
    EXPECT_EQ(empty[4].second, "0");
    EXPECT_EQ(empty[5].second, "0");
    EXPECT_EQ(empty[6].second, "0");
}

// The cut counts user-visible characters, not UTF-16 units.
TEST(TechnicalDetailsRowsTest, RegistryDigestIsCutToSixteenCharacters) {
    struct Case {
        std::string name;
        QString digest;
        QString shown;
    };
    // Fifteen 'a's plus an 'e' with a combining acute make 16 characters, so the mark stays with
    // its letter and only the trailing 'x' is dropped.
    const QString accented = QString(15, u'a') + QStringLiteral(u"e\u0301x");
    const std::vector<Case> cases{
        {"ten characters stay whole", QStringLiteral("0123456789"), QStringLiteral("0123456789")},
        {"exactly sixteen", QString(16, u'c'), QString(16, u'c')},
        {"seventeen", QString(17, u'c'), QString(16, u'c')},
        {"a combined character is not split", accented, QString(15, u'a') + QStringLiteral(u"e\u0301")},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty digest stays empty rather than turning into a dash.
        EXPECT_EQ(leadingCharacters(c.digest, registryDigestCharacters), c.shown);
    }
}

} // namespace
} // namespace orvella::dashboard_components_tests
