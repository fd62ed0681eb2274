// The history screen offscreen: controls, shared window, hover, drag, pinch, snapshots and identifiers.
#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <AppWidgets/Charts/PlotWidget.hpp>
#include <AppWidgets/History/EmptyChartState.hpp>
#include <AppWidgets/History/HistoryChartCard.hpp>
#include <AppWidgets/History/HistoryControls.hpp>
#include <AppWidgets/History/HistoryInteractionSurface.hpp>
#include <AppWidgets/History/HistoryScreen.hpp>
#include <AppWidgets/History/HistorySelectionSummary.hpp>
#include <AppWidgets/History/HistorySharedState.hpp>
#include <AppWidgets/Kit/BorderedButton.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <QtGui/QMouseEvent>
#include <QtGui/QNativeGestureEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace orvella::history_screen_tests {
namespace {

// The newest instant of every fixture snapshot in this file; each expected window is counted back
// from it in seconds, e.g. the 15m preset gives {end - 900, end} and the 1h preset gives {end -
// 3600, end}.
constexpr double end = 1.77e9;

// Builds, sizes and shows a screen, then handles pending events so that layouts, widths and
// visibility have settled before a test reads them; 750 × 660 is the default size, and one
// identifier test also passes a smaller one.
std::unique_ptr<HistoryScreen> shownScreen(const DashboardSnapshot& snapshot, QSize size = {750, 660}) {
    auto screen = std::make_unique<HistoryScreen>(snapshot);
    screen->resize(size);
    screen->show();
    QApplication::processEvents();
    return screen;
}

// The enabled state of the shown button with this accessible name; fails when there is not exactly one.
QAbstractButton* button(QWidget& root, const QString& name) {
    // Stays null until a match is found; a second shown match records a failure, and the later
    // button is the one returned.
    QAbstractButton* found = nullptr;
    for (QAbstractButton* candidate : root.findChildren<QAbstractButton*>()) {
        // isVisibleTo skips buttons hidden inside root, so hidden buttons may share a name with
        // the one shown without failing the check.
        if (candidate->accessibleName() == name && candidate->isVisibleTo(&root)) {
            EXPECT_EQ(found, nullptr) << "two shown buttons named " << name.toStdString();
            found = candidate;
        }
    }
    // With no match the failure is recorded and nullptr comes back to the caller.
    EXPECT_NE(found, nullptr) << "no shown button named " << name.toStdString();
    return found;
}

// The event's own button is Qt::NoButton and buttons is the held state, so NoButton makes a hover
// and LeftButton continues a press into a drag; sendEvent delivers it at once, so the shared state
// has changed when this returns.
void sendMove(QWidget* widget, QPointF position, Qt::MouseButtons buttons) {
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The gesture sits at the widget's centre, so zoom steps scale about the middle of the visible
// window; 2 is the finger count, and the same centre serves as the local and scene positions.
void sendGesture(QWidget* widget, Qt::NativeGestureType type, double value) {
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, centre, centre,
                              widget->mapToGlobal(centre), value, QPointF());
    QApplication::sendEvent(widget, &event);
}

// The x domain the plot was last described with, as an optional, so a test can compare it whole or
// check first that it is set.
std::optional<PlotDomain> domainOf(const HistoryChartCard* card) {
    return card->plot()->description().xDomain;
}

TEST(HistoryScreen, ControlsAreEnabledPerWindowAndFoundByName) {
    // Going by the 10 h in the comment below, 600 × 60 = 36 000 s of history, all of it in view at
    // first.
    const auto screen = shownScreen(test::busyHistorySnapshot(600, 60, end));
    // A plain reference, because button() takes a QWidget&.
    QWidget& root = *screen;
    // The whole (10 h) history is shown: presets and Zoom in only.
    EXPECT_FALSE(button(root, "Earlier")->isEnabled());
    EXPECT_FALSE(button(root, "Later")->isEnabled());
    EXPECT_FALSE(button(root, "Zoom out")->isEnabled());
    EXPECT_TRUE(button(root, "Zoom in")->isEnabled());
    EXPECT_FALSE(button(root, "Live")->isEnabled());
    EXPECT_FALSE(button(root, "Show all")->isEnabled());

    // One hour at the live edge: older data lies to the left, so Earlier, Zoom out and Show all
    // enable, while Later and Live stay off because the window already ends at the newest sample.
    QTest::mouseClick(button(root, "Show the most recent 1h"), Qt::LeftButton);
    EXPECT_TRUE(button(root, "Earlier")->isEnabled());
    EXPECT_FALSE(button(root, "Later")->isEnabled());
    EXPECT_TRUE(button(root, "Zoom out")->isEnabled());
    EXPECT_FALSE(button(root, "Live")->isEnabled());
    EXPECT_TRUE(button(root, "Show all")->isEnabled());
    // The matching preset takes the accent colour; the others stay bordered.
    const auto* oneHour = qobject_cast<BorderedButton*>(button(root, "Show the most recent 1h"));
    const auto* day = qobject_cast<BorderedButton*>(button(root, "Show the most recent 24h"));
    ASSERT_TRUE(oneHour != nullptr && day != nullptr);
    EXPECT_TRUE(oneHour->isChecked());
    EXPECT_TRUE(oneHour->isProminent());
    // Only the hue is compared, within 0.02, so the face may be lighter or darker than the
    // palette's Highlight and still pass.
    EXPECT_NEAR(oneHour->faceColour().hslHueF(), oneHour->palette().color(QPalette::Highlight).hslHueF(),
                0.02);
    EXPECT_FALSE(day->isChecked());
    EXPECT_FALSE(day->isProminent());

    // Earlier moves the window off the live edge, which is what enables Live and Later.
    QTest::mouseClick(button(root, "Earlier"), Qt::LeftButton);
    EXPECT_TRUE(button(root, "Live")->isEnabled());
    EXPECT_TRUE(button(root, "Later")->isEnabled());
    QTest::mouseClick(button(root, "Live"), Qt::LeftButton);
    // Live puts the window back at the newest sample.
    EXPECT_TRUE(screen->state().viewport().isAtLiveEdge());
}

TEST(HistoryScreen, APresetMovesAllFourCharts) {
    const auto screen = shownScreen(test::busyHistorySnapshot(600, 60, end));
    // 15m is 900 s, so every card's domain must become {end - 900, end}.
    QTest::mouseClick(button(*screen, "Show the most recent 15m"), Qt::LeftButton);
    for (const HistoryChartCard* card : screen->cards()) {
        EXPECT_TRUE(card->showsChart()) << card->objectName().toStdString();
        // One preset click changes all the cards at once, because they read their window from the
        // screen's shared state.
        EXPECT_EQ(domainOf(card), (PlotDomain{end - 900, end})) << card->objectName().toStdString();
    }
}

TEST(HistoryScreen, HoverShowsTheSummaryAndClearHidesIt) {
    const auto screen = shownScreen(test::busyHistorySnapshot(600, 60, end));
    // Nothing is selected yet, so the summary stays hidden.
    EXPECT_FALSE(screen->summary()->isVisible());
    HistoryInteractionSurface* surface = screen->cards()[1]->surface();
    ASSERT_GT(surface->width(), 10);
    // With the whole history in view, the right edge of the surface, x = width, maps to the newest
    // instant, end.
    sendMove(surface, QPointF(surface->width(), 20), Qt::NoButton);
    ASSERT_TRUE(screen->state().selectedTime());
    EXPECT_EQ(*screen->state().selectedTime(), end);
    EXPECT_TRUE(screen->summary()->isVisible());
    const QStringList values = screen->summary()->values();
    // Six values; index 1 carries the temperature unit and index 3 the fan-speed unit.
    ASSERT_EQ(values.size(), 6);
    EXPECT_TRUE(values[1].endsWith("°C"));
    EXPECT_TRUE(values[3].endsWith(" RPM"));
    // Every chart draws the selection rule.
    for (const HistoryChartCard* card : screen->cards()) {
        // The selected time is drawn as exactly one rule in every card, even though the pointer
        // was over card 1 only.
        ASSERT_EQ(card->plot()->description().rules.size(), 1U) << card->objectName().toStdString();
        EXPECT_EQ(card->plot()->description().rules[0].x, end);
    }
    // The summary's clear button empties the shared selection, which removes every rule and hides
    // the summary.
    QTest::mouseClick(screen->summary()->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->state().selectedTime());
    EXPECT_FALSE(screen->summary()->isVisible());
    for (const HistoryChartCard* card : screen->cards()) {
        EXPECT_TRUE(card->plot()->description().rules.empty());
    }
}

TEST(HistoryScreen, OneInstantLiesAtOneXInEveryChart) {
    // The charts' vertical axes differ in their labels' widths ("100%", "2,500", "60°"), and so would their
    // plots' left edges without a common inset.
    const auto screen = shownScreen(test::busyHistorySnapshot(600, 60, end));
    // 240 × 60 = 14 400 s before end, an instant well inside the 10 h window.
    const double instant = end - 240 * 60;
    // Set directly on the shared state instead of through the pointer; processEvents lets every
    // card redescribe and lay out its plot.
    screen->state().setSelectedTime(instant);
    QApplication::processEvents();
    std::vector<double> xs;
    std::vector<double> lefts;
    for (const HistoryChartCard* card : screen->cards()) {
        SCOPED_TRACE(card->plot()->accessibleName().toStdString());
        ASSERT_TRUE(card->showsChart());
        const PlotScene& scene = card->plot()->scene();
        ASSERT_EQ(scene.rules.size(), 1U);
        const QPointF origin = card->plot()->mapTo(screen->widget(), QPointF(0, 0));
        // The rule's x is taken in the screen's widget coordinates: the plot's origin there plus
        // the rule's x1 in the plot's own scene.
        xs.push_back(origin.x() + scene.rules[0].line.x1());
        // Left edge of the plotted area in the same coordinates, used to check the common inset
        // across the cards.
        lefts.push_back(origin.x() + scene.plotRect.left());
        // The selection line is drawn where the pointer selects that instant.
        EXPECT_EQ(card->surface()->mapTo(screen->widget(), QPoint()).x(),
                  static_cast<int>(std::lround(lefts.back())));
    }
    // Every card is compared with card 0, within a hundredth of a pixel.
    for (std::size_t i = 1; i < xs.size(); ++i) {
        EXPECT_NEAR(xs[i], xs[0], 0.01) << "card " << i;
        EXPECT_NEAR(lefts[i], lefts[0], 0.01) << "card " << i;
    }
    // Still so at another width, where the charts' heights and so their ticks stay as they were.
    screen->resize(1100, 660);
    QApplication::processEvents();
    // Recomputes a card's rule x in screen coordinates after the resize.
    const auto xOf = [&](const HistoryChartCard* card) {
        return card->plot()->mapTo(screen->widget(), QPointF(0, 0)).x() +
               card->plot()->scene().rules.at(0).line.x1();
    };
    for (const HistoryChartCard* card : screen->cards()) {
        EXPECT_NEAR(xOf(card), xOf(screen->cards()[0]), 0.01);
    }
}

TEST(HistoryScreen, ADragPansAllCharts) {
    const auto screen = shownScreen(test::busyHistorySnapshot(600, 60, end));
    QTest::mouseClick(button(*screen, "Show the most recent 1h"), Qt::LeftButton);
    HistoryInteractionSurface* surface = screen->cards()[0]->surface();
    const double width = surface->width();
    // The press is made a quarter of the way in, so a move of half the width stays on the surface.
    const QPoint start(static_cast<int>(width / 4), 30);
    QTest::mousePress(surface, Qt::LeftButton, {}, start);
    // 3 px is under the drag threshold, so the window must not move yet and stays at the live
    // edge.
    sendMove(surface, QPointF(start.x() + 3, 30), Qt::LeftButton); // below the drag threshold
    EXPECT_TRUE(screen->state().viewport().isAtLiveEdge());
    // Half the width of a 3600 s window is 1800 s; dragging right shows older data, so the
    // window's upper bound becomes end - 1800.
    sendMove(surface, QPointF(start.x() + width / 2, 30), Qt::LeftButton);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(static_cast<int>(start.x() + width / 2), 30));
    // Both the shared state and every card's domain must show the same window after one card's
    // drag.
    const auto visible = screen->state().viewport().visibleRange();
    ASSERT_TRUE(visible);
    EXPECT_NEAR(visible->upper, end - 1800, 1e-3);
    for (const HistoryChartCard* card : screen->cards()) {
        ASSERT_TRUE(domainOf(card));
        EXPECT_NEAR(domainOf(card)->upper, end - 1800, 1e-3) << card->objectName().toStdString();
    }
    // The drag was no tap: nothing is selected.
    EXPECT_FALSE(screen->state().selectedTime());
}

TEST(HistoryScreen, APinchZoomsAboutTheCentre) {
    const auto screen = shownScreen(test::busyHistorySnapshot(600, 60, end));
    QTest::mouseClick(button(*screen, "Show the most recent 1h"), Qt::LeftButton);
    HistoryInteractionSurface* surface = screen->cards()[2]->surface();
    // Begin and End bracket the zoom steps, so the two values act as one pinch.
    sendGesture(surface, Qt::BeginNativeGesture, 0);
    sendGesture(surface, Qt::ZoomNativeGesture, 0.5);
    // Each step scales by 1 + value, so 1.5 × 4/3 = 2 halves the span: 3600 s becomes 1800 s.
    sendGesture(surface, Qt::ZoomNativeGesture, 1.0 / 3.0); // 1.5 × 4/3 = 2
    sendGesture(surface, Qt::EndNativeGesture, 0);
    const auto visible = screen->state().viewport().visibleRange();
    ASSERT_TRUE(visible);
    EXPECT_NEAR(visible->span(), 1800, 1e-6);
    // The window stays centred on end - 1800, so its lower bound is end - 1800 - 900 = end - 2700.
    EXPECT_NEAR(visible->lower, end - 2700, 1e-6);
}

TEST(HistoryScreen, ANewSnapshotFollowsTheLiveEdgeAndLeavingResets) {
    auto screen = shownScreen(test::busyHistorySnapshot(600, 60, end));
    QTest::mouseClick(button(*screen, "Show the most recent 1h"), Qt::LeftButton);
    // A hover near the left edge selects an instant, so the test can check below that the
    // selection survives a new snapshot.
    sendMove(screen->cards()[0]->surface(), QPointF(5, 5), Qt::NoButton);
    ASSERT_TRUE(screen->state().selectedTime());
    // The data now ends 120 s later; a window at the live edge follows it, keeping its 3600 s
    // span.
    screen->setSnapshot(test::busyHistorySnapshot(600, 60, end + 120));
    EXPECT_EQ(screen->state().viewport().visibleRange(), (TimeInterval{end + 120 - 3600, end + 120}));
    EXPECT_EQ(domainOf(screen->cards()[3]), (PlotDomain{end + 120 - 3600, end + 120}));
    // The selection survives the new snapshot, so the summary stays shown.
    EXPECT_TRUE(screen->summary()->isVisible());

    // An emptied history keeps the window; the charts show their empty states in it.
    screen->setSnapshot(test::historySnapshot({}, {}, end + 240));
    EXPECT_EQ(screen->state().viewport().visibleRange(), (TimeInterval{end + 120 - 3600, end + 120}));
    for (const HistoryChartCard* card : screen->cards()) {
        EXPECT_FALSE(card->showsChart());
    }
    EXPECT_FALSE(screen->summary()->isVisible());

    // Leaving and entering again: a new screen seeded from the snapshot of that moment.
    screen = shownScreen(test::busyHistorySnapshot(600, 60, end + 300));
    EXPECT_TRUE(screen->state().viewport().isShowingAll());
    EXPECT_FALSE(screen->state().selectedTime());
}

TEST(HistoryScreen, EmptyHistoryShowsEmptyStatesAndNoMoves) {
    const auto screen = shownScreen(test::historySnapshot({}, {}, end));
    // Titles in the order of cards(): temperature, CPU, fans, cooling.
    const std::array<const char*, 4> titles{"Temperature history unavailable", "CPU history unavailable",
                                            "Fan speed history unavailable", "Cooling history unavailable"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(screen->cards()[i]->showsChart());
        EXPECT_TRUE(screen->cards()[i]->emptyState()->isVisible());
        EXPECT_EQ(screen->cards()[i]->emptyState()->title(), titles[i]);
        // The symbol in the muted colour of its message, not in the text colour.
        const SymbolLabel* symbol = screen->cards()[i]->emptyState()->symbol();
        // Compared against the symbol's own palette, so the check holds for light and dark
        // palettes alike.
        EXPECT_EQ(symbol->colour(), secondaryTextColour(symbol->palette()));
    }
    // On an empty history a preset leaves the viewport equal to a freshly made
    // HistoryViewport(30), and there is nothing to zoom into.
    QTest::mouseClick(button(*screen, "Show the most recent 1h"), Qt::LeftButton);
    EXPECT_EQ(screen->state().viewport(), HistoryViewport(30));
    EXPECT_FALSE(button(*screen, "Zoom in")->isEnabled());
}

TEST(HistoryScreen, EveryIdentifierIsPresentAndEveryEnabledControlNamed) {
    // A second, smaller size checks that identifiers and names survive a tighter layout.
    for (const QSize size : {QSize(750, 660), QSize(650, 500)}) {
        const auto screen = shownScreen(test::busyHistorySnapshot(600, 60, end), size);
        EXPECT_EQ(screen->objectName(), "history.screen");
        for (const char* identifier :
             {"chart.temperature", "chart.cpu", "chart.fans", "chart.cooling-demand"}) {
            // Looked up by object name anywhere under the screen, and each card must be visible
            // once the screen is shown.
            const auto* card = screen->findChild<QWidget*>(identifier);
            ASSERT_NE(card, nullptr) << identifier;
            EXPECT_TRUE(card->isVisibleTo(screen.get())) << identifier;
        }
        // Every shown, enabled button needs an accessible name; the class name in the message
        // points to the offender.
        for (const QWidget* widget : screen->findChildren<QWidget*>()) {
            const bool control = qobject_cast<const QAbstractButton*>(widget) != nullptr;
            if (control && widget->isVisibleTo(screen.get()) && widget->isEnabled()) {
                EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
            }
        }
        for (const HistoryChartCard* card : screen->cards()) {
            // StrongFocus lets each plot be reached by Tab as well as by a click.
            EXPECT_EQ(card->plot()->focusPolicy(), Qt::StrongFocus);
            EXPECT_FALSE(card->plot()->accessibleName().isEmpty());
            EXPECT_EQ(card->surface()->accessibleName(), "Interactive history chart");
        }
        EXPECT_EQ(screen->cards()[0]->plot()->accessibleName(), "Temperature history");
        EXPECT_TRUE(screen->cards()[0]->accessibleSummary().contains("degrees Celsius"));
        // left(7) is exactly the seven characters of "2 fans,", so the summary must open with the
        // fan count.
        EXPECT_EQ(screen->cards()[2]->accessibleSummary().left(7), "2 fans,");
    }
}

TEST(HistoryControls, CompactLayoutWhenTheFullOneDoesNotFit) {
    HistorySharedState state(HistoryViewport(30));
    HistoryControls controls(state);
    // At exactly the full layout's preferred width the full layout still fits.
    controls.resize(controls.fullLayout()->sizeHint().width(), controls.sizeHint().height());
    controls.show();
    QApplication::processEvents();
    EXPECT_EQ(controls.currentLayout(), controls.fullLayout());
    // One pixel narrower is enough to switch to the compact layout.
    controls.resize(controls.fullLayout()->sizeHint().width() - 1, controls.sizeHint().height());
    QApplication::processEvents();
    EXPECT_EQ(controls.currentLayout(), controls.compactLayout());
    // In the compact layout the presets sit behind a single Range button, which carries the clock
    // symbol.
    QAbstractButton* menu = button(controls, "Range");
    EXPECT_EQ(menu->property(IconRegistry::symbolProperty).toString(), "clock");
    // A preset from the menu works like the full layout's button.
    HistoryViewport day(30);
    // A window of 0 to 86 400 s, one day, shown whole, so the Range button reads 24h.
    day.updateBounds(0, 86400);
    state.setViewport(day);
    EXPECT_EQ(menu->text(), "24h");
    auto* toolButton = qobject_cast<QToolButton*>(menu);
    ASSERT_NE(toolButton, nullptr);
    // Action 1 is the 1h preset, as the result {82 800, 86 400} shows: the last 3600 s of the day.
    toolButton->menu()->actions().at(1)->trigger();
    EXPECT_EQ(state.viewport().visibleRange(), (TimeInterval{82800, 86400}));
    // The button's text follows the new window.
    EXPECT_EQ(menu->text(), "1h");
    // The Later button in the compact layout carries its own symbol.
    EXPECT_EQ(button(controls, "Later")->property(IconRegistry::symbolProperty).toString(), "chevron.right");
}

} // namespace
} // namespace orvella::history_screen_tests
