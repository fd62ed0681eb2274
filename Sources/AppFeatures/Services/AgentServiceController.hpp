// The app's one owner of the registration of its two services: the monitoring agent (a per-user service)
// and the fan-control helper (a system service). It mirrors both statuses and their texts for the
// dashboard, registers the agent at launch unless the user switched monitoring off, carries out the
// user's three requests, and re-registers a service recorded by another build of the app, with bounded
// retries. Every decision comes from EmbeddedServiceRegistrationPolicy. Lives on the GUI thread.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
// moc cannot read the standard library's concepts header; it needs none of these.
#ifndef Q_MOC_RUN
#include <AppFeatures/Services/ContinuousClockTimer.hpp>
#include <Platform/Defaults/UserDefaults.hpp>
#include <Platform/ServiceRegistry/ServiceRegistry.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#endif
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

class AgentServiceController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusDescription READ statusDescription NOTIFY statusDescriptionChanged)
    Q_PROPERTY(qint64 status READ status NOTIFY statusChanged)
    Q_PROPERTY(
        QString helperStatusDescription READ helperStatusDescription NOTIFY helperStatusDescriptionChanged)
    Q_PROPERTY(qint64 helperStatus READ helperStatus NOTIFY helperStatusChanged)
    Q_PROPERTY(QString helperActionTitle READ helperActionTitle NOTIFY helperStatusChanged)
    Q_PROPERTY(bool isHelperEnabled READ isHelperEnabled NOTIFY helperStatusChanged)

public:
    static constexpr std::string_view monitoringDisabledKey = "io.orvella.monitoring-explicitly-disabled";
    static constexpr std::string_view agentRegistrationVersionKey = "io.orvella.agent-registration-version";
    static constexpr std::string_view helperRegistrationVersionKey = "io.orvella.helper-registration-version";
    // Status and error texts are cut to this many user-perceived characters.
    static constexpr std::size_t maximumErrorTextCharacters = 300;

    struct Dependencies {
        std::unique_ptr<ServiceRegistry> service;       // the agent
        std::unique_ptr<ServiceRegistry> helperService; // the helper
        std::shared_ptr<UserDefaults> defaults;         // the app's own suite
        std::shared_ptr<EventLogging> logger;
        std::unique_ptr<ContinuousClockTimer> timer;
        // The running build's version ("CFBundleVersion"); absent or empty: versions are never recorded.
        std::optional<std::string> currentBundleVersion;
    };

    // Reads both statuses, then runs the launch-time check of the agent.
    explicit AgentServiceController(Dependencies dependencies, QObject* parent = nullptr);
    ~AgentServiceController() override;

    // The controller of this installation: the systemd units named after the agent's and the helper's
    // service definitions, a continuous-clock timer and the compiled build version; where both services are
    // run for the app (ServiceRunForApp::takeFromEnvironment() said so), those services and no version.
    static std::unique_ptr<AgentServiceController> makeForThisApp(std::shared_ptr<UserDefaults> defaults,
                                                                  std::shared_ptr<EventLogging> logger,
                                                                  bool servicesRunForApp,
                                                                  QObject* parent = nullptr);
    // The compiled build version; absent when the build set none.
    static std::optional<std::string> compiledBundleVersion();

    const QString& statusDescription() const { return statusDescription_; }
    std::int64_t status() const { return status_; }
    const QString& helperStatusDescription() const { return helperStatusDescription_; }
    std::int64_t helperStatus() const { return helperStatus_; }
    // The fan-control button's title.
    QString helperActionTitle() const;
    // The helper is enabled and was registered by this build.
    bool isHelperEnabled() const;

    // The text of a status code, the same for both services.
    static QString description(std::int64_t code);
    // The log form of a status code: "not_registered", "enabled", "requires_approval", "not_found",
    // "unknown".
    static std::string_view logName(std::int64_t code);

public slots:
    // Re-reads both statuses and resets both texts (an error text shown before gives way).
    void refresh();
    void enableMonitoring();
    void disableMonitoring();
    void enableFanControlService();

signals:
    // Emitted on every assignment, equal values included.
    void statusDescriptionChanged();
    void statusChanged();
    void helperStatusDescriptionChanged();
    void helperStatusChanged();

private:
    enum class Which { agent, helper };
    // A running re-registration: the failed registration attempts so far.
    struct ReregistrationTask {
        int failedAttempts = 0;
    };
    enum class Ending { registered, abandoned, failed };

    ServiceRegistry& registry(Which which) const {
        return which == Which::agent ? *service_ : *helperService_;
    }
    std::optional<ReregistrationTask>& task(Which which) {
        return which == Which::agent ? monitoringMaintenanceTask_ : helperMaintenanceTask_;
    }

    void maintainMonitoringRegistrationOnLaunch();
    void scheduleMonitoringReregistration();
    void scheduleHelperReregistration();
    void startReregistration(Which which, const QString& updatingText);
    void reregister(Which which);
    void attemptRegistration(Which which);
    void finishReregistration(Which which, Ending ending, std::exception_ptr error);
    // A completion from the registry (any thread), run on this object's thread.
    ServiceRegistry::UnregisterCompletion onThisThread(std::function<void(std::exception_ptr)> body);

    void recordCurrentVersion(std::string_view key);
    bool monitoringExplicitlyDisabled() const;
    std::optional<std::string> recordedVersion(std::string_view key) const;
    QString monitoringErrorDescription(const std::exception_ptr& error) const;
    QString helperErrorDescription(const std::exception_ptr& error) const;
    void setStatusDescription(QString text);
    void setHelperStatusDescription(QString text);
    void record(ThermalLogLevel level, std::string_view event, const EventMetadata& metadata = {}) const;

    QString statusDescription_;
    std::int64_t status_ = ServiceRegistry::notRegisteredCode;
    QString helperStatusDescription_;
    std::int64_t helperStatus_ = ServiceRegistry::notRegisteredCode;
    std::unique_ptr<ServiceRegistry> service_;
    std::unique_ptr<ServiceRegistry> helperService_;
    std::shared_ptr<UserDefaults> defaults_;
    std::optional<std::string> currentBundleVersion_;
    std::shared_ptr<EventLogging> logger_;
    std::unique_ptr<ContinuousClockTimer> timer_;
    std::optional<ReregistrationTask> monitoringMaintenanceTask_;
    std::optional<ReregistrationTask> helperMaintenanceTask_;
};

} // namespace orvella
