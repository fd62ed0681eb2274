// The dashboard view offscreen over a real view model and a provider the test answers: the placeholder
// and the content rule, the sidebar both ways, Refresh, each section's screen built anew on entry and
// updated in place, what the cooling and settings screens are handed, the sizes, and a walk over every
// state that finds each identifier and a name on every enabled control.
#include "AppTestSupport.hpp"
#include "DashboardTestSupport.hpp"

#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <AppWidgets/Cooling/CoolingScreen.hpp>
#include <AppWidgets/Dashboard/ConnectionPlaceholder.hpp>
#include <AppWidgets/Dashboard/DashboardSidebar.hpp>
#include <AppWidgets/Dashboard/DashboardView.hpp>
#include <AppWidgets/History/HistoryScreen.hpp>
#include <AppWidgets/History/HistorySharedState.hpp>
#include <AppWidgets/Kit/ConfirmationDialog.hpp>
#include <AppWidgets/Overview/ImpactScreen.hpp>
#include <AppWidgets/Overview/OverviewScreen.hpp>
#include <AppWidgets/Settings/SettingsView.hpp>
#include <QtGui/QAccessible>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>
#include <set>

namespace orvella {
namespace {

using dashboard_testing::FakeDashboardProvider;
using dashboard_testing::ManualSleepClock;
using dashboard_testing::ManualSleeper;

// Fixture that builds one dashboard view model per test, with the test driving both the data
// provider and the poll's clock by hand. Members are destroyed in reverse order, so view_ goes
// before model_, which it holds by reference.
class DashboardViewTest : public ::testing::Test {
protected:
    // clock_ gets its default initializer before this body runs, so the sleeper is built on a
    // ready clock.
    DashboardViewTest() {
        // The model takes ownership of the provider; provider_ keeps a raw pointer so tests can
        // read its recorded fetches and answer them. It stays valid as long as model_ lives.
        auto provider = std::make_unique<FakeDashboardProvider>();
        provider_ = provider.get();
        model_ = std::make_unique<DashboardViewModel>(std::move(provider),
                                                      std::make_unique<ManualSleeper>(clock_));
    }

    // Builds the view only when a test calls this, so that showing it starts the model's polling.
    // Default 940 by 620 is the size the layout test returns to. Each shell action only appends
    // its own name to calls_, so tests can check which actions ran and in what order.
    DashboardView& show(int width = 940, int height = 620) {
        view_ = std::make_unique<DashboardView>(
            *model_,
            DashboardServiceValues{.serviceStatus = QStringLiteral("Not enabled"),
                                   .monitoringEnabled = false,
                                   .helperServiceStatus = QStringLiteral("Running"),
                                   .helperServiceEnabled = false,
                                   .helperServiceActionTitle = QStringLiteral("Enable Fan Control")},
            DashboardShellActions{
                .enableMonitoring = [this] { calls_.push_back("enableMonitoring"); },
                .disableMonitoring = [this] { calls_.push_back("disableMonitoring"); },
                .enableFanControlService = [this] { calls_.push_back("enableFanControlService"); },
                .openUserLogFolder = [this] { calls_.push_back("openUserLogFolder"); },
                .openHelperLogFolder = [this] { calls_.push_back("openHelperLogFolder"); },
                .shareDiagnostics = [this] { calls_.push_back("shareDiagnostics"); },
                .showMenuBarItem = [this] { calls_.push_back("showMenuBarItem"); },
                .openLegalDocument = [this](LegalDocument) { calls_.push_back("openLegalDocument"); },
                .openWebsite = [this] { calls_.push_back("openWebsite"); },
            },
            ProductInformation::orvella("1.2", "45"));
        // Resize comes before show, so the first layout pass already runs at the requested size.
        view_->resize(width, height);
        view_->show();
        // Lets the first poll's fetch and the initial layout run before the test inspects
        // anything.
        test::settle();
        return *view_;
    }

    // Answers the pending poll with the snapshot and lets the view catch up.
    void deliver(const DashboardSnapshot& snapshot) {
        // Answers the most recent fetch, so at least one fetch must be pending. After three
        // refreshes, for example, fetches holds four entries and index 3 is the one answered.
        provider_->answerFetch(provider_->fetches.size() - 1, snapshot);
        test::settle();
    }

    // Clicks the row the way a user would rather than setting the section on the model, so the
    // sidebar's own signal path is exercised.
    void choose(DashboardSection section) {
        QTest::mouseClick(view_->sidebar()->row(section), Qt::LeftButton);
        test::settle();
    }

    // Shared with the ManualSleeper, so advancing it here is what lets the poll's wait end.
    std::shared_ptr<ManualSleepClock> clock_ = std::make_shared<ManualSleepClock>();
    FakeDashboardProvider* provider_ = nullptr;
    std::unique_ptr<DashboardViewModel> model_;
    std::unique_ptr<DashboardView> view_;
    // Names of the shell actions in the order they ran, appended by the lambdas in show().
    std::vector<std::string> calls_;
};

// Nothing is delivered in this test, so the model stays connecting and the placeholder stays up.
TEST_F(DashboardViewTest, WhileConnectingThePlaceholderOffersToEnableMonitoring) {
    DashboardView& view = show();
    // Showing the view started the polling, which asks for the whole history first.
    ASSERT_EQ(provider_->fetches.size(), 1u);
    // The first fetch of a poll asks for a history limit of 600.
    EXPECT_EQ(provider_->fetches[0].historyLimit, 600);
    ConnectionPlaceholder* placeholder = view.placeholder();
    ASSERT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->objectName(), "monitoring.placeholder");
    EXPECT_EQ(placeholder->titleLabel()->text(), "Connecting to monitoring\u2026");
    EXPECT_EQ(placeholder->messageLabel()->text(), "The local agent is starting.");
    EXPECT_EQ(placeholder->serviceStatusLabel()->text(), "Not enabled");
    // No section screen exists until a snapshot arrives.
    EXPECT_EQ(view.screen(), nullptr);
    QPushButton* enable = placeholder->enableButton();
    EXPECT_EQ(enable->objectName(), "monitoring.enable");
    EXPECT_TRUE(enable->isEnabled());
    QTest::mouseClick(enable, Qt::LeftButton);
    EXPECT_EQ(calls_, std::vector<std::string>{"enableMonitoring"});

    // A new status reaches the placeholder.
    view.setServiceValues({.serviceStatus = QStringLiteral("Approval required")});
    test::settle();
    // Only serviceStatus was set in the new values, and the label follows it without the view
    // being rebuilt.
    EXPECT_EQ(placeholder->serviceStatusLabel()->text(), "Approval required");
}

// The message mixes markup, curly quotes and a %1 placeholder to show that none of them is
// interpreted or substituted.
TEST_F(DashboardViewTest, AFailureWithoutSnapshotShowsItsMessageVerbatimAndASnapshotWinsAfterwards) {
    DashboardView& view = show();
    const std::string message = "Connection refused <b>\u201Cagent\u201D</b> %1";
    provider_->failFetch(0, message);
    test::settle();
    EXPECT_EQ(view.placeholder()->titleLabel()->text(), "Monitoring is not active");
    // Compares against the exact std::string, so any rich-text rendering or argument substitution
    // would change it.
    EXPECT_EQ(view.placeholder()->messageLabel()->text().toStdString(), message);
    EXPECT_EQ(view.placeholder()->messageLabel()->textFormat(), Qt::PlainText);

    // refresh starts a new fetch, and deliver answers that newest one, not the failed fetch at
    // index 0.
    model_->refresh();
    deliver(test::typicalShellSnapshot());
    ASSERT_NE(view.screen(), nullptr);
    EXPECT_FALSE(view.placeholder()->isVisible());
    // A later failure leaves the last screen with its data.
    QWidget* screen = view.screen();
    model_->refresh();
    provider_->failFetch(provider_->fetches.size() - 1, "gone");
    test::settle();
    // The model itself reports Unavailable; only the view keeps showing the old screen.
    EXPECT_TRUE(std::holds_alternative<DashboardViewModel::State::Unavailable>(model_->state().value));
    EXPECT_EQ(view.screen(), screen);
    EXPECT_FALSE(view.placeholder()->isVisible());
}

// Checks both directions: a click sets the model, and a change on the model checks the row and
// swaps the screen.
TEST_F(DashboardViewTest, TheSidebarListsTheFiveSectionsAndFollowsTheModelBothWays) {
    DashboardView& view = show();
    deliver(test::typicalShellSnapshot());
    std::vector<std::string> rows;
    for (const DashboardSection section : allDashboardSections) {
        QAbstractButton* row = view.sidebar()->row(section);
        rows.push_back(row->objectName().toStdString() + "=" + row->text().toStdString());
    }
    // Row order must match allDashboardSections, and each row has an identifier and a visible
    // title.
    EXPECT_EQ(rows, (std::vector<std::string>{"sidebar.overview=Overview", "sidebar.impact=App Impact",
                                              "sidebar.history=History", "sidebar.cooling=Cooling",
                                              "sidebar.settings=Settings"}));
    // With no selection made yet, the first screen shown is the overview.
    EXPECT_NE(qobject_cast<OverviewScreen*>(view.screen()), nullptr);

    choose(DashboardSection::cooling);
    EXPECT_EQ(model_->selectedSection(), DashboardSection::cooling);
    EXPECT_NE(qobject_cast<CoolingScreen*>(view.screen()), nullptr);

    model_->setSelectedSection(DashboardSection::impact);
    test::settle();
    EXPECT_TRUE(view.sidebar()->row(DashboardSection::impact)->isChecked());
    // Rows are exclusive: checking impact unchecks the previous cooling row.
    EXPECT_FALSE(view.sidebar()->row(DashboardSection::cooling)->isChecked());
    EXPECT_NE(qobject_cast<ImpactScreen*>(view.screen()), nullptr);

    // The arrow keys move through the rows.
    view.sidebar()->setFocus();
    // Down from impact lands on history, the next section in the row order above.
    QTest::keyClick(view.sidebar(), Qt::Key_Down);
    test::settle();
    EXPECT_EQ(model_->selectedSection(), DashboardSection::history);
    EXPECT_NE(qobject_cast<HistoryScreen*>(view.screen()), nullptr);
}

// No fetch is answered in this test, so every refresh adds one while earlier ones are still
// pending.
TEST_F(DashboardViewTest, EachRefreshPressStartsOneMoreRefresh) {
    DashboardView& view = show();
    EXPECT_EQ(view.refreshButton()->objectName(), "toolbar.refresh");
    // The shortcut is Ctrl+R, which the loop below sends to the window.
    EXPECT_EQ(view.refreshAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    // The shortcut fires only when the window is active.
    view.activateWindow();
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(&view, Qt::Key_R, Qt::ControlModifier);
    }
    // The poll's fetch and three more, none waiting for another.
    EXPECT_EQ(provider_->fetches.size(), 4u);
    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(provider_->fetches.size(), 5u);
    // The action is not disabled while fetches are outstanding, which is what allowed the repeated
    // presses.
    EXPECT_TRUE(view.refreshAction()->isEnabled());
}

// Updates in place keep the user's history window; leaving the section and coming back discards
// it.
TEST_F(DashboardViewTest, ANewSnapshotUpdatesTheScreenInPlaceAndReenteringHistoryStartsItsWindowAfresh) {
    DashboardView& view = show();
    deliver(test::typicalShellSnapshot());
    choose(DashboardSection::history);
    auto* history = qobject_cast<HistoryScreen*>(view.screen());
    ASSERT_NE(history, nullptr);
    const HistoryViewport initial = history->state().viewport();
    ASSERT_TRUE(initial.visibleRange().has_value());
    HistoryViewport zoomed = initial;
    // Zooms in by half around the middle, so the viewport surely differs from the initial one.
    zoomed.zoom(0.5, 0.5);
    history->state().setViewport(zoomed);
    // A selected time 10 before the visible upper bound, which lies inside the visible range.
    history->state().setSelectedTime(initial.visibleRange()->upper - 10);

    // The next poll brings a new snapshot: the same screen keeps the user's window.
    clock_->advance(Duration::seconds(5));
    // A revision of 9 marks the snapshot as changed, so the view has something new to apply.
    deliver(test::changed(test::typicalShellSnapshot(), {.revision = 9}));
    EXPECT_EQ(view.screen(), history);
    EXPECT_TRUE(history->state().selectedTime().has_value());

    choose(DashboardSection::overview);
    choose(DashboardSection::history);
    auto* again = qobject_cast<HistoryScreen*>(view.screen());
    ASSERT_NE(again, nullptr);
    // A fresh screen starts from the same initial viewport and has no selection.
    EXPECT_EQ(again->state().viewport(), initial);
    EXPECT_FALSE(again->state().selectedTime().has_value());
}

TEST_F(DashboardViewTest, TheCoolingScreenGetsTheLatestResultsStateAndItsActionsReachTheModel) {
    DashboardView& view = show();
    deliver(test::typicalShellSnapshot());
    choose(DashboardSection::cooling);
    auto* cooling = qobject_cast<CoolingScreen*>(view.screen());
    ASSERT_NE(cooling, nullptr);
    // The screen is handed the control state from the delivered snapshot and the title from the
    // service values given in show().
    EXPECT_EQ(cooling->inputs().controlState, test::typicalShellSnapshot().controlState());
    EXPECT_EQ(cooling->inputs().helperServiceActionTitle, "Enable Fan Control");

    // Selecting a profile goes through the model, which sends one intent to the provider and marks
    // it pending on the screen.
    model_->selectCoolingProfile(CoolingProfile::calm);
    test::settle();
    ASSERT_EQ(provider_->intents.size(), 1u);
    EXPECT_EQ(provider_->intents[0].expectedRevision, 7u);
    EXPECT_TRUE(cooling->inputs().pendingIntent.has_value());
    const CoolingControlState result = cooling_testing::makeState({.requested = CoolingProfile::calm});
    // The answer is a stale-revision rejection that carries a new control state; the screen must
    // take that state, drop the pending mark and show an error.
    provider_->answerIntent(
        0, CoolingIntentResult{provider_->intents[0].intentID,
                               CoolingIntentOutcome::rejected(CoolingIntentRejection::staleRevision), 1,
                               result});
    test::settle();
    // The same cooling screen is updated rather than rebuilt.
    EXPECT_EQ(view.screen(), cooling);
    EXPECT_EQ(cooling->inputs().controlState, result);
    EXPECT_FALSE(cooling->inputs().pendingIntent.has_value());
    ASSERT_TRUE(cooling->inputs().actionError.has_value());

    // Dismissing clears the model's error at once; the screen follows on the next pass.
    QWidget* card = cooling->findChild<QWidget*>(QStringLiteral("cooling.action-error"));
    ASSERT_NE(card, nullptr);
    auto* dismiss = card->findChild<QToolButton*>();
    ASSERT_NE(dismiss, nullptr);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    // Checked before settle: the model clears the error synchronously on the click.
    EXPECT_EQ(model_->coolingActionError(), std::nullopt);
    test::settle();
    EXPECT_FALSE(cooling->inputs().actionError.has_value());
}

// Deletion needs two steps; the first click alone must not reach the provider.
TEST_F(DashboardViewTest, DeleteHistoryFromTheSettingsReachesTheAgentOnce) {
    DashboardView& view = show();
    deliver(test::typicalShellSnapshot());
    choose(DashboardSection::settings);
    auto* settings = qobject_cast<SettingsView*>(view.screen());
    ASSERT_NE(settings, nullptr);
    // This click only opens the confirmation, so no deletion is recorded yet.
    QTest::mouseClick(settings->findChild<QAbstractButton*>("settings.delete-history"), Qt::LeftButton);
    EXPECT_TRUE(provider_->deletions.empty());
    QTest::mouseClick(
        settings->deletionConfirmation()->findChild<QPushButton*>("settings.delete-history.confirm"),
        Qt::LeftButton);
    // Exactly one deletion after confirming.
    EXPECT_EQ(provider_->deletions.size(), 1u);
    // The shell's actions pass through unchanged.
    QTest::mouseClick(settings->findChild<QAbstractButton*>("settings.share-diagnostics"), Qt::LeftButton);
    QTest::mouseClick(settings->findChild<QAbstractButton*>("settings.website"), Qt::LeftButton);
    // calls_ holds only these two, so nothing earlier in the test ran a shell action.
    EXPECT_EQ(calls_, (std::vector<std::string>{"shareDiagnostics", "openWebsite"}));
}

// At 940 wide the detail needs at least 650 and the sidebar stays between 170 and 220, even when
// the window grows to 2000.
TEST_F(DashboardViewTest, TheDetailKeepsItsMinimumAndTheSidebarItsWidths) {
    DashboardView& view = show();
    deliver(test::typicalShellSnapshot());
    EXPECT_GE(view.detail()->width(), 650);
    EXPECT_GE(view.sidebar()->width(), 170);
    EXPECT_LE(view.sidebar()->width(), 220);
    EXPECT_GE(view.screen()->height(), 500);
    view.resize(2000, 900);
    test::settle();
    EXPECT_GE(view.sidebar()->width(), 170);
    EXPECT_LE(view.sidebar()->width(), 220);
    // Too narrow for both: the sidebar folds away rather than squeeze the detail.
    view.resize(760, 560);
    test::settle();
    EXPECT_FALSE(view.sidebar()->isVisible());
    EXPECT_GE(view.detail()->width(), 650);
    // The view must not demand more than 760, or it could not be resized this narrow.
    EXPECT_LE(view.minimumSizeHint().width(), 760);
    view.resize(940, 620);
    test::settle();
    // Returning to the default width brings the sidebar back.
    EXPECT_TRUE(view.sidebar()->isVisible());
}

// Every identifier of the window's own parts, and a name that assistive technology reads on every enabled
// control, in every state the window can be in.
TEST_F(DashboardViewTest, AWalkFindsEveryIdentifierAndANameOnEveryEnabledControl) {
    // Identifiers are collected across all walks into one set, so each expected identifier has to
    // show up in at least one state.
    DashboardView& view = show();
    std::set<std::string> identifiers;
    // Settles first so each walk sees the layout of the state just entered.
    const auto walk = [&] {
        test::settle();
        for (QWidget* widget : test::widgetsOf(&view)) {
            // Hidden widgets are skipped, for example the placeholder once a screen replaces it.
            if (!widget->isVisibleTo(&view)) {
                continue;
            }
            if (!widget->objectName().isEmpty()) {
                identifiers.insert(widget->objectName().toStdString());
            }
            // Only buttons count as controls here; other widget kinds are not checked for a name.
            const bool control = qobject_cast<QAbstractButton*>(widget) != nullptr;
            if (control && widget->isEnabled()) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
                // An ASSERT inside this lambda returns from the lambda only, so later walks still
                // run.
                ASSERT_NE(accessible, nullptr);
                // The failure message names the widget's class, its identifier and the section, or
                // "placeholder" when no screen is shown.
                EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
                    << widget->metaObject()->className() << " " << widget->objectName().toStdString()
                    << " in "
                    << (view.screenSection() ? std::string(rawValue(*view.screenSection())) : "placeholder");
            }
        }
    };
    // Walks the placeholder state before any snapshot arrives, which is the only state where the
    // monitoring identifiers are visible.
    walk();
    deliver(test::typicalShellSnapshot());
    for (const DashboardSection section : allDashboardSections) {
        choose(section);
        walk();
    }
    // The list mixes placeholder, toolbar, sidebar and per-section identifiers, so it passes only
    // if every state above was walked.
    for (const char* identifier :
         {"monitoring.placeholder", "monitoring.enable", "toolbar.refresh", "sidebar.overview",
          "sidebar.impact", "sidebar.history", "sidebar.cooling", "sidebar.settings",
          "overview.technical-details", "settings.screen", "settings.enable-monitoring",
          "settings.enable-fan-control", "settings.show-menu-bar-item", "settings.share-diagnostics",
          "settings.delete-history", "cooling.profile-picker"}) {
        EXPECT_TRUE(identifiers.count(identifier)) << identifier;
    }
}

} // namespace
} // namespace orvella
