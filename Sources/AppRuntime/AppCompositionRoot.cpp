// Building and wiring the app, and the shell's actions on the window, the tray and the popover.
#include <AppAgentIPC/AppAgentServiceConfiguration.hpp>
#include <AppFeatures/Dashboard/BootTimeSleeper.hpp>
#include <AppFeatures/Notifications/FreedesktopNotificationCenter.hpp>
#include <AppFeatures/Services/BoottimeTimer.hpp>
#include <AppFeatures/Shell/AboutPanelContent.hpp>
#include <AppFeatures/Shell/StatusItemTitle.hpp>
#include <AppRuntime/AgentConnection.hpp>
#include <AppRuntime/AppCompositionRoot.hpp>
#include <AppRuntime/AppRootView.hpp>
#include <AppRuntime/StatusRootView.hpp>
#include <AppWidgets/Shell/AboutPanel.hpp>
#include <AppWidgets/Shell/DashboardWindow.hpp>
#include <AppWidgets/Shell/DesktopServicesOpener.hpp>
#include <AppWidgets/Shell/PopoverWindow.hpp>
#include <AppWidgets/Shell/SystemTrayStatusItem.hpp>
#include <AppWidgets/Shell/WidgetAlertPresenter.hpp>
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <ThermalLogging/Support/ThermalLogBootstrap.hpp>

namespace orvella {

namespace {

// Returns the value under `key` as a QString, or "unknown" when the map has no such key.
QString fromMetadata(const EventMetadata& metadata, const char* key) {
    const auto found = metadata.find(key);
    return QString::fromStdString(found != metadata.end() ? found->second : std::string{"unknown"});
}

} // namespace

// An empty `ORVELLA_SHORT_VERSION`, or a bundle version the build does not set, becomes "unknown",
// so both keys are always present.
EventMetadata AppCompositionRoot::versionMetadata() {
    const std::string version{ORVELLA_SHORT_VERSION};
    return EventMetadata{
        {"version", version.empty() ? std::string{"unknown"} : version},
        {"build", AgentServiceController::compiledBundleVersion().value_or("unknown")},
    };
}

// Construction order carries dependencies. The logger comes first because most parts take it. The
// provider is made before the model that owns it. One defaults object serves the service
// controller, the notifications and the window. The window must exist before the alerts that show
// on it.
AppCompositionRoot::AppCompositionRoot(QApplication& application, AppCompositionOptions options) {
    logger_ =
        options.logger ? std::move(options.logger) : ThermalLogBootstrap::make(ThermalLogComponent::app);
    const EventMetadata version = versionMetadata();
    // The start is logged with the version before anything else is built.
    logger_->record(ThermalLogLevel::notice, "app.process_start", version);

    // An injected provider stands in for the agent, and then no connection or Asio thread is made.
    // Because `connection_` is declared before `model_`, the model and its provider are destroyed
    // before the connection they use.
    std::unique_ptr<DashboardProviding> provider = std::move(options.provider);
    if (!provider) {
        connection_ = std::make_unique<AgentConnection>(options.agent.value_or(AgentXPCClientSettings{}));
        provider = connection_->makeProvider(logger_);
    }
    model_ = std::make_unique<DashboardViewModel>(std::move(provider),
                                                  options.sleeper ? std::move(options.sleeper)
                                                                  : std::make_unique<BootTimeSleeper>());

    std::shared_ptr<UserDefaults> defaults = std::move(options.defaults);
    if (!defaults) {
        defaults = std::make_shared<FileUserDefaults>(AppAgentServiceConfiguration::appBundleIdentifier());
    }
    // The injected registrations are used only as a pair. With just one of them set, this branch
    // is skipped and `makeForThisApp` builds the controller.
    if (options.agentService && options.helperService) {
        serviceController_ = std::make_unique<AgentServiceController>(AgentServiceController::Dependencies{
            .service = std::move(options.agentService),
            .helperService = std::move(options.helperService),
            .defaults = defaults,
            .logger = logger_,
            .timer = std::make_unique<BoottimeTimer>(),
            .currentBundleVersion = AgentServiceController::compiledBundleVersion(),
        });
    } else {
        serviceController_ =
            AgentServiceController::makeForThisApp(defaults, logger_, options.servicesRunForApp);
    }
    lifecycleDelegate_ = std::make_unique<AppLifecycleDelegate>(logger_);
    notificationController_ = std::make_unique<NotificationController>(
        options.notificationCenter ? std::move(options.notificationCenter)
                                   : std::make_shared<FreedesktopNotificationCenter>(),
        defaults);
    // The strings come from `version`, so each is either the real value or "unknown".
    ProductInformation productInformation =
        ProductInformation::orvella(fromMetadata(version, "version"), fromMetadata(version, "build"));

    window_ = std::make_unique<DashboardWindow>(defaults);
    statusItem_ =
        options.statusItem ? std::move(options.statusItem) : std::make_unique<SystemTrayStatusItem>();
    statusItem_->setVisible(true);

    // The callbacks reach this object through a guard: they do nothing once it is gone.
    const QPointer<AppCompositionRoot> self(this);
    // Turns a no-argument member function into a callback that checks the guard first. Actions
    // that take an argument, such as the log folders and legal documents, need their own lambdas.
    const auto weakly = [self](void (AppCompositionRoot::*action)()) {
        return [self, action] {
            if (self) {
                (self->*action)();
            }
        };
    };
    // The default presenter is built on the window, which is why this follows `window_`.
    alerts_ =
        options.alerts ? std::move(options.alerts) : std::make_shared<WidgetAlertPresenter>(window_.get());
    actions_ = std::make_unique<AppShellActions>(AppShellActions::Dependencies{
        .logger = logger_,
        .desktop = options.desktop ? std::move(options.desktop) : std::make_shared<DesktopServicesOpener>(),
        .alerts = alerts_,
        .productInformation = productInformation,
        .buildArchive = std::move(options.buildArchive),
    });
    // Kept as a raw pointer: the window holds it as its central widget at the next step.
    rootView_ = new AppRootView(*model_, *serviceController_, productInformation,
                                AppRootView::Callbacks{
                                    .openUserLogFolder =
                                        [self] {
                                            if (self) {
                                                self->openLogFolder(ThermalLogComponent::app);
                                            }
                                        },
                                    .openHelperLogFolder =
                                        [self] {
                                            if (self) {
                                                self->openLogFolder(ThermalLogComponent::helper);
                                            }
                                        },
                                    .shareDiagnostics = weakly(&AppCompositionRoot::shareDiagnostics),
                                    .showMenuBarItem = weakly(&AppCompositionRoot::showMenuBarItem),
                                    .openLegalDocument =
                                        [self](LegalDocument document) {
                                            if (self) {
                                                self->openLegalDocument(document);
                                            }
                                        },
                                    .openWebsite = weakly(&AppCompositionRoot::openWebsite),
                                });
    window_->setCentralWidget(rootView_);

    lifecycleDelegate_->openDashboard = weakly(&AppCompositionRoot::openDashboardFromMenu);
    lifecycleDelegate_->prepareForTermination =
        weakly(&AppCompositionRoot::removeTemporaryDiagnosticArchives);
    // Whether closing the dashboard quits the app is left to the lifecycle delegate.
    application.setQuitOnLastWindowClosed(
        AppLifecycleDelegate::applicationShouldTerminateAfterLastWindowClosed());
    // The connection's context object is `this`, so the slot is dropped once this object is gone,
    // even though the lambda captures `this` unguarded.
    connect(&application, &QCoreApplication::aboutToQuit, this,
            [this] { lifecycleDelegate_->applicationWillTerminate(); });

    statusItem_->setActivationHandler(weakly(&AppCompositionRoot::togglePopover));
    // Opening the dashboard from the popover also closes the popover (see
    // `openDashboardFromPopover`).
    popoverRootView_ = new StatusRootView(*model_, weakly(&AppCompositionRoot::openDashboardFromPopover));
    popover_ = std::make_unique<PopoverWindow>(popoverRootView_);
    popover_->setObjectName(QStringLiteral("popover.window"));

    // Each snapshot, the current one first, on a later pass of the event loop.
    connect(model_.get(), &DashboardViewModel::snapshotChanged, this, &AppCompositionRoot::snapshotPublished,
            Qt::QueuedConnection);
    // The constructor runs before the event loop, so the current snapshot is queued like every
    // later one. The tray and notifications then see it on the loop's first pass, in the same
    // order as later snapshots.
    QMetaObject::invokeMethod(
        this, [this] { snapshotPublished(model_->snapshot()); }, Qt::QueuedConnection);
    // Service statuses are refreshed only on becoming active, not on deactivation or hiding.
    connect(
        &application, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                serviceController_->refresh();
            }
        },
        Qt::QueuedConnection);

    // The popover and the tray item must already exist, because the menu's actions are added to
    // both.
    installMenu();
    // The detail column keeps its minimum under the menu bar and the toolbar.
    window_->setMinimumSize(DashboardWindow::minimumContentSize.expandedTo(window_->minimumSizeHint()));
}

// The explicit resets fix the teardown order, whatever the order in which the members are
// declared. `aboutPanel_` is null when the panel is already closed, since it deletes itself on
// close, and deleting null does nothing.
AppCompositionRoot::~AppCompositionRoot() {
    // The views observe the model and the controller: they go first.
    delete aboutPanel_;
    popover_.reset();
    window_.reset();
}

// A null snapshot still updates the title and hands the notifications an empty list.
void AppCompositionRoot::snapshotPublished(const std::shared_ptr<const DashboardSnapshot>& snapshot) {
    updateStatusItem(snapshot.get());
    notificationController_->consume(snapshot ? snapshot->notificationEvents()
                                              : std::vector<ThermalNotificationEvent>{});
}

// The same `QAction` objects go into the menu bar, the popover and the tray menu, so a shortcut or
// an enabled state is set once for all three.
void AppCompositionRoot::installMenu() {
    QMenuBar* bar = window_->menuBar();
    // The app's own menu, named as the app.
    QMenu* app = bar->addMenu(tr("Orvella"));
    app->setObjectName(QStringLiteral("menu.application"));
    about_ = app->addAction(tr("About Orvella"), this, &AppCompositionRoot::showAboutPanel);
    about_->setObjectName(QStringLiteral("menu.about"));
    app->addSeparator();
    // The action calls `qApp`'s quit, which emits `aboutToQuit` and so reaches the lifecycle
    // delegate connected in the constructor.
    quit_ = app->addAction(tr("Quit Orvella"), qApp, &QCoreApplication::quit);
    quit_->setObjectName(QStringLiteral("menu.quit"));
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* windowMenu = bar->addMenu(tr("Window"));
    windowMenu->setObjectName(QStringLiteral("menu.window"));
    openDashboard_ =
        windowMenu->addAction(tr("Open Dashboard"), this, &AppCompositionRoot::openDashboardFromMenu);
    openDashboard_->setObjectName(QStringLiteral("menu.open-dashboard"));
    openDashboard_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    // The keys work from every window of the app: the popover too, while the dashboard is closed.
    for (QAction* action : {quit_, openDashboard_}) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        popover_->addAction(action);
    }
    // The same two on the tray item: the window's menu bar is gone with the window.
    trayMenu_ = std::make_unique<QMenu>();
    trayMenu_->setObjectName(QStringLiteral("menu.tray"));
    trayMenu_->addAction(openDashboard_);
    trayMenu_->addSeparator();
    trayMenu_->addAction(quit_);
    statusItem_->setMenu(trayMenu_.get());
}

void AppCompositionRoot::openLogFolder(ThermalLogComponent component) {
    actions_->openLogFolder(component);
}

void AppCompositionRoot::shareDiagnostics() {
    actions_->shareDiagnostics();
}

void AppCompositionRoot::openLegalDocument(LegalDocument document) {
    actions_->openLegalDocument(document);
}

void AppCompositionRoot::openWebsite() {
    actions_->openWebsite();
}

// Without a tray button there is nothing to title, and the call returns early.
void AppCompositionRoot::updateStatusItem(const DashboardSnapshot* snapshot) {
    if (!statusItem_->hasButton()) {
        return;
    }
    statusItem_->setTitle(statusItemTitle(snapshot));
    statusItem_->setToolTip(tr("Open Orvella"));
}

void AppCompositionRoot::togglePopover() {
    if (!statusItem_->hasButton()) {
        return;
    }
    if (popover_->isVisible()) {
        popover_->close();
        // The close just made was deliberate, so its mark is cleared; otherwise the next click
        // would be taken as the one that closed it and be ignored.
        popover_->forgetClosing();
        return;
    }
    // A click on the item while the popover is open first closes it as a click outside it: that click
    // must not open it again.
    if (popover_->closedJustNow()) {
        return;
    }
    popover_->showNextTo(statusItem_->geometry());
}

void AppCompositionRoot::openDashboardFromMenu() {
    window_->bringToFront();
}

// The popover closes first, so only the dashboard is left in front.
void AppCompositionRoot::openDashboardFromPopover() {
    popover_->close();
    window_->bringToFront();
}

// The title is set now from the current snapshot instead of waiting for the next one to be
// published.
void AppCompositionRoot::showMenuBarItem() {
    statusItem_->setVisible(true);
    updateStatusItem(model_->snapshot().get());
    logger_->record(ThermalLogLevel::info, "app.status_item_show_requested");
}

// One panel is reused while it is open. It deletes itself on close, the guarded pointer then reads
// null, and the next call builds a fresh panel.
void AppCompositionRoot::showAboutPanel() {
    if (!aboutPanel_) {
        aboutPanel_ = new AboutPanel(AboutPanelContent::of(productInformation()));
        aboutPanel_->setAttribute(Qt::WA_DeleteOnClose);
    }
    aboutPanel_->show();
    aboutPanel_->raise();
}

// The third argument is left empty: the error is shown with nothing beyond its title and message.
void AppCompositionRoot::presentError(const QString& title, const QString& message) {
    alerts_->presentError(title, message, {});
}

// Reached both from this call and through the lifecycle delegate's `prepareForTermination` set in
// the constructor.
void AppCompositionRoot::removeTemporaryDiagnosticArchives() {
    actions_->removeTemporaryDiagnosticArchives();
}

} // namespace orvella
