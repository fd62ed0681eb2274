// The impact screen offscreen: the note, the header, every entry in order with its four scores, and the
// same widgets through later snapshots.
#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Overview/ImpactEntry.hpp>
#include <AppWidgets/Overview/ImpactRow.hpp>
#include <AppWidgets/Overview/ImpactScreen.hpp>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace orvella::impact_screen_tests {
namespace {

using test::impact;
using test::snapshot;

// Turns a QString into std::string so that gtest prints readable text on a mismatch.
std::string text(const QString& value) {
    return value.toStdString();
}

// The snapshot is set before the screen is shown, so the first layout already holds the entries.
std::unique_ptr<ImpactScreen> shownScreen(const DashboardSnapshot& shown) {
    auto screen = std::make_unique<ImpactScreen>();
    screen->setSnapshot(shown);
    screen->resize(750, 660);
    screen->show();
    QApplication::processEvents();
    return screen;
}

// Joins each of the four score title and value pairs with a space, e.g. "Sustained 100%", so a
// whole entry can be compared as one vector.
std::vector<std::string> pairTexts(const ImpactEntry& entry) {
    std::vector<std::string> pairs;
    for (std::size_t i = 0; i < 4; ++i) {
        pairs.push_back(
            text(entry.scoreTitles()[i]->text() + QLatin1Char(' ') + entry.scoreValues()[i]->text()));
    }
    return pairs;
}

TEST(ImpactScreen, EmptyListShowsTheNoteHeaderAndCollectingMessage) {
    const auto screen = shownScreen(snapshot({}));
    EXPECT_EQ(text(screen->objectName()), "impact.screen");
    EXPECT_EQ(text(ImpactScreen::title()), "App Impact");
    EXPECT_TRUE(screen->noteLabel()->isVisible());
    EXPECT_EQ(text(screen->noteLabel()->text()),
              "Scores combine recent CPU work, wakeups, I/O, memory, duration and thermal context. They "
              "indicate association, not direct causation.");
    EXPECT_TRUE(screen->applicationsHeader()->isVisible());
    EXPECT_EQ(text(screen->applicationsHeader()->text()), "Applications");
    EXPECT_TRUE(screen->collectingLabel()->isVisible());
    EXPECT_EQ(text(screen->collectingLabel()->text()), "Collecting enough history to rank workloads.");
    // No entry is counted while only the collecting message shows.
    EXPECT_EQ(screen->shownEntryCount(), 0);
    // The note comes before the header.
    EXPECT_LT(screen->noteLabel()->mapTo(screen->widget(), QPoint()).y(),
              screen->applicationsHeader()->mapTo(screen->widget(), QPoint()).y());
}

TEST(ImpactScreen, EveryEntryInOrderWithItsFourScoresUpdatedInPlace) {
    // Twenty ranked impacts; the screen must show all of them, in the order given.
    const auto impacts = test::rankedImpacts(20);
    const auto screen = shownScreen(snapshot({.impacts = impacts}));
    ASSERT_EQ(screen->shownEntryCount(), 20);
    EXPECT_FALSE(screen->collectingLabel()->isVisible());
    int lastTop = -1;
    for (int i = 0; i < 20; ++i) {
        const ImpactEntry* entry = screen->entry(i);
        SCOPED_TRACE(i);
        EXPECT_TRUE(entry->isVisible());
        EXPECT_EQ(text(entry->row()->nameLabel()->text()),
                  "\u2068" + impacts[static_cast<std::size_t>(i)].identity.executableName() + "\u2069");
        const int top = entry->mapTo(screen->widget(), QPoint()).y();
        // Each entry lies strictly below the one before, so the list shows in rank order.
        EXPECT_GT(top, lastTop);
        lastTop = top;
        for (std::size_t pair = 0; pair < 4; ++pair) {
            EXPECT_TRUE(entry->scoreValues()[pair]->isVisible());
        }
    }
    const auto first = pairTexts(*screen->entry(0));
    EXPECT_EQ(first,
              (std::vector<std::string>{"Sustained 100%", "Thermal 35%", "Recurring 70%", "Confidence 95%"}));

    // A shorter list reuses the first entries and hides the rest; a NaN score shows "—" in its pair only.
    ImpactEntry* kept = screen->entry(0);
    screen->setSnapshot(snapshot({.impacts = {impact({.name = "node",
                                                      .sustained = 0,
                                                      .thermal = test::notANumber,
                                                      .recurrence = 0.5,
                                                      .confidence = 1})}}));
    EXPECT_EQ(screen->shownEntryCount(), 1);
    EXPECT_EQ(screen->entry(0), kept);
    EXPECT_EQ(text(kept->row()->nameLabel()->text()), "\u2068node\u2069");
    // 0 → 0%, NaN → the dash, 0.5 → 50% and 1 → 100%.
    EXPECT_EQ(pairTexts(*kept), (std::vector<std::string>{"Sustained 0%", "Thermal \u2014", "Recurring 50%",
                                                          "Confidence 100%"}));
    // The other nineteen entries stay alive but hidden.
    for (int i = 1; i < 20; ++i) {
        EXPECT_FALSE(screen->entry(i)->isVisible());
    }

    // An empty list hides even the reused entry and brings the collecting message back.
    screen->setSnapshot(snapshot({}));
    EXPECT_FALSE(kept->isVisible());
    EXPECT_TRUE(screen->collectingLabel()->isVisible());
}

TEST(ImpactScreen, EveryEnabledControlIsNamed) {
    const auto screen = shownScreen(snapshot({.impacts = test::rankedImpacts(3)}));
    for (const QWidget* widget : screen->findChildren<QWidget*>()) {
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        // A widget counts as a control when it takes focus or is a button, and is enabled and
        // visible.
        if ((widget->focusPolicy() != Qt::NoFocus || button) && widget->isEnabled() && widget->isVisible()) {
            // A button's own text is accepted in place of an accessible name.
            EXPECT_TRUE(!widget->accessibleName().isEmpty() || (button && !button->text().isEmpty()))
                << widget->metaObject()->className();
        }
    }
    for (int i = 0; i < 3; ++i) {
        // Each row needs an accessible name of its own, beyond the checks on its controls.
        EXPECT_FALSE(screen->entry(i)->row()->accessibleName().isEmpty());
    }
}

} // namespace
} // namespace orvella::impact_screen_tests
