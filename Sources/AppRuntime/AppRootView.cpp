// Wiring the window's view to the model, the service controller and the shell.
#include <AppFeatures/Shell/DashboardDetail.hpp>
#include <AppRuntime/AppRootView.hpp>
#include <Platform/ServiceRegistry/ServiceRegistry.hpp>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

// The dashboard view is built in the initializer list, before the body runs. The monitoring
// actions capture the controller by reference, and the fan-control action captures `this`. Both
// rely on the model and the controller outliving the view. The initial service values are read
// once here; the connections below keep them current.
AppRootView::AppRootView(DashboardViewModel& model, AgentServiceController& service,
                         ProductInformation productInformation, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), model_(model), service_(service),
      dashboard_(new DashboardView(model, serviceValues(service),
                                   DashboardShellActions{
                                       .enableMonitoring = [&service] { service.enableMonitoring(); },
                                       .disableMonitoring = [&service] { service.disableMonitoring(); },
                                       .enableFanControlService = [this] { enableFanControlService(); },
                                       .openUserLogFolder = std::move(callbacks.openUserLogFolder),
                                       .openHelperLogFolder = std::move(callbacks.openHelperLogFolder),
                                       .shareDiagnostics = std::move(callbacks.shareDiagnostics),
                                       .showMenuBarItem = std::move(callbacks.showMenuBarItem),
                                       .openLegalDocument = std::move(callbacks.openLegalDocument),
                                       .openWebsite = std::move(callbacks.openWebsite),
                                   },
                                   std::move(productInformation), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dashboard_);
    // A single refresher serves all four status signals. It rebuilds the whole
    // DashboardServiceValues from the controller instead of patching one field, so the view never
    // mixes old and new readings. With `this` as the context object, the connections end when the
    // view is destroyed.
    const auto refreshValues = [this, &service] { dashboard_->setServiceValues(serviceValues(service)); };
    connect(&service, &AgentServiceController::statusDescriptionChanged, this, refreshValues);
    connect(&service, &AgentServiceController::statusChanged, this, refreshValues);
    connect(&service, &AgentServiceController::helperStatusDescriptionChanged, this, refreshValues);
    connect(&service, &AgentServiceController::helperStatusChanged, this, refreshValues);
}

void AppRootView::enableFanControlService() {
    // Read at the press, not when the view was built.
    if (allowsFanControlService(model_.snapshot().get())) {
        // When the snapshot does not allow it, the press does nothing and the helper stays
        // unregistered.
        service_.enableFanControlService();
    }
}

DashboardServiceValues AppRootView::serviceValues(const AgentServiceController& service) {
    // Static, so the constructor can call it while members are still being initialized. Monitoring
    // counts as enabled only when the raw status equals ServiceRegistry::enabledCode; every other
    // status code reads as disabled.
    return DashboardServiceValues{
        .serviceStatus = service.statusDescription(),
        .monitoringEnabled = service.status() == ServiceRegistry::enabledCode,
        .helperServiceStatus = service.helperStatusDescription(),
        .helperServiceEnabled = service.isHelperEnabled(),
        .helperServiceActionTitle = service.helperActionTitle(),
    };
}

} // namespace orvella
