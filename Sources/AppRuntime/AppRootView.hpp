// The dashboard window's root: the dashboard view, fed with the service controller's statuses as they
// change, and the shell's callbacks. The fan-control button registers the helper only when the snapshot
// at hand, read at the press, says the Mac's fans can be controlled.
#pragma once

#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <AppFeatures/Services/AgentServiceController.hpp>
#include <AppWidgets/Dashboard/DashboardView.hpp>
#include <QtWidgets/QWidget>

namespace orvella {

class AppRootView : public QWidget {
    Q_OBJECT

public:
    // The callbacks of the shell that the window reaches.
    struct Callbacks {
        std::function<void()> openUserLogFolder;
        std::function<void()> openHelperLogFolder;
        std::function<void()> shareDiagnostics;
        std::function<void()> showMenuBarItem;
        std::function<void(LegalDocument)> openLegalDocument;
        std::function<void()> openWebsite;
    };

    // The model and the controller must outlive the view.
    AppRootView(DashboardViewModel& model, AgentServiceController& service,
                ProductInformation productInformation, Callbacks callbacks, QWidget* parent = nullptr);

    DashboardView* dashboard() const { return dashboard_; }
    // The window's fan-control action: registers the helper only when the snapshot at hand says the Mac's
    // fans can be controlled.
    void enableFanControlService();

    static DashboardServiceValues serviceValues(const AgentServiceController& service);

private:
    DashboardViewModel& model_;
    AgentServiceController& service_;
    DashboardView* dashboard_;
};

} // namespace orvella
