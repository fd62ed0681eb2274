// The overview screen offscreen: metric cards, the processes heating now, the workload card's life, the
// technical details bound to the dashboard model, identifiers and names.
#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <AppWidgets/Charts/PlotWidget.hpp>
#include <AppWidgets/History/EmptyChartState.hpp>
#include <AppWidgets/History/HistoryChartCard.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <AppWidgets/Overview/ConfidenceBadge.hpp>
#include <AppWidgets/Overview/ImpactRow.hpp>
#include <AppWidgets/Overview/MetricCard.hpp>
#include <AppWidgets/Overview/OverviewScreen.hpp>
#include <AppWidgets/Overview/OverviewTemperatureCard.hpp>
#include <AppWidgets/Overview/StateBadge.hpp>
#include <AppWidgets/Overview/TechnicalDetails.hpp>
#include <AppWidgets/Overview/WorkloadSignatureCard.hpp>
#include <AppWidgets/Testing/ScreenPalettes.hpp>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

namespace orvella::overview_screen_tests {
namespace {

using test::match;
using test::snapshot;

// Drives a real OverviewScreen offscreen through successive DashboardSnapshots built by the shared
// fixtures, checking what its widgets show after each one. Every test starts from shownScreen,
// which sets the snapshot, sizes and shows the screen and lets pending events run before anything
// is read. Later setSnapshot calls on the same screen check that metric cards, impact rows and the
// workload card are updated in place and keep their state, rather than being rebuilt. The
// technical details test binds the screen to a DashboardViewModel whose provider and sleeper do
// nothing, so only the two-way showsAdvanced binding is exercised. `end` is the end time handed to
// the overview fixtures.
constexpr double end = 1.77e9;
// Nanoseconds in one second: snapshot times such as generatedAt and observedAt are counted in it,
// so now - 185 * second is a sighting 185 seconds old.
constexpr std::uint64_t second = 1'000'000'000;

// Gives gtest std::string values, so a failed comparison prints the text itself.
std::string text(const QString& value) {
    return value.toStdString();
}

// The default 750 by 660 is the width at which no metric card needs to cut its text; processEvents
// lets show and layout finish before callers read geometry or visibility.
std::unique_ptr<OverviewScreen> shownScreen(const DashboardSnapshot& shown, QSize size = {750, 660}) {
    auto screen = std::make_unique<OverviewScreen>();
    screen->setSnapshot(shown);
    screen->resize(size);
    screen->show();
    QApplication::processEvents();
    return screen;
}

// Only rows visible within heatingNow count, so rows kept beyond the shown count, hidden but still
// in impactRows, are left out.
std::vector<std::string> shownImpactNames(const OverviewScreen& screen) {
    std::vector<std::string> names;
    for (const ImpactRow* row : screen.impactRows()) {
        if (row->isVisibleTo(screen.heatingNow())) {
            // Each name stands in its own isolate: what is inside it.
            names.push_back(text(row->nameLabel()->fullText().chopped(1).mid(1)));
        }
    }
    return names;
}

// A model that never polls: the binding is all these tests use of it.
class IdleProvider : public DashboardProviding {
public:
    // Each completion is dropped without being called, so the model's state changes only through
    // calls the tests make.
    void fetchDashboard(std::int64_t, FetchCompletion) override {}
    void deleteHistory(DeleteCompletion) override {}
    void submitCoolingIntent(UUID, std::uint64_t, CoolingIntent, IntentCompletion) override {}
};

class IdleSleeper : public ContinuousSleeping {
public:
    // The callback is neither stored nor called, so nothing is ever scheduled to wake the model.
    std::unique_ptr<Sleep> sleep(Duration, std::function<void()>) override { return nullptr; }
};

// Both idle parts are handed over by unique_ptr, so the model owns them for its lifetime.
std::unique_ptr<DashboardViewModel> idleModel() {
    return std::make_unique<DashboardViewModel>(std::make_unique<IdleProvider>(),
                                                std::make_unique<IdleSleeper>());
}

// The second snapshot brings longer names, a name with a line break, a right-to-left name with
// points and evidence lists, yet each row and the container must keep the height measured for the
// first.
TEST(OverviewScreen, HeatingNowRowsKeepTheirHeightsFromOneUpdateToTheNext) {
    const auto screen = shownScreen(snapshot(
        {.impacts = {test::impact({.name = "cc1plus", .pid = 100}), test::impact({.name = "ld", .pid = 101}),
                     test::impact({.name = "node", .pid = 102})}}));
    // Each call lets the layout settle, then records one height per row and finally the
    // container's height.
    const auto heights = [&] {
        // The layout passes that an update starts.
        for (int pass = 0; pass < 5; ++pass) {
            QApplication::processEvents();
        }
        std::vector<int> shown;
        for (const ImpactRow* row : screen->impactRows()) {
            // A hidden row records -1, so a row that is shown or hidden differently fails the
            // comparison too.
            shown.push_back(row->isVisibleTo(screen->heatingNow()) ? row->height() : -1);
        }
        shown.push_back(screen->heatingNow()->height());
        return shown;
    };
    const std::vector<int> before = heights();
    // Five seconds later: other processes, a name that would take two lines, evidence and none.
    screen->setSnapshot(
        snapshot({.impacts = {test::impact({.name = "Web Content for a page whose title runs on and on past "
                                                    "the end of its row, and further still, far beyond it",
                                            .evidence = {"Sustained CPU work", "Frequent wakeups"},
                                            .pid = 200}),
                              test::impact({.name = "kworker\nSustained CPU work", .pid = 201}),
                              test::impact({.name = "\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD",
                                            .evidence = {"Heavy I/O"},
                                            .pid = 202})}}));
    // Whole vectors are compared, so any single row or the container changing height fails here.
    EXPECT_EQ(heights(), before);
}

TEST(OverviewScreen, HeaderAndMetricCardsShowTheSnapshot) {
    const auto screen = shownScreen(test::nominalOverviewSnapshot(end));
    EXPECT_EQ(text(screen->thermalTitleLabel()->text()), "Stable");
    EXPECT_EQ(text(screen->thermalSummaryLabel()->text()), "Your Mac is operating normally.");
    EXPECT_EQ(screen->stateBadge()->state(), ProductThermalState::nominal);
    EXPECT_EQ(text(screen->header()->accessibleName()), "Stable");

    struct Expected {
        std::string identifier, title, value, detail, symbol;
    };
    // Values come from the nominal fixture, listed in the order metricCards returns the cards:
    // temperature, CPU, memory, fans.
    const Expected expected[] = {
        {"overview.temperature", "Temperature", "63\u00B0", "\u2248 64\u00B0 in 60 sec",
         "thermometer.medium"},
        {"overview.cpu", "CPU", "37%", "Current system load", "cpu"},
        {"overview.memory", "Memory", "11 GB", "of 24 GB", "memorychip"},
        {"overview.fans", "Fans", "2,250 RPM", "2 detected", "fan"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const MetricCard* card = screen->metricCards()[i];
        // Names the failing card by its identifier in gtest's output.
        SCOPED_TRACE(expected[i].identifier);
        EXPECT_EQ(text(card->objectName()), expected[i].identifier);
        EXPECT_EQ(text(card->content().title), expected[i].title);
        EXPECT_EQ(text(card->content().value), expected[i].value);
        EXPECT_EQ(text(card->content().detail), expected[i].detail);
        EXPECT_EQ(text(card->content().symbol), expected[i].symbol);
        // At the default width nothing needs cutting.
        EXPECT_EQ(text(card->shownValue()), expected[i].value);
        EXPECT_EQ(text(card->shownDetail()), expected[i].detail);
    }
    // The chart draws the history over the range it covers, with nothing selected.
    ASSERT_TRUE(screen->temperatureCard()->showsChart());
    const PlotSpec& chart = screen->temperatureCard()->plot()->description();
    // No rule lines in the plot description, which is how nothing selected shows.
    EXPECT_FALSE(chart.rules.size());
    // Titled, like the history screen's chart, within the chart's height.
    const OverviewTemperatureCard& card = *screen->temperatureCard();
    EXPECT_EQ(text(card.objectName()), "chart.temperature");
    EXPECT_EQ(text(card.titleLabel()->text()), "Temperature \u00B7 recent");
    // Title, spacing and plot add up exactly to chartHeight, so the title is fitted inside the
    // chart's fixed height rather than added to it.
    EXPECT_EQ(card.titleLabel()->height() + HistoryChartCard::titleSpacing + card.plot()->height(),
              OverviewTemperatureCard::chartHeight);

    // The next snapshot changes the same widgets.
    const MetricCard* temperature = screen->metricCards()[0];
    screen->setSnapshot(test::criticalOverviewSnapshot(end));
    // Pointer equality shows the card was updated, not replaced.
    EXPECT_EQ(screen->metricCards()[0], temperature);
    EXPECT_EQ(text(screen->thermalTitleLabel()->text()), "Critical");
    EXPECT_EQ(text(screen->thermalSummaryLabel()->text()), "The system reports critical thermal pressure.");
    EXPECT_EQ(screen->stateBadge()->state(), ProductThermalState::critical);
    EXPECT_EQ(text(temperature->content().value), "98\u00B0");
    // The critical fixture carries no forecast, so the detail says so instead of giving an
    // estimate.
    EXPECT_EQ(text(temperature->content().detail), "Forecast unavailable");
    EXPECT_EQ(text(screen->metricCards()[3]->content().value), "4,870 RPM");

    screen->setSnapshot(test::collectingOverviewSnapshot(end));
    // An em dash stands for the unknown memory value while its detail still gives the total.
    EXPECT_EQ(text(screen->metricCards()[2]->content().value), "\u2014");
    EXPECT_EQ(text(screen->metricCards()[2]->content().detail), "of 16 GB");
    EXPECT_EQ(text(screen->metricCards()[3]->content().value), "\u2014");
    EXPECT_EQ(text(screen->metricCards()[3]->content().detail), "No readable fan signal");
    // With too little history the card shows its empty state in place of the chart.
    EXPECT_FALSE(screen->temperatureCard()->showsChart());
    // The title stays above the empty state.
    EXPECT_TRUE(screen->temperatureCard()->titleLabel()->isVisible());
    EXPECT_TRUE(screen->temperatureCard()->emptyState()->isVisible());
}

TEST(OverviewScreen, HeatingNowShowsAtMostFiveRowsInTheSnapshotsOrder) {
    // Seven ranked impacts for a screen that shows at most five.
    const auto screen = shownScreen(snapshot({.impacts = test::rankedImpacts(7)}));
    const auto rows = screen->impactRows();
    EXPECT_EQ(screen->shownImpactCount(), 5);
    EXPECT_EQ(shownImpactNames(*screen),
              (std::vector<std::string>{"clang", "swift-frontend", "com.docker.virtualization", "ollama",
                                        "ffmpeg"}));
    // The collecting message stays hidden while there is anything to rank.
    EXPECT_FALSE(screen->collectingLabel()->isVisibleTo(screen->heatingNow()));

    screen->setSnapshot(
        snapshot({.impacts = {test::impact({.name = "node"}), test::impact({.name = "make"})}}));
    // The same row widgets are reused when fewer impacts arrive.
    EXPECT_EQ(screen->impactRows(), rows);
    EXPECT_EQ(shownImpactNames(*screen), (std::vector<std::string>{"node", "make"}));

    // An empty snapshot leaves no rows shown and brings the collecting message up.
    screen->setSnapshot(snapshot({}));
    EXPECT_TRUE(shownImpactNames(*screen).empty());
    EXPECT_TRUE(screen->collectingLabel()->isVisible());
    EXPECT_EQ(text(screen->collectingLabel()->text()), "Collecting enough history to rank workloads.");
}

TEST(OverviewScreen, WorkloadCardComesKeepsItsDetailsAcrossMatchesAndGoes) {
    // One thousand seconds in nanoseconds, leaving room for the 185-second-old sighting below.
    const std::uint64_t now = 1'000 * second;
    const auto screen = shownScreen(snapshot({.generatedAt = now}));
    // Checked both through the accessor and among the children, so the card is gone rather than
    // only hidden.
    EXPECT_EQ(screen->workloadCard(), nullptr);
    EXPECT_EQ(screen->findChild<WorkloadSignatureCard*>(), nullptr);

    // Two matches: a candidate at 0.9 and an active one at 0.3; the expectations below show the
    // active one taking the card despite its lower confidence.
    screen->setSnapshot(snapshot({.matches = {match({.state = WorkloadActivityState::candidate,
                                                     .confidence = 0.9,
                                                     .name = "Local model"}),
                                              match({.state = WorkloadActivityState::active,
                                                     .confidence = 0.3,
                                                     .name = "Project build",
                                                     .executables = {"a", "b", "c", "d", "e", "f"}})},
                                  .generatedAt = now}));
    WorkloadSignatureCard* card = screen->workloadCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(text(card->objectName()), "overview.workload-signature");
    EXPECT_EQ(text(card->nameLabel()->text()), "\u2068Project build\u2069");
    EXPECT_EQ(text(card->statusTitleLabel()->text()), "Recognized workload");
    // An active workload needs no status line.
    EXPECT_FALSE(card->statusLineLabel()->isVisibleTo(card));
    // Confidence is shown as a rounded percentage: 0.3 reads 30%.
    EXPECT_EQ(text(card->badge()->text()), "30%");
    EXPECT_EQ(card->badge()->colour(), card->palette().color(QPalette::Highlight));
    EXPECT_EQ(card->statusTitleLabel()->palette().color(QPalette::WindowText),
              tintTextColour(PresentationTint::accent, card->palette()));
    // Six executables are given, and the first four show, each in its own isolate.
    EXPECT_EQ(text(card->processesValue()->text()),
              "\u2068a\u2069, \u2068b\u2069, \u2068c\u2069, \u2068d\u2069");
    EXPECT_FALSE(card->details()->isExpanded());

    // A real click on the disclosure's toggle, so the signal path a user takes is exercised.
    QTest::mouseClick(card->details()->toggle(), Qt::LeftButton);
    ASSERT_TRUE(card->details()->isExpanded());
    EXPECT_TRUE(card->processesValue()->isVisible());

    // Another workload takes the card's place: the same card, still open.
    screen->setSnapshot(snapshot({.matches = {match({.state = WorkloadActivityState::recentlyObserved,
                                                     .confidence = 0.95,
                                                     .name = "Video export",
                                                     .observedAt = now - 185 * second,
                                                     .occurrences = 1'284})},
                                  .generatedAt = now}));
    // A different workload reuses the same card, and its expanded details stay open.
    EXPECT_EQ(screen->workloadCard(), card);
    EXPECT_TRUE(card->details()->isExpanded());
    EXPECT_EQ(text(card->nameLabel()->text()), "\u2068Video export\u2069");
    EXPECT_EQ(text(card->statusTitleLabel()->text()), "Recently observed workload");
    EXPECT_TRUE(card->statusLineLabel()->isVisible());
    // 185 seconds before generatedAt reads as 3 min ago.
    EXPECT_EQ(text(card->statusLineLabel()->text()), "Not currently confirmed \u00B7 last seen 3 min ago");
    // A recently observed workload's badge takes the secondary text colour instead of the
    // highlight.
    EXPECT_EQ(card->badge()->colour(), secondaryTextColour(card->palette()));
    EXPECT_EQ(text(card->previousMatchesValue()->text()), "1,284");
    // This match lists no executables, so the processes row is hidden even though the details are
    // open.
    EXPECT_FALSE(card->processesTitle()->isVisible());
    EXPECT_FALSE(card->processesValue()->isVisible());

    // No workload left: the card goes, and a later one starts closed.
    screen->setSnapshot(snapshot({.generatedAt = now}));
    // An empty match list destroys the card.
    EXPECT_EQ(screen->workloadCard(), nullptr);
    EXPECT_EQ(screen->findChild<WorkloadSignatureCard*>(), nullptr);
    screen->setSnapshot(
        snapshot({.matches = {match({.state = WorkloadActivityState::candidate, .name = "Build"})},
                  .generatedAt = now}));
    ASSERT_NE(screen->workloadCard(), nullptr);
    // A card created after the old one went starts collapsed, as the open state is not carried
    // over.
    EXPECT_FALSE(screen->workloadCard()->details()->isExpanded());
    EXPECT_EQ(text(screen->workloadCard()->statusLineLabel()->text()),
              "Currently observed, but not confirmed yet.");
}

TEST(OverviewScreen, TechnicalDetailsFollowTheModelBothWays) {
    const auto model = idleModel();
    // Set before binding, so the screen must read the model's current value when bound.
    model->setShowsAdvancedDetails(true);
    const auto screen = shownScreen(test::nominalOverviewSnapshot(end));
    screen->bindShowsAdvanced(*model);
    // Bound to a model that already shows them.
    EXPECT_TRUE(screen->showsAdvanced());
    EXPECT_TRUE(screen->technicalDetails()->isVisible());
    // The fifth value in the technical details, as formatted from the nominal fixture.
    EXPECT_EQ(text(screen->technicalDetails()->valueAt(4)->text()), "1,000,001");

    QSignalSpy modelChanges(model.get(), &DashboardViewModel::showsAdvancedDetailsChanged);
    // Both signals are counted, to tell the model's writes from the screen's own changes.
    QSignalSpy screenChanges(screen.get(), &OverviewScreen::showsAdvancedToggled);
    // The user closes them: the model is written once.
    QTest::mouseClick(screen->technicalDetailsDisclosure()->toggle(), Qt::LeftButton);
    EXPECT_FALSE(screen->showsAdvanced());
    EXPECT_FALSE(model->showsAdvancedDetails());
    // One click writes the model once, with no echo back from the model's change signal.
    EXPECT_EQ(modelChanges.count(), 1);
    EXPECT_EQ(screenChanges.count(), 1);
    EXPECT_FALSE(screen->technicalDetails()->isVisible());

    // The model opens them: the screen follows and writes nothing back.
    model->setShowsAdvancedDetails(true);
    EXPECT_TRUE(screen->showsAdvanced());
    // The model's own change raises modelChanges to 2 only, so the screen wrote nothing back while
    // following.
    EXPECT_EQ(modelChanges.count(), 2);
    EXPECT_EQ(screenChanges.count(), 2);
    // The model repeats its value: nothing moves.
    model->setShowsAdvancedDetails(true);
    // The model signals again for the same value, but the screen, already open, does not toggle
    // again.
    EXPECT_EQ(modelChanges.count(), 3);
    EXPECT_EQ(screenChanges.count(), 2);

    // A new snapshot leaves them as they are.
    screen->setSnapshot(test::criticalOverviewSnapshot(end));
    EXPECT_TRUE(screen->showsAdvanced());
    // The critical fixture's value, so details stay open while their contents update.
    EXPECT_EQ(text(screen->technicalDetails()->valueAt(4)->text()), "48,213");

    // A screen made afresh for the section finds the model's value.
    const auto again = shownScreen(test::nominalOverviewSnapshot(end));
    // A fresh screen bound to the same model picks up its current value without a signal.
    again->bindShowsAdvanced(*model);
    EXPECT_TRUE(again->showsAdvanced());
}

TEST(OverviewScreen, SymbolsTakeThePalettesColoursAgainWhenItChanges) {
    // Kept to restore the application palette once both palettes have been checked.
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(test::lightPalette());
    const auto screen = shownScreen(test::nominalOverviewSnapshot(end));
    // Re-read on each pass: the first impact row's symbol, the workload card's and each metric
    // card's, so the nominal fixture must hold an impact and a workload.
    const auto symbols = [&screen] {
        std::vector<const SymbolLabel*> all{screen->impactRows()[0]->symbol(),
                                            screen->workloadCard()->symbolLabel()};
        for (const MetricCard* card : screen->metricCards()) {
            all.push_back(card->symbol());
        }
        return all;
    };
    // Secondary ink maps to the secondary text colour; any other ink holds a PresentationTint,
    // which is mapped through tintColour.
    const auto expected = [](const SymbolLabel& symbol, const QPalette& palette) {
        return symbol.ink() == SymbolLabel::Ink(TextInk::secondary)
                   ? secondaryTextColour(palette)
                   : tintColour(std::get<PresentationTint>(symbol.ink()), palette);
    };
    for (const QPalette& palette : {test::lightPalette(), test::darkPalette()}) {
        QApplication::setPalette(palette);
        // Lets the palette change reach every widget before colours are read.
        QApplication::processEvents();
        for (const SymbolLabel* symbol : symbols()) {
            EXPECT_EQ(symbol->colour(), expected(*symbol, palette)) << text(symbol->symbol());
            // The drawn pixmap is checked as well as the stored colour, so a symbol not redrawn
            // after the change still fails.
            const QImage drawn = symbol->pixmap().toImage();
            bool inColour = false;
            for (int y = 0; y < drawn.height() && !inColour; ++y) {
                for (int x = 0; x < drawn.width() && !inColour; ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    // A pixel counts only when nearly opaque and exactly the expected RGB, so
                    // antialiased edges do not match by accident.
                    inColour = pixel.alpha() > 200 && pixel.rgb() == expected(*symbol, palette).rgb();
                }
            }
            EXPECT_TRUE(inColour) << text(symbol->symbol());
        }
    }
    // Restores the palette the application had before this test.
    QApplication::setPalette(saved);
}

TEST(OverviewScreen, EveryIdentifierIsPresentAndEveryEnabledControlNamed) {
    const auto screen = shownScreen(test::nominalOverviewSnapshot(end));
    // Advanced details on and the workload details opened, so those sections are visible and their
    // controls checked too.
    screen->setShowsAdvanced(true);
    QTest::mouseClick(screen->workloadCard()->details()->toggle(), Qt::LeftButton);
    std::set<std::string> identifiers;
    for (const QWidget* widget : screen->findChildren<QWidget*>()) {
        if (widget->objectName().startsWith(QLatin1String("overview.")) ||
            widget->objectName().startsWith(QLatin1String("chart."))) {
            identifiers.insert(text(widget->objectName()));
        }
        const bool control =
            widget->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(widget);
        if (control && widget->isEnabled() && widget->isVisible()) {
            const auto* button = qobject_cast<const QAbstractButton*>(widget);
            const auto* label = qobject_cast<const QLabel*>(widget);
            // Named means an accessible name, or a button's or label's own non-empty text.
            const bool named = !widget->accessibleName().isEmpty() || (button && !button->text().isEmpty()) ||
                               (label && !label->text().isEmpty());
            EXPECT_TRUE(named) << widget->metaObject()->className() << " " << text(widget->objectName());
        }
    }
    // Compared as an exact set, so both a missing and an extra identifier fail.
    EXPECT_EQ(identifiers,
              (std::set<std::string>{"overview.thermal-state", "overview.temperature", "overview.cpu",
                                     "overview.memory", "overview.fans", "overview.heating-now",
                                     "chart.temperature", "overview.workload-signature",
                                     "overview.technical-details"}));
    EXPECT_EQ(text(screen->objectName()), "overview.screen");
    EXPECT_EQ(text(OverviewScreen::title()), "Overview");
}

} // namespace
} // namespace orvella::overview_screen_tests
