// The overview's building blocks offscreen: badges, impact rows, metric cards and technical details.
#include "GlyphInk.hpp"

#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <AppWidgets/Overview/ConfidenceBadge.hpp>
#include <AppWidgets/Overview/ImpactRow.hpp>
#include <AppWidgets/Overview/MetricCard.hpp>
#include <AppWidgets/Overview/StateBadge.hpp>
#include <AppWidgets/Overview/TechnicalDetails.hpp>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace orvella::overview_components_tests {
namespace {

using test::impact;

// Converts to std::string so gtest prints readable text on a mismatch.
std::string text(const QString& value) {
    return value.toStdString();
}

TEST(StateBadge, EachStateHasItsTitleSymbolAndColour) {
    struct Case {
        ProductThermalState state;
        std::string title;
        std::string symbol;
    };
    const Case cases[] = {
        {ProductThermalState::nominal, "Stable", "checkmark.circle.fill"},
        {ProductThermalState::fair, "Warm", "thermometer.medium"},
        {ProductThermalState::serious, "Hot", "exclamationmark.triangle.fill"},
        {ProductThermalState::critical, "Critical", "exclamationmark.octagon.fill"},
        {ProductThermalState::unavailable, "Unavailable", "questionmark.circle"},
    };
    // Collects each state's colour so the pairs can be compared after the loop.
    std::map<ProductThermalState, QColor> colours;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A fresh badge for each case, so no case depends on the state a previous one left behind.
        StateBadge badge;
        badge.setState(c.state);
        EXPECT_EQ(text(badge.text()), c.title);
        EXPECT_EQ(text(badge.symbolName()), c.symbol);
        EXPECT_EQ(text(badge.property(IconRegistry::symbolProperty).toString()), c.symbol);
        EXPECT_EQ(text(badge.accessibleName()), c.title);
        colours[c.state] = badge.colour();
    }
    // Serious and critical differ only by symbol and title; every other pair differs in colour.
    EXPECT_EQ(colours[ProductThermalState::serious], colours[ProductThermalState::critical]);
    // Nominal and fair must differ in colour.
    EXPECT_NE(colours[ProductThermalState::nominal], colours[ProductThermalState::fair]);
    EXPECT_NE(colours[ProductThermalState::fair], colours[ProductThermalState::serious]);
    EXPECT_NE(colours[ProductThermalState::unavailable], colours[ProductThermalState::nominal]);
    // The unavailable badge takes the secondary text colour of the application palette instead of
    // a fixed tint.
    EXPECT_EQ(colours[ProductThermalState::unavailable], secondaryTextColour(QApplication::palette()));

    // A palette-following tint follows a light or dark switch without a change of state.
    StateBadge unavailable;
    unavailable.setState(ProductThermalState::unavailable);
    // A darker palette set on the badge alone; the secondary text colour taken from it must differ
    // from the default one.
    QPalette dark = unavailable.palette();
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::PlaceholderText, QColor(0xA0, 0xA0, 0xA8));
    unavailable.setPalette(dark);
    // The colour follows the new palette without a call to setState.
    EXPECT_EQ(unavailable.colour(), secondaryTextColour(dark));
    EXPECT_NE(unavailable.colour(), colours[ProductThermalState::unavailable]);

    // A change of state repaints the same badge, and its room follows the longer title.
    StateBadge badge;
    badge.setState(ProductThermalState::fair);
    // "Warm" is shorter than "Unavailable", so changing state on the same badge must widen its
    // size hint.
    const int warm = badge.sizeHint().width();
    badge.setState(ProductThermalState::unavailable);
    EXPECT_GT(badge.sizeHint().width(), warm);
}

TEST(ImpactRow, ScoreNumberBarAndWording) {
    struct Case {
        double score;
        std::string number;
        int bar;
        std::string spoken;
    };
    const Case cases[] = {
        {0.375, "38", 375, "38 out of 100"},
        {0.125, "13", 125, "13 out of 100"},
        {0, "0", 0, "0 out of 100"},
        {1, "100", 1000, "100 out of 100"},
        {test::notANumber, "\u2014", 0, "\u2014"},
        {1e300, "\u2014", 1000, "\u2014"},
    };
    // One row serves every case, so each setImpact must replace all of the earlier values.
    ImpactRow row;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        row.setImpact(impact({.current = c.score}));
        EXPECT_EQ(text(row.scoreLabel()->text()), c.number);
        EXPECT_EQ(row.bar()->value(), c.bar);
        EXPECT_EQ(text(row.bar()->accessibleName()), "Current impact");
        EXPECT_EQ(text(row.bar()->accessibleDescription()), c.spoken);
        // The bar draws no text of its own; the number sits in the score label.
        EXPECT_FALSE(row.bar()->isTextVisible());
    }
}

TEST(ImpactRow, EvidenceLineTakesTheFirstTwoPhrases) {
    struct Case {
        std::vector<std::string> evidence;
        std::string line;
    };
    const Case cases[] = {
        {{"Sustained CPU work", "High memory", "Frequent wakeups"}, "Sustained CPU work \u00B7 High memory"},
        {{"Sustained CPU work", "High memory"}, "Sustained CPU work \u00B7 High memory"},
        {{"Heavy I/O"}, "Heavy I/O"},
        {{}, ""},
    };
    ImpactRow row;
    // The row is shown so that the evidence label's visibility can be checked.
    row.resize(600, 60);
    row.show();
    for (const Case& c : cases) {
        row.setImpact(impact({.evidence = c.evidence}));
        EXPECT_EQ(text(row.evidenceLabel()->fullText()), c.line);
        // An empty line keeps its place under the name.
        EXPECT_TRUE(row.evidenceLabel()->isVisible());
    }
}

TEST(ImpactRow, LongNameAndLongEvidenceAreCutToOneLineEach) {
    const std::string name = "com.example.very-long-helper-process-name-that-goes-on-and-on";
    const std::string phrase = "A very long piece of evidence that cannot fit in the narrow row at all";
    ImpactRow row;
    row.setImpact(impact({.name = name, .evidence = {phrase, phrase}}));
    // heightForWidth can be 0 or negative when the row has no height-for-width, so 120 is used
    // then.
    row.resize(280, row.heightForWidth(280) > 0 ? row.heightForWidth(280) : 120);
    row.show();
    QApplication::processEvents();
    EXPECT_EQ(text(row.nameLabel()->fullText()), "\u2068" + name + "\u2069");
    // Cut before the end of its isolate.
    EXPECT_TRUE(row.nameLabel()->text().endsWith(QStringLiteral("…\u2069")));
    // The tooltip keeps the full name, isolates included.
    EXPECT_EQ(text(row.nameLabel()->toolTip()), "\u2068" + name + "\u2069");
    EXPECT_TRUE(row.evidenceLabel()->text().endsWith(QStringLiteral("…")));
    EXPECT_EQ(text(row.evidenceLabel()->fullText()), phrase + " \u00B7 " + phrase);
    // At 280 px the labels shrink while the bar keeps its fixed width.
    EXPECT_EQ(row.bar()->width(), ImpactRow::barWidth);
}

TEST(ImpactRow, TheNameShowsEveryGlyphWholeAndTheRowKeepsItsHeightWhateverFontTheIsolatesTake) {
    // A font for the isolates around the name whose line is far taller than the row's: set in a label as
    // tall as a line of the row's font, it would push the name's underscores and descenders out of sight.
    const test::AddedIsolatesFont isolatesFont;
    // The test cannot run unless the tall font was registered.
    ASSERT_TRUE(isolatesFont.added());
    ImpactRow row;
    // When the row's font does not take its isolates from the added font, the test skips if
    // another family takes them and fails if none does.
    if (!isolatesFont.takesTheIsolatesOf(row.nameLabel()->font())) {
        const QString other = test::familyWithTheIsolates();
        ASSERT_FALSE(other.isEmpty()) << test::isolatesTakeNoFont;
        GTEST_SKIP() << test::isolatesTakeAnotherFont << other.toStdString();
    }
    row.resize(600, row.sizeHint().height());
    row.show();
    std::optional<int> rowHeight;
    // Names with underscores, descenders, another script and slashes all have glyphs that a short
    // label would clip.
    for (const char* name : {"rcu_preempt", "_", "gjpqy_", "\u05E9\u05DC\u05D5\u05DD", "kworker/u16:2"}) {
        SCOPED_TRACE(name);
        row.setImpact(impact({.name = name}));
        QApplication::processEvents();
        if (!rowHeight) {
            // The height for the first name is the one every later name must keep.
            rowHeight = row.sizeHint().height();
        }
        EXPECT_EQ(row.sizeHint().height(), *rowHeight);
        const test::Ink drawn = test::inkOf(*row.nameLabel());
        const test::Ink alone = test::inkAlone(QString::fromUtf8(name), *row.nameLabel());
        EXPECT_GT(drawn.pixels, 0);
        // The ink drawn in the label matches the name drawn on its own, in pixels and in rows, so
        // no glyph is cut off.
        EXPECT_EQ(drawn.pixels, alone.pixels);
        EXPECT_EQ(drawn.rows(), alone.rows());
    }
}

TEST(ConfidenceBadge, ShowsAndReadsTheWholePercentage) {
    const std::pair<double, std::string> cases[] = {
        {0.5, "50%"}, {0.426, "43%"}, {1, "100%"}, {test::notANumber, "\u2014"}, {test::infinity, "\u2014"}};
    ConfidenceBadge badge;
    badge.setTint(PresentationTint::blue);
    for (const auto& [value, shown] : cases) {
        badge.setValue(value);
        EXPECT_EQ(text(badge.text()), shown);
        // The accessible name stays fixed while the description repeats the shown text.
        EXPECT_EQ(text(badge.accessibleName()), "Confidence");
        EXPECT_EQ(text(badge.accessibleDescription()), shown);
    }
    // The badge's colour is the blue tint resolved against its own palette.
    EXPECT_EQ(badge.colour(), tintColour(PresentationTint::blue, badge.palette()));
}

TEST(MetricCard, IsOneNamedElementAndCutsValueAndDetailToOneLine) {
    MetricCard card;
    card.setContent({.title = "Memory",
                     .value = "11.99 GB in use by a great many applications",
                     .detail = "of 24 GB installed across every memory module of this machine",
                     .symbol = "memorychip",
                     .identifier = "overview.memory"});
    // At 160 px neither the long value nor the long detail fits on one line.
    card.resize(160, card.sizeHint().height());
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(text(card.objectName()), "overview.memory");
    EXPECT_EQ(text(card.accessibleName()), "Memory");
    // The description joins the full value and detail with ", ", uncut, so assistive tools read
    // everything.
    EXPECT_EQ(text(card.accessibleDescription()),
              "11.99 GB in use by a great many applications, of 24 GB installed across every memory module "
              "of this machine");
    EXPECT_TRUE(card.shownValue().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(card.shownDetail().endsWith(QStringLiteral("…")));
    // The symbol is found among the label children by its symbol property, whichever label carries
    // it.
    const auto symbols = card.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(symbols.begin(), symbols.end(), [](const QLabel* label) {
        return label->property(IconRegistry::symbolProperty).toString() == QLatin1String("memorychip");
    }));
}

TEST(TechnicalDetails, SevenSelectableRows) {
    struct Case {
        std::string name;
        std::string digest;
        std::uint64_t revision;
        std::string registry;
        std::string revisionText;
    };
    const Case cases[] = {
        {"a full digest", std::string(48, 'b') + "0123456789abcdef", 1'000'001, "bbbbbbbbbbbbbbbb",
         "1,000,001"},
        {"a short digest", "0123456789", 7, "0123456789", "7"},
        {"no digest", "", 999, "", "999"},
    };
    TechnicalDetails details;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two fans, one with no speed, still count as two fan signals; no temperatures were given,
        // hence 0.
        details.setSnapshot(test::snapshot({.fans = {test::fan(0, 1200), test::fan(1, std::nullopt)},
                                            .revision = c.revision,
                                            .registryDigest = c.digest}));
        const std::vector<std::pair<std::string, std::string>> expected{
            {"Model", "Mac16,5"},     {"Architecture", "arm64"},    {"OS build", "24A335"},
            {"Registry", c.registry}, {"Revision", c.revisionText}, {"Temperature signals", "0"},
            {"Fan signals", "2"}};
        // One expected pair per row, in order, for all rowCount rows.
        for (int row = 0; row < TechnicalDetails::rowCount; ++row) {
            EXPECT_EQ(text(details.labelAt(row)->text()), expected[static_cast<std::size_t>(row)].first);
            EXPECT_EQ(text(details.valueAt(row)->text()), expected[static_cast<std::size_t>(row)].second);
            // Each value can be selected with the mouse, so it can be copied.
            EXPECT_TRUE(details.valueAt(row)->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
    }
}

} // namespace
} // namespace orvella::overview_components_tests
