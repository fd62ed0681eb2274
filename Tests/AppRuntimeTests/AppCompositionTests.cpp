// The app as the program composes it, offscreen, with stand-ins for the agent, the service managers, the
// notification service, the tray and the desktop: the tray title and the notifications follow the
// snapshots, the window closes without quitting and comes back with Ctrl+0, activation refreshes the
// services, the shell's actions reach the files and the desktop, and quitting deletes the exported archives
// before "app.will_terminate".
#include "AppTestSupport.hpp"
#include "DashboardTestSupport.hpp"

#include <AppFeatures/Shell/SettingsContent.hpp>
#include <AppFeatures/Shell/Testing/FakeDesktop.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <AppRuntime/AppCompositionRoot.hpp>
#include <AppRuntime/AppRootView.hpp>
#include <AppRuntime/StatusRootView.hpp>
#include <AppWidgets/Dashboard/ConnectionPlaceholder.hpp>
#include <AppWidgets/Dashboard/DashboardSidebar.hpp>
#include <AppWidgets/Dashboard/DashboardView.hpp>
#include <AppWidgets/Popover/StatusPopoverView.hpp>
#include <AppWidgets/Settings/SettingsView.hpp>
#include <AppWidgets/Shell/AboutPanel.hpp>
#include <AppWidgets/Shell/DashboardWindow.hpp>
#include <AppWidgets/Shell/PopoverWindow.hpp>
#include <AppWidgets/Shell/Testing/FakeStatusItem.hpp>
#include <Platform/Defaults/InMemoryUserDefaults.hpp>
#include <Platform/ServiceRegistry/Testing/FakeServiceRegistry.hpp>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using dashboard_testing::FakeDashboardProvider;
using dashboard_testing::ManualSleepClock;
using dashboard_testing::ManualSleeper;

// Every state, config, log and runtime folder is redirected into a temporary folder, and the
// bundle folder points at the build output, where the Legal resources are found.
class ComposedAppTest : public ::testing::Test {
protected:
    ComposedAppTest() {
        environment_.set("ORVELLA_STATE_HOME", (root_.path() / "state").string());
        environment_.set("ORVELLA_CONFIG_HOME", (root_.path() / "config").string());
        environment_.set("ORVELLA_SYSTEM_LOG_DIR", (root_.path() / "system-logs").string());
        environment_.set("ORVELLA_RUNTIME_DIR", (root_.path() / "run").string());
        environment_.set("ORVELLA_BUNDLE_DIR", (fs::path(ORVELLA_BUILD_DIR) / "Orvella").string());
        // The runtime folder is created with mode 0700 ahead of time, and the archive builder
        // below writes its zips into it.
        fs::create_directory(root_.path() / "run");
        ::chmod((root_.path() / "run").c_str(), 0700);
    }

    // The app is destroyed first, before the fakes, folder and environment it was built over.
    ~ComposedAppTest() override { app_.reset(); }

    // Without fake services, the app's own (the service managers, which the tests keep out of reach).
    AppCompositionRoot& compose(bool withTray = true, bool fakeServices = true) {
        auto provider = std::make_unique<FakeDashboardProvider>();
        provider_ = provider.get();
        auto agent = fakeServices ? std::make_unique<FakeServiceRegistry>() : nullptr;
        agent_ = agent.get();
        auto helper = fakeServices ? std::make_unique<FakeServiceRegistry>() : nullptr;
        helper_ = helper.get();
        auto tray = std::make_unique<test::FakeStatusItem>();
        tray->button = withTray;
        tray_ = tray.get();
        // The previous app is torn down before the new one is built. `defaults_` outlives both, so
        // a second compose sees what the first one saved, such as the window frame.
        app_.reset();
        app_ = std::make_unique<AppCompositionRoot>(
            static_cast<QApplication&>(*QCoreApplication::instance()),
            AppCompositionOptions{
                .provider = std::move(provider),
                .sleeper = std::make_unique<ManualSleeper>(clock_),
                .agentService = std::move(agent),
                .helperService = std::move(helper),
                .servicesRunForApp = servicesRunForApp_,
                .notificationCenter = notifications_,
                .defaults = defaults_,
                .logger = logger_,
                .statusItem = std::move(tray),
                .desktop = desktop_,
                .alerts = alerts_,
                .buildArchive =
                    [folder = root_.path() / "run"](const DiagnosticsProductMetadata&) {
                        // A static counter numbers the archives across the whole test program,
                        // giving Orvella-Diagnostics-1.zip, then -2.zip and so on. Each archive
                        // holds two bytes, and its manifest gets three components.
                        static int made = 0;
                        const fs::path archive =
                            folder / ("Orvella-Diagnostics-" + std::to_string(++made) + ".zip");
                        test::writeFile(archive, "PK");
                        DiagnosticsArchiveResult result{archive, {}};
                        result.manifest.components.resize(3);
                        return result;
                    },
            });
        test::settle();
        return *app_;
    }

    // The model's next fetch answered with the snapshot, and the subscriptions run.
    // Each under a revision of its own, so that the model publishes it.
    void deliver(const DashboardSnapshot& snapshot) {
        // `refresh` starts a fetch, and the newest pending fetch, at index `fetches.size() - 1`,
        // is answered. The revision goes up from 100, so the first delivered snapshot carries 101.
        app_->model().refresh();
        provider_->answerFetch(provider_->fetches.size() - 1,
                               test::changed(snapshot, {.revision = ++revision_}));
        test::settle();
    }

    test::TemporaryFolder root_;
    test::ScopedEnvironment environment_;
    std::shared_ptr<ManualSleepClock> clock_ = std::make_shared<ManualSleepClock>();
    std::shared_ptr<test::CapturingLogger> logger_ = std::make_shared<test::CapturingLogger>();
    std::shared_ptr<test::RecordingNotificationCenter> notifications_ =
        std::make_shared<test::RecordingNotificationCenter>();
    std::shared_ptr<InMemoryUserDefaults> defaults_ = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<test::FakeDesktop> desktop_ = std::make_shared<test::FakeDesktop>();
    std::shared_ptr<test::FakeAlerts> alerts_ = std::make_shared<test::FakeAlerts>();
    FakeDashboardProvider* provider_ = nullptr;
    FakeServiceRegistry* agent_ = nullptr;
    FakeServiceRegistry* helper_ = nullptr;
    test::FakeStatusItem* tray_ = nullptr;
    // Read only when `compose` builds the app, so it must be set before that call.
    bool servicesRunForApp_ = false;
    std::unique_ptr<AppCompositionRoot> app_;
    std::uint64_t revision_ = 100;
};

// The first logged event is the process start, carrying the version metadata. The tray starts with
// exactly one title, an empty string.
TEST_F(ComposedAppTest, StartsWithAnEmptyTitleAndFollowsEachSnapshotIntoTheTrayAndTheNotifications) {
    AppCompositionRoot& app = compose();
    EXPECT_EQ(logger_->events().front(), "app.process_start");
    EXPECT_EQ(logger_->entries().front().metadata, AppCompositionRoot::versionMetadata());
    EXPECT_EQ(AppCompositionRoot::versionMetadata().at("version"), ORVELLA_EXPECTED_SHORT_VERSION);
    EXPECT_TRUE(tray_->visible);
    EXPECT_EQ(tray_->titles, std::vector<QString>{QString()});
    EXPECT_EQ(tray_->toolTip, "Open Orvella");
    EXPECT_FALSE(app.window().isVisible());

    const ThermalNotificationEvent warning(
        ThermalNotificationEvent::Fields{.id = "episode-1-warning",
                                         .episodeID = UUID(),
                                         .kind = ThermalNotificationKind::warning,
                                         .reasonCode = "sustained_pressure",
                                         .createdAt = MonotonicInstant{1}});
    const DashboardSnapshot hot =
        test::changed(test::typicalShellSnapshot(), {.notificationEvents = {{warning}}});
    deliver(hot);
    // After the snapshot the tray title reads "73°", while the popover's temperature label reads
    // "72°" for the same snapshot.
    EXPECT_EQ(tray_->currentTitle, QStringLiteral("73\u00B0"));
    ASSERT_EQ(notifications_->posted.size(), 1u);
    EXPECT_EQ(notifications_->posted[0].identifier, "episode-1-warning");
    // The popover shows the same snapshot as the window.
    EXPECT_EQ(app.popoverRootView().popover()->temperatureLabel()->text(), QStringLiteral("72\u00B0"));

    // The same events again are not posted twice.
    deliver(hot);
    // The warning is posted once, judged by its identifier. The tray still records a title on
    // every delivery, so the list holds three entries: the empty one and two for the two
    // deliveries.
    EXPECT_EQ(notifications_->posted.size(), 1u);
    EXPECT_EQ(tray_->titles.size(), 3u);
}

// With no tray button, delivering a snapshot records no title and a click opens no popover.
TEST_F(ComposedAppTest, WithoutATrayThereIsNoTitleAndNoPopover) {
    compose(false);
    deliver(test::typicalShellSnapshot());
    EXPECT_TRUE(tray_->titles.empty());
    tray_->click();
    EXPECT_FALSE(app_->popover().isVisible());
}

// The window starts at its content size. Its minimum width is pinned to exactly 760 by the GE and
// LE pair, and its minimum height is at least 540.
TEST_F(ComposedAppTest, ClosingTheWindowKeepsTheAppAndCtrl0BringsTheSameWindowBack) {
    AppCompositionRoot& app = compose();
    EXPECT_EQ(app.window().size(), DashboardWindow::contentSize);
    EXPECT_GE(app.window().minimumWidth(), 760);
    EXPECT_LE(app.window().minimumWidth(), 760);
    EXPECT_GE(app.window().minimumHeight(), 540);
    EXPECT_EQ(app.window().windowTitle(), "Orvella");
    app.lifecycleDelegate().applicationDidFinishLaunching();
    test::settle();
    DashboardWindow* window = &app.window();
    ASSERT_TRUE(window->isVisible());
    // Closing the window hides it but does not quit, because quitting on the last closed window is
    // off, and the frame is saved under "MainDashboard".
    window->close();
    test::settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    // The frame was kept.
    EXPECT_TRUE(defaults_->data("MainDashboard").has_value());

    // With the window closed the popover is the app's one window; the key works there.
    tray_->click();
    test::settle();
    ASSERT_TRUE(app.popover().isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), &app.popover());
    // Ctrl+0 sent to the popover brings back the very same window object rather than a new one.
    QTest::keyClick(&app.popover(), Qt::Key_0, Qt::ControlModifier);
    test::settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(&app.window(), window);
    EXPECT_EQ(app.openDashboardAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_EQ(app.quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // A second launch reopens it, visible or not.
    window->close();
    // The reopen handler is called as if no window were visible. It must return true, show the
    // window and log the request exactly once.
    EXPECT_TRUE(app.lifecycleDelegate().applicationShouldHandleReopen(false));
    test::settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(logger_->count("app.reopen_requested"), 1u);
}

// The fake item is placed 200 pixels in from the right edge, at the top of the available screen,
// so the popover has room to open below it.
TEST_F(ComposedAppTest, TheTrayTogglesThePopoverWhichOpensTheDashboard) {
    AppCompositionRoot& app = compose();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    tray_->where = QRect(screen.right() - 200, screen.top(), 24, 24);
    tray_->click();
    test::settle();
    ASSERT_TRUE(app.popover().isVisible());
    // Under the item.
    EXPECT_GT(app.popover().y(), tray_->where.bottom());
    // The popover's center must lie within one popover width of the item's center horizontally.
    EXPECT_LE(std::abs(app.popover().geometry().center().x() - tray_->where.center().x()),
              std::max(1, app.popover().width()));
    tray_->click();
    test::settle();
    EXPECT_FALSE(app.popover().isVisible());
    tray_->click();
    test::settle();
    ASSERT_TRUE(app.popover().isVisible());
    // A click on the item while the popover is open closes it as a click outside it first: no reopening.
    app.popover().close();
    tray_->click();
    test::settle();
    EXPECT_FALSE(app.popover().isVisible());

    // Later, a click opens it again.
    app.popover().forgetClosing();
    tray_->click();
    test::settle();
    QTest::mouseClick(app.popoverRootView().popover()->openDashboardButton(), Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(app.popover().isVisible());
    EXPECT_TRUE(app.window().isVisible());
}

// Without a menu bar, the tray item's menu is where the user finds the dashboard and Quit.
TEST_F(ComposedAppTest, TheTrayMenuOpensTheDashboardAndQuits) {
    // The tray menu is the app's own menu, and apart from separators it holds exactly Open
    // Dashboard and Quit Orvella, in that order.
    AppCompositionRoot& app = compose();
    ASSERT_NE(tray_->menu, nullptr);
    EXPECT_EQ(tray_->menu, app.trayMenu());
    std::vector<QString> titles;
    for (const QAction* action : tray_->menu->actions()) {
        if (!action->isSeparator()) {
            titles.push_back(action->text());
        }
    }
    EXPECT_EQ(titles, (std::vector<QString>{"Open Dashboard", "Quit Orvella"}));

    const auto action = [&](const QString& title) {
        for (QAction* candidate : tray_->menu->actions()) {
            if (candidate->text() == title) {
                return candidate;
            }
        }
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_FALSE(app.window().isVisible());
    action("Open Dashboard")->trigger();
    test::settle();
    EXPECT_TRUE(app.window().isVisible());

    // Quit ends the event loop.
    QTimer::singleShot(0, tray_->menu, [&] { action("Quit Orvella")->trigger(); });
    // A 20-second timer quits the loop if the Quit action never does. `guardQuit` staying false
    // proves that Quit itself ended `exec`, and the last logged event must be app.will_terminate.
    bool guardQuit = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardQuit = true;
        QCoreApplication::quit();
    });
    guard.start(20'000);
    QApplication::exec();
    EXPECT_FALSE(guardQuit);
    EXPECT_EQ(logger_->events().back(), "app.will_terminate");
}

// The baseline is taken after compose, since composing may already read the statuses. Each
// inactive-then-active pair counts as one activation and must read each service's status exactly
// once.
TEST_F(ComposedAppTest, EachActivationRefreshesBothServiceStatuses) {
    compose();
    const int agentReads = agent_->statusReads;
    const int helperReads = helper_->statusReads;
    for (int activation = 0; activation < 2; ++activation) {
        // As the platform says when the user comes back from another application.
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        test::settle();
    }
    EXPECT_EQ(agent_->statusReads, agentReads + 2);
    EXPECT_EQ(helper_->statusReads, helperReads + 2);
}

// Registering the helper needs a snapshot whose capability allows control. With no snapshot, or a
// monitoring-only, fanless or degraded capability, nothing is registered, and only the typical
// snapshot leads to exactly one registration.
TEST_F(ComposedAppTest, TheWindowFollowsTheAgentServiceAndGuardsTheFanControlService) {
    AppCompositionRoot& app = compose();
    // No snapshot yet: nothing is registered.
    app.rootView().enableFanControlService();
    EXPECT_EQ(helper_->registerCalls, 0);
    for (const auto& capability :
         {CoolingCapability::monitoringOnly(CoolingCapability::MonitoringOnlyReason::virtualMachine),
          CoolingCapability::fanlessConfirmed("mac14-2.fanless"),
          CoolingCapability::degraded("Fans disagree.")}) {
        deliver(test::changed(test::typicalShellSnapshot(), {.capability = capability}));
        app.rootView().enableFanControlService();
    }
    EXPECT_EQ(helper_->registerCalls, 0);
    deliver(test::typicalShellSnapshot());
    app.rootView().enableFanControlService();
    EXPECT_EQ(helper_->registerCalls, 1);

    // The agent's service became enabled on its own: the window says so without another action.
    app.model().setSelectedSection(DashboardSection::settings);
    app.lifecycleDelegate().applicationDidFinishLaunching();
    // The agent's status changes without any app action, and the settings screen's button must
    // update from that change alone.
    agent_->changeStatusOnItsOwn(ServiceRegistry::enabledCode);
    test::settle();
    EXPECT_TRUE(AppRootView::serviceValues(app.serviceController()).monitoringEnabled);
    auto* settings = qobject_cast<SettingsView*>(app.rootView().dashboard()->screen());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->monitoringButton()->text(), "Disable Monitoring");
}

// As scripts/run starts the app, with no service manager: only where it is told that the agent and the helper
// are run for it (the program's start reads that from its environment) do both read as running, with no
// setup asked for on the Cooling and Settings screens.
TEST_F(ComposedAppTest, ServicesRunForTheAppNeedNoSetup) {
    // Both bus addresses point at a socket path inside the temporary folder that does not exist,
    // so no real service manager can be reached.
    const std::string nowhere = "unix:path=" + (root_.path() / "no-bus").string();
    environment_.set("DBUS_SESSION_BUS_ADDRESS", nowhere);
    environment_.set("DBUS_SYSTEM_BUS_ADDRESS", nowhere);
    // Each pass composes a new app with the app's own service registries. Only
    // `servicesRunForApp_` differs between the passes.
    for (const bool runForApp : {false, true}) {
        SCOPED_TRACE(runForApp ? "run for the app" : "no service manager");
        servicesRunForApp_ = runForApp;
        AppCompositionRoot& app = compose(true, false);
        app.lifecycleDelegate().applicationDidFinishLaunching();
        deliver(test::typicalShellSnapshot());

        app.model().setSelectedSection(DashboardSection::cooling);
        test::settle();
        QWidget* cooling = app.rootView().dashboard()->screen();
        ASSERT_EQ(cooling->objectName(), "cooling.screen");
        const auto* setup = cooling->findChild<QWidget*>(QStringLiteral("cooling.control-blocker"));
        const auto* enableFanControl =
            cooling->findChild<QPushButton*>(QStringLiteral("cooling.enable-fan-control"));
        ASSERT_NE(setup, nullptr);
        ASSERT_NE(enableFanControl, nullptr);
        // `isVisibleTo` checks visibility relative to the screen widget, so the result does not
        // depend on whether the window itself is shown.
        EXPECT_EQ(setup->isVisibleTo(cooling), !runForApp);
        EXPECT_EQ(enableFanControl->isVisibleTo(cooling), !runForApp);

        app.model().setSelectedSection(DashboardSection::settings);
        test::settle();
        auto* settings = qobject_cast<SettingsView*>(app.rootView().dashboard()->screen());
        ASSERT_NE(settings, nullptr);
        const auto* enableFanControlHere =
            settings->findChild<QPushButton*>(QString::fromLatin1(SettingsIdentifier::enableFanControl));
        ASSERT_NE(enableFanControlHere, nullptr);
        EXPECT_EQ(enableFanControlHere->isVisibleTo(settings), !runForApp);
        EXPECT_EQ(settings->monitoringButton()->text(),
                  runForApp ? "Disable Monitoring" : "Enable Monitoring");
        const DashboardServiceValues values = AppRootView::serviceValues(app.serviceController());
        EXPECT_EQ(values.serviceStatus == "Running", runForApp) << values.serviceStatus.toStdString();
        EXPECT_EQ(values.helperServiceStatus == "Running", runForApp)
            << values.helperServiceStatus.toStdString();
    }
}

// Opening the helper's log folder creates no system-logs folder and shows exactly one alert
// instead. The app's own folder is deleted first, then made again with mode 0700 and opened.
TEST_F(ComposedAppTest, LogFoldersAreOpenedOrMadeAsTheirOwnersAllow) {
    AppCompositionRoot& app = compose();
    app.openLogFolder(ThermalLogComponent::helper);
    EXPECT_FALSE(fs::exists(root_.path() / "system-logs"));
    ASSERT_EQ(alerts_->alerts.size(), 1u);
    EXPECT_EQ(alerts_->alerts[0].title, "Could not open the log folder");

    const fs::path userLogs = root_.path() / "state" / "Orvella" / "Logs";
    fs::remove_all(userLogs);
    app.openLogFolder(ThermalLogComponent::app);
    EXPECT_EQ(test::permissionsOf(userLogs), 0700u);
    EXPECT_EQ(desktop_->requests, (std::vector<test::FakeDesktop::Request>{{"openFolder", userLogs}}));
    EXPECT_EQ(logger_->count("app.log_folder_opened"), 1u);

    // Legal documents open from the bundle folder set in the environment, not from the working
    // directory.
    app.openLegalDocument(LegalDocument::privacy);
    EXPECT_EQ(desktop_->requests.back(),
              (test::FakeDesktop::Request{"openFile", fs::path(ORVELLA_BUILD_DIR) / "Orvella" / "Resources" /
                                                          "Legal" / "PRIVACY.md"}));
}

// A second share request while the first export is running produces no second archive and no
// second log event. The one archive is revealed once.
TEST_F(ComposedAppTest, TwoShareRequestsMakeOneArchiveAndQuittingDeletesItBeforeWillTerminate) {
    AppCompositionRoot& app = compose();
    app.shareDiagnostics();
    app.shareDiagnostics();
    ASSERT_TRUE(test::processEventsUntil([&] { return !app.actions().diagnosticsExportRunning(); }));
    ASSERT_EQ(app.actions().temporaryDiagnosticArchives().size(), 1u);
    const fs::path archive = app.actions().temporaryDiagnosticArchives()[0];
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_EQ(logger_->count("app.diagnostics_export_requested"), 1u);
    EXPECT_EQ(desktop_->requests, (std::vector<test::FakeDesktop::Request>{{"revealFile", archive}}));

    bool archiveGoneFirst = false;
    // The observer runs as each event is logged, so it captures whether the archive was already
    // gone at the moment app.will_terminate is logged.
    logger_->observer = [&](const std::string& event) {
        if (event == "app.will_terminate") {
            archiveGoneFirst = !fs::exists(archive);
        }
    };
    // Quit Orvella, as Ctrl+Q in the window does, ends the event loop; the delegate then cleans up.
    app.lifecycleDelegate().applicationDidFinishLaunching();
    // The window must be active so that the Ctrl+Q key click reaches it once the loop is running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window()));
    QTimer::singleShot(0, &app.window(),
                       [&] { QTest::keyClick(&app.window(), Qt::Key_Q, Qt::ControlModifier); });
    // Only against a hang: the key ends the loop at once.
    bool guardQuit = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardQuit = true;
        QCoreApplication::quit();
    });
    guard.start(20'000);
    QApplication::exec();
    logger_->observer = nullptr;
    EXPECT_FALSE(guardQuit);
    EXPECT_TRUE(archiveGoneFirst);
    EXPECT_EQ(logger_->events().back(), "app.will_terminate");
    EXPECT_TRUE(app.actions().temporaryDiagnosticArchives().empty());
}

// The tray item is hidden first. The settings button shows it again with the current title, "73°",
// and logs the request once.
TEST_F(ComposedAppTest, ShowMenuBarItemAndTheAboutPanel) {
    AppCompositionRoot& app = compose();
    tray_->visible = false;
    deliver(test::typicalShellSnapshot());
    app.model().setSelectedSection(DashboardSection::settings);
    app.lifecycleDelegate().applicationDidFinishLaunching();
    test::settle();
    auto* settings = qobject_cast<SettingsView*>(app.rootView().dashboard()->screen());
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings->findChild<QPushButton*>("settings.show-menu-bar-item"), Qt::LeftButton);
    EXPECT_TRUE(tray_->visible);
    EXPECT_EQ(tray_->currentTitle, QStringLiteral("73\u00B0"));
    EXPECT_EQ(logger_->count("app.status_item_show_requested"), 1u);

    app.aboutAction()->trigger();
    AboutPanel* panel = app.aboutPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->nameLabel()->text(), "Orvella");
    EXPECT_EQ(panel->versionLabel()->text().toStdString(),
              "Version " + AppCompositionRoot::versionMetadata().at("version") + " (Build " +
                  AppCompositionRoot::versionMetadata().at("build") + ")");
    // Three line breaks mean the credits span four lines. A second trigger reuses the existing
    // panel rather than making another.
    EXPECT_EQ(panel->creditsLabel()->text().count(QLatin1Char('\n')), 3);
    app.aboutAction()->trigger();
    EXPECT_EQ(app.aboutPanel(), panel);
}

// The alert on show, if any.
QMessageBox* openAlert() {
    // Returns the first visible QMessageBox among the top-level widgets, or null when none is
    // shown.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Clearing `alerts_` before compose makes the app use its real alerts. With no window shown, an
// alert is application-modal and has no parent. Its text is plain, so "<b>" is shown literally.
TEST_F(ComposedAppTest, ErrorAlertsAreSheetsOnAVisibleWindowAndModalOtherwise) {
    // The real alerts, on the window.
    alerts_ = nullptr;
    AppCompositionRoot& app = compose();
    app.presentError(QStringLiteral("Title <b>"), QStringLiteral("Message"));
    QMessageBox* modal = openAlert();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(modal->parentWidget(), nullptr);
    EXPECT_EQ(modal->text(), "Title <b>");
    EXPECT_EQ(modal->textFormat(), Qt::PlainText);
    EXPECT_EQ(modal->informativeText(), "Message");
    EXPECT_EQ(modal->icon(), QMessageBox::Warning);
    ASSERT_EQ(modal->buttons().size(), 1);
    EXPECT_EQ(modal->buttons()[0]->text(), "OK");
    QTest::mouseClick(modal->buttons()[0], Qt::LeftButton);
    test::settle();
    EXPECT_EQ(openAlert(), nullptr);

    app.openDashboardFromMenu();
    test::settle();
    app.presentError(QStringLiteral("On the window"), QStringLiteral("Message"));
    QMessageBox* sheet = openAlert();
    ASSERT_NE(sheet, nullptr);
    // Once the dashboard window is open, the alert becomes window-modal and is parented to that
    // window.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &app.window());
    sheet->close();
}

TEST_F(ComposedAppTest, TheWebsiteLinkThatNoBrowserOpensShowsTheAddressInAnAlert) {
    alerts_ = nullptr;
    // The fake desktop is set to fail every open, so clicking the website link must fall back to
    // an alert showing the address. The alert is waited for while pumping events rather than
    // looked for at once.
    desktop_->opens = false;
    AppCompositionRoot& app = compose();
    deliver(test::typicalShellSnapshot());
    app.model().setSelectedSection(DashboardSection::settings);
    app.openDashboardFromMenu();
    test::settle();
    auto* settings = qobject_cast<SettingsView*>(app.rootView().dashboard()->screen());
    ASSERT_NE(settings, nullptr);
    auto* link = settings->findChild<QPushButton*>(QStringLiteral("settings.website"));
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton);
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] { return (alert = openAlert()) != nullptr; }));
    const QUrl address = app.actions().productInformation().websiteURL();
    EXPECT_EQ(desktop_->requests, (std::vector<test::FakeDesktop::Request>{{"openAddress", {}, address}}));
    EXPECT_EQ(alert->text(), "Could not open the website");
    EXPECT_EQ(alert->informativeText(),
              "No web browser could open the website. Its address is:\n" + address.toString());
    alert->close();
}

// No provider is given, so the app builds a real client to an agent service that nobody serves.
// The model must reach Unavailable, log exactly one failure classed as AgentXPCError, and show the
// inactive placeholder.
TEST_F(ComposedAppTest, TheRealClientToAnAgentThatIsNotThereReportsTheFailureByItsClass) {
    auto agent = std::make_unique<FakeServiceRegistry>();
    auto helper = std::make_unique<FakeServiceRegistry>();
    AppCompositionRoot app(
        static_cast<QApplication&>(*QCoreApplication::instance()),
        AppCompositionOptions{
            .agent = AgentXPCClientSettings{.service = *IpcServiceName::make("test.absent-agent",
                                                                             IpcServiceScope::user)},
            .sleeper = std::make_unique<ManualSleeper>(clock_),
            .agentService = std::move(agent),
            .helperService = std::move(helper),
            .notificationCenter = notifications_,
            .defaults = defaults_,
            .logger = logger_,
            .statusItem = std::make_unique<test::FakeStatusItem>(),
            .desktop = desktop_,
            .alerts = alerts_,
        });
    app.model().start();
    ASSERT_TRUE(test::processEventsUntil([&] {
        return std::holds_alternative<DashboardViewModel::State::Unavailable>(app.model().state().value);
    }));
    ASSERT_EQ(logger_->count("app.xpc_dashboard_failed"), 1u);
    for (const auto& entry : logger_->entries()) {
        if (entry.event == "app.xpc_dashboard_failed") {
            EXPECT_EQ(entry.metadata, (EventMetadata{{"error_type", "AppAgentIPC.AgentXPCError"}}));
        }
    }
    app.lifecycleDelegate().applicationDidFinishLaunching();
    test::settle();
    EXPECT_EQ(app.rootView().dashboard()->placeholder()->titleLabel()->text(), "Monitoring is not active");
}

TEST_F(ComposedAppTest, AFrameTheUserLeftIsWhereTheNextWindowOpens) {
    AppCompositionRoot& app = compose();
    app.openDashboardFromMenu();
    test::settle();
    app.window().setGeometry(QRect(QPoint(120, 80), QSize(1000, 700)));
    app.window().close();
    // The geometry is read after the close. The recomposed app shares `defaults_`, so it reopens
    // with exactly this frame.
    const QRect left = app.window().geometry();
    AppCompositionRoot& again = compose();
    EXPECT_EQ(again.window().geometry(), left);
}

} // namespace
} // namespace orvella
