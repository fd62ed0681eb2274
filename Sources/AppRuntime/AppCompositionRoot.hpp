// The app's composition: every long-lived object built once, in order, and wired together: the logger,
// the agent's client and the dashboard provider, the view model, the service controller, the lifecycle
// delegate, the notifications, the product record, the dashboard window with its menus, the tray item
// with its menu and its popover, and the two subscriptions (each new snapshot reaches the tray title and the
// notifications; each activation of the app refreshes both services' statuses). It also carries out the
// shell's actions that these reach. Lives on the GUI thread for the life of the app.
#pragma once

#include <AppAgentIPC/AgentXPCClient.hpp>
#include <AppFeatures/Dashboard/ContinuousSleeping.hpp>
#include <AppFeatures/Dashboard/DashboardProviding.hpp>
#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <AppFeatures/Notifications/NotificationCenter.hpp>
#include <AppFeatures/Notifications/NotificationController.hpp>
#include <AppFeatures/Services/AgentServiceController.hpp>
#include <AppFeatures/Shell/AlertPresenting.hpp>
#include <AppFeatures/Shell/AppLifecycleDelegate.hpp>
#include <AppFeatures/Shell/AppShellActions.hpp>
#include <AppFeatures/Shell/DesktopOpening.hpp>
#include <AppWidgets/Shell/AboutPanel.hpp>
#include <AppWidgets/Shell/StatusItem.hpp>
#include <Platform/Defaults/UserDefaults.hpp>
#include <Platform/ServiceRegistry/ServiceRegistry.hpp>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <ThermalLogging/API/EventLogging.hpp>
#include <memory>
#include <optional>

class QAction;
class QApplication;
class QMenu;

namespace orvella {

class AgentConnection;
class AppRootView;
class DashboardWindow;
class PopoverWindow;
class StatusRootView;

// What the composition builds; the installed app leaves every one at its default. A test sets the stand-ins
// it needs, or points the real client at an agent of its own.
struct AppCompositionOptions {
    // The agent's service and what its process must meet: the installed agent's when absent.
    std::optional<AgentXPCClientSettings> agent = std::nullopt;
    // In place of the client and its provider.
    std::unique_ptr<DashboardProviding> provider = nullptr;
    // Measures the polling interval: the continuous clock when null.
    std::unique_ptr<ContinuousSleeping> sleeper = nullptr;
    // The agent's and the helper's registrations (both or neither): the systemd units when null, or the
    // services run for the app where the program that started it runs them.
    std::unique_ptr<ServiceRegistry> agentService = nullptr;
    std::unique_ptr<ServiceRegistry> helperService = nullptr;
    bool servicesRunForApp = false;
    // The desktop's notification service when null.
    std::shared_ptr<NotificationCenter> notificationCenter = nullptr;
    // The app's own defaults suite when null.
    std::shared_ptr<UserDefaults> defaults = nullptr;
    // The app's rotating log when null.
    std::shared_ptr<EventLogging> logger = nullptr;
    // The desktop's tray when null.
    std::unique_ptr<StatusItem> statusItem = nullptr;
    // The desktop's file manager and applications when null.
    std::shared_ptr<DesktopOpening> desktop = nullptr;
    // Message boxes on the dashboard window when null.
    std::shared_ptr<AlertPresenting> alerts = nullptr;
    // A builder over the three programs' logs when empty.
    AppShellActions::ArchiveBuilding buildArchive = nullptr;
};

class AppCompositionRoot final : public QObject {
    Q_OBJECT

public:
    // Builds and wires everything; shows nothing. Runs on the GUI thread before its event loop starts.
    explicit AppCompositionRoot(QApplication& application, AppCompositionOptions options = {});
    ~AppCompositionRoot() override;

    // "version" and "build" of the running app, "unknown" for either that the build does not set.
    static EventMetadata versionMetadata();

    EventLogging& logger() const { return *logger_; }
    DashboardViewModel& model() const { return *model_; }
    AgentServiceController& serviceController() const { return *serviceController_; }
    AppLifecycleDelegate& lifecycleDelegate() const { return *lifecycleDelegate_; }
    const ProductInformation& productInformation() const { return actions_->productInformation(); }
    AppShellActions& actions() const { return *actions_; }
    DashboardWindow& window() const { return *window_; }
    AppRootView& rootView() const { return *rootView_; }
    StatusItem& statusItem() const { return *statusItem_; }
    PopoverWindow& popover() const { return *popover_; }
    StatusRootView& popoverRootView() const { return *popoverRootView_; }
    // The open About panel, if any.
    AboutPanel* aboutPanel() const { return aboutPanel_; }
    QAction* aboutAction() const { return about_; }
    QAction* quitAction() const { return quit_; }
    QAction* openDashboardAction() const { return openDashboard_; }
    // The tray item's menu: Open Dashboard and Quit Orvella.
    QMenu* trayMenu() const { return trayMenu_.get(); }

    void openLogFolder(ThermalLogComponent component);
    void shareDiagnostics();
    void openLegalDocument(LegalDocument document);
    void openWebsite();
    // The tray's title from the snapshot and its tool tip; nothing without a tray.
    void updateStatusItem(const DashboardSnapshot* snapshot);
    // Closes the popover when it is open, else opens it at the tray item; nothing without a tray.
    void togglePopover();
    // Activates the app and brings the dashboard window to the front.
    void openDashboardFromMenu();
    void showAboutPanel();
    void presentError(const QString& title, const QString& message);
    void removeTemporaryDiagnosticArchives();

private:
    void installMenu();
    void showMenuBarItem();
    void openDashboardFromPopover();
    void snapshotPublished(const std::shared_ptr<const DashboardSnapshot>& snapshot);

    std::shared_ptr<EventLogging> logger_;
    std::unique_ptr<AgentConnection> connection_;
    std::unique_ptr<DashboardViewModel> model_;
    std::unique_ptr<AgentServiceController> serviceController_;
    std::unique_ptr<AppLifecycleDelegate> lifecycleDelegate_;
    std::unique_ptr<NotificationController> notificationController_;
    std::unique_ptr<DashboardWindow> window_;
    AppRootView* rootView_ = nullptr;
    // Outlives the item that shows it.
    std::unique_ptr<QMenu> trayMenu_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<PopoverWindow> popover_;
    StatusRootView* popoverRootView_ = nullptr;
    std::shared_ptr<AlertPresenting> alerts_;
    std::unique_ptr<AppShellActions> actions_;
    QPointer<AboutPanel> aboutPanel_;
    QAction* about_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* openDashboard_ = nullptr;
};

} // namespace orvella
