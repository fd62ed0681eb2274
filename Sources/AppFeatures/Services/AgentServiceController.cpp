// The registration controller: launch check, the user's requests and single-flight re-registration.
#include <AppAgentContracts/EmbeddedServiceRegistrationPolicy.hpp>
#include <AppAgentIPC/AppAgentServiceConfiguration.hpp>
#include <AppFeatures/Failures/ErrorTypeName.hpp>
#include <AppFeatures/Presentation/UserVisibleText.hpp>
#include <AppFeatures/Services/AgentServiceController.hpp>
#include <AppFeatures/Services/BoottimeTimer.hpp>
#include <Platform/ServiceRegistry/ServiceRunForApp.hpp>
#include <Platform/ServiceRegistry/SystemdServiceRegistry.hpp>
#include <Platform/Text/Text.hpp>
#include <QtCore/QMetaObject>
#include <variant>

namespace orvella {
namespace {

using Policy = EmbeddedServiceRegistrationPolicy;
using FailureAction = EmbeddedServiceRegistrationFailureAction;

// Converts to UTF-8, cuts with the platform text helper to maximumErrorTextCharacters, and
// converts back. The callers cut after adding their lead sentence, so that sentence counts toward
// the limit.
QString cut(const QString& text) {
    return QString::fromStdString(
        text::prefixCharacters(text.toStdString(), AgentServiceController::maximumErrorTextCharacters));
}

} // namespace

// Both descriptions read "Checking…" only until refresh(), near the end of construction, replaces
// them with each registry's status. The change handlers are installed before that refresh, so no
// status change after the first read is missed.
AgentServiceController::AgentServiceController(Dependencies dependencies, QObject* parent)
    : QObject(parent), statusDescription_(tr("Checking…")), helperStatusDescription_(tr("Checking…")),
      service_(std::move(dependencies.service)), helperService_(std::move(dependencies.helperService)),
      defaults_(std::move(dependencies.defaults)),
      currentBundleVersion_(std::move(dependencies.currentBundleVersion)),
      logger_(std::move(dependencies.logger)), timer_(std::move(dependencies.timer)) {
    // A status that changes on its own (an administrator's answer) shows at once.
    for (ServiceRegistry* registry : {service_.get(), helperService_.get()}) {
        // Whatever thread calls the handler, refresh() runs later on this object's thread through
        // the queued call, and Qt drops the call if this object is destroyed first.
        registry->setStatusChangeHandler([this] {
            QMetaObject::invokeMethod(
                this, [this] { refresh(); }, Qt::QueuedConnection);
        });
    }
    refresh();
    // Runs after refresh(), so a registration error it sets is not overwritten by the first status
    // texts.
    maintainMonitoringRegistrationOnLaunch();
}

// The explicit resets run at the start of the destructor body, before any member or the QObject
// base is torn down, so a pending timer retry or a registry completion has nothing left to call
// into.
AgentServiceController::~AgentServiceController() {
    // No completion or status change may reach this object once it is being destroyed.
    service_.reset();
    helperService_.reset();
    timer_.reset();
}

// Picks the registry kind: services run for the app get stand-alone registries and no build
// version, every other build gets the system registries and the compiled version.
std::unique_ptr<AgentServiceController>
AgentServiceController::makeForThisApp(std::shared_ptr<UserDefaults> defaults,
                                       std::shared_ptr<EventLogging> logger, bool servicesRunForApp,
                                       QObject* parent) {
    // No manager holds services that are run for the app: with no build version, none is registered,
    // recorded or renewed, and both count as current.
    if (servicesRunForApp) {
        return std::make_unique<AgentServiceController>(
            Dependencies{
                .service = std::make_unique<ServiceRunForApp>(),
                .helperService = std::make_unique<ServiceRunForApp>(),
                .defaults = std::move(defaults),
                .logger = std::move(logger),
                .timer = std::make_unique<BoottimeTimer>(),
                .currentBundleVersion = std::nullopt,
            },
            parent);
    }
    // The agent is registered as a per-user agent and the helper as a daemon, each by its plist
    // name from the shared configuration.
    return std::make_unique<AgentServiceController>(
        Dependencies{
            .service = SystemdServiceRegistry::agentService(AppAgentServiceConfiguration::agentPlistName()),
            .helperService =
                SystemdServiceRegistry::daemonService(AppAgentServiceConfiguration::helperPlistName()),
            .defaults = std::move(defaults),
            .logger = std::move(logger),
            .timer = std::make_unique<BoottimeTimer>(),
            .currentBundleVersion = compiledBundleVersion(),
        },
        parent);
}

// ORVELLA_BUNDLE_VERSION is fixed at build time; an empty definition gives nullopt, the same as
// services run for the app, so nothing is recorded after registering.
std::optional<std::string> AgentServiceController::compiledBundleVersion() {
    const std::string version{ORVELLA_BUNDLE_VERSION};
    return version.empty() ? std::nullopt : std::optional<std::string>{version};
}

// Maps a registry status code to its translated label; any code other than the four named ones
// shows as "Unknown".
QString AgentServiceController::description(std::int64_t code) {
    switch (code) {
    case ServiceRegistry::notRegisteredCode:
        return tr("Not enabled");
    case ServiceRegistry::enabledCode:
        return tr("Running");
    case ServiceRegistry::requiresApprovalCode:
        return tr("Administrator approval required");
    case ServiceRegistry::notFoundCode:
        return tr("Bundled agent not found");
    default:
        return tr("Unknown");
    }
}

// The fixed English counterpart of description() for the event log, so that logs read the same in
// every language.
std::string_view AgentServiceController::logName(std::int64_t code) {
    switch (code) {
    case ServiceRegistry::notRegisteredCode:
        return "not_registered";
    case ServiceRegistry::enabledCode:
        return "enabled";
    case ServiceRegistry::requiresApprovalCode:
        return "requires_approval";
    case ServiceRegistry::notFoundCode:
        return "not_found";
    default:
        return "unknown";
    }
}

// An enabled helper whose registration is not current for this build (an older build's recorded
// version, say) offers "Update Fan Control"; an enabled and current one offers a check.
QString AgentServiceController::helperActionTitle() const {
    switch (helperStatus_) {
    case ServiceRegistry::notRegisteredCode:
    case ServiceRegistry::notFoundCode:
        return tr("Enable Fan Control");
    case ServiceRegistry::enabledCode:
        return isHelperEnabled() ? tr("Check Control Service") : tr("Update Fan Control");
    case ServiceRegistry::requiresApprovalCode:
        return tr("Ask for Approval");
    default:
        return tr("Check Control Service");
    }
}

// Enabled is not enough: the version recorded at the helper's last registration must count as
// current for this build, as the registration policy judges it.
bool AgentServiceController::isHelperEnabled() const {
    return helperStatus_ == ServiceRegistry::enabledCode &&
           Policy::registrationIsCurrent(currentBundleVersion_,
                                         recordedVersion(helperRegistrationVersionKey));
}

// Reads both statuses afresh and emits both change signals even when nothing changed. Both
// descriptions are overwritten, which erases any error text shown, so every caller that shows an
// error sets it after calling this.
void AgentServiceController::refresh() {
    status_ = service_->status();
    emit statusChanged();
    setStatusDescription(description(status_));
    helperStatus_ = helperService_->status();
    emit helperStatusChanged();
    setHelperStatusDescription(description(helperStatus_));
}

// The policy decides from the live status, this build's version, the version recorded at the last
// registration and whether the user switched monitoring off.
void AgentServiceController::maintainMonitoringRegistrationOnLaunch() {
    const auto action = Policy::monitoringLaunchAction(
        embeddedServiceStatus(service_->status()), currentBundleVersion_,
        recordedVersion(agentRegistrationVersionKey), monitoringExplicitlyDisabled());
    switch (action) {
    case EmbeddedServiceRegistrationAction::none:
        return;
    case EmbeddedServiceRegistrationAction::register_:
        // On failure nothing is recorded, so the next launch asks the policy again with the same
        // recorded version.
        try {
            service_->registerService();
        } catch (...) {
            setStatusDescription(monitoringErrorDescription(std::current_exception()));
            return;
        }
        // The version is recorded only once registerService() returned without throwing.
        recordCurrentVersion(agentRegistrationVersionKey);
        refresh();
        return;
    case EmbeddedServiceRegistrationAction::reregister:
        scheduleMonitoringReregistration();
        return;
    }
}

// Clears the user's opt-out first, then asks the policy with false, the value just stored, rather
// than reading it back.
void AgentServiceController::enableMonitoring() {
    record(ThermalLogLevel::notice, "service.monitoring_enable_requested");
    defaults_->setBoolean(monitoringDisabledKey, false);
    const auto action =
        Policy::monitoringLaunchAction(embeddedServiceStatus(service_->status()), currentBundleVersion_,
                                       recordedVersion(agentRegistrationVersionKey), false);
    if (action == EmbeddedServiceRegistrationAction::reregister) {
        scheduleMonitoringReregistration();
        return;
    }
    if (action == EmbeddedServiceRegistrationAction::register_) {
        try {
            service_->registerService();
        } catch (...) {
            const auto error = std::current_exception();
            record(ThermalLogLevel::error, "service.monitoring_enable_failed",
                   {{"error_type", errorTypeName(error)}});
            setStatusDescription(monitoringErrorDescription(error));
            return;
        }
        recordCurrentVersion(agentRegistrationVersionKey);
    }
    refresh();
    record(ThermalLogLevel::notice, "service.monitoring_enable_completed",
           {{"status", std::string(logName(status_))}});
    // Reads the registry again; an agent still awaiting approval sends the user to the system's
    // approval settings.
    if (service_->status() == ServiceRegistry::requiresApprovalCode) {
        service_->openApprovalSettings();
    }
}

// Unregistration completes later; its outcome is handled on this thread through onThisThread.
void AgentServiceController::disableMonitoring() {
    record(ThermalLogLevel::notice, "service.monitoring_disable_requested");
    // At once, whatever the outcome: a re-registration that is under way sees it and stops.
    defaults_->setBoolean(monitoringDisabledKey, true);
    service_->unregisterService(onThisThread([this](std::exception_ptr error) {
        if (error) {
            record(ThermalLogLevel::error, "service.monitoring_disable_failed",
                   {{"error_type", errorTypeName(error)}});
            setStatusDescription(cut(tr("Could not disable monitoring: %1").arg(errorDescription(error))));
            return;
        }
        // On success the recorded version goes with the registration, and only then is the status
        // refreshed and logged.
        defaults_->removeValue(agentRegistrationVersionKey);
        refresh();
        record(ThermalLogLevel::notice, "service.monitoring_disable_completed");
    }));
}

void AgentServiceController::enableFanControlService() {
    record(ThermalLogLevel::notice, "service.helper_enable_requested");
    // Unlike monitoring, the helper has no opt-out: its policy sees only the status and the
    // versions.
    const auto action =
        Policy::helperUserAction(embeddedServiceStatus(helperService_->status()), currentBundleVersion_,
                                 recordedVersion(helperRegistrationVersionKey));
    if (action == EmbeddedServiceRegistrationAction::reregister) {
        scheduleHelperReregistration();
        return;
    }
    if (action == EmbeddedServiceRegistrationAction::register_) {
        try {
            helperService_->registerService();
        } catch (...) {
            const auto error = std::current_exception();
            record(ThermalLogLevel::error, "service.helper_enable_failed",
                   {{"error_type", errorTypeName(error)}});
            refresh();
            // After the refresh, so that the error stays shown.
            setHelperStatusDescription(helperErrorDescription(error));
            // A registration may throw and still leave the helper awaiting approval, which then
            // opens the approval settings.
            if (helperService_->status() == ServiceRegistry::requiresApprovalCode) {
                helperService_->openApprovalSettings();
            }
            return;
        }
        recordCurrentVersion(helperRegistrationVersionKey);
    }
    refresh();
    record(ThermalLogLevel::notice, "service.helper_enable_completed",
           {{"status", std::string(logName(helperStatus_))}});
    if (helperService_->status() == ServiceRegistry::requiresApprovalCode) {
        helperService_->openApprovalSettings();
    }
}

void AgentServiceController::scheduleMonitoringReregistration() {
    startReregistration(Which::agent, tr("Updating monitoring service…"));
}

void AgentServiceController::scheduleHelperReregistration() {
    startReregistration(Which::helper, tr("Updating control service…"));
}

// Single flight: while a task exists for this service, another request returns at once and leaves
// the shown text as it is. Only finishReregistration clears the task.
void AgentServiceController::startReregistration(Which which, const QString& updatingText) {
    auto& running = task(which);
    if (running) {
        return;
    }
    if (which == Which::agent) {
        setStatusDescription(updatingText);
    } else {
        setHelperStatusDescription(updatingText);
    }
    running = ReregistrationTask{};
    // The task starts on the next turn of the event loop and ends silently if this object is gone.
    QMetaObject::invokeMethod(
        this, [this, which] { reregister(which); }, Qt::QueuedConnection);
}

// First step of a re-registration: unregister, then, on this thread, end as failed or make the
// first registration attempt.
void AgentServiceController::reregister(Which which) {
    registry(which).unregisterService(onThisThread([this, which](std::exception_ptr error) {
        if (error) {
            finishReregistration(which, Ending::failed, error);
            return;
        }
        attemptRegistration(which);
    }));
}

void AgentServiceController::attemptRegistration(Which which) {
    // Every attempt follows a wait (the unregistration or a retry), during which the user may have
    // switched monitoring off: then the agent stays unregistered.
    if (which == Which::agent && monitoringExplicitlyDisabled()) {
        finishReregistration(which, Ending::abandoned, nullptr);
        return;
    }
    // The error is kept outside the catch block so that the retry policy's answer can be weighed
    // against it after the handler ends.
    std::exception_ptr error;
    try {
        registry(which).registerService();
        finishReregistration(which, Ending::registered, nullptr);
        return;
    } catch (...) {
        error = std::current_exception();
    }
    // Counts the failures of the running task, which exists until finishReregistration clears it.
    const int failedAttempts = ++task(which)->failedAttempts;
    // The retry policy reads the status after the failure and the count of failures, and answers
    // with a retry after a delay, acceptance of the observed state, or giving up.
    const auto action = EmbeddedServiceRegistrationRetryPolicy::action(
        embeddedServiceStatus(registry(which).status()), failedAttempts);
    if (const auto* retry = std::get_if<FailureAction::Retry>(&action.value)) {
        // The next attempt runs when the timer fires and checks the monitoring opt-out again
        // before registering.
        timer_->schedule(retry->after, [this, which] { attemptRegistration(which); });
    } else if (std::holds_alternative<FailureAction::AcceptObservedState>(action.value)) {
        // Accepting the observed state ends as registered: the version is recorded although
        // registerService() threw.
        finishReregistration(which, Ending::registered, nullptr);
    } else {
        finishReregistration(which, Ending::failed, error);
    }
}

// Every ending refreshes before any error text is set, so the error stays shown; the task is
// cleared last, after which a new request may start another.
void AgentServiceController::finishReregistration(Which which, Ending ending, std::exception_ptr error) {
    const bool agent = which == Which::agent;
    switch (ending) {
    case Ending::registered:
        recordCurrentVersion(agent ? agentRegistrationVersionKey : helperRegistrationVersionKey);
        refresh();
        record(ThermalLogLevel::notice,
               agent ? "service.monitoring_update_completed" : "service.helper_update_completed");
        // Only the helper opens the approval settings after an update; the agent's approval is
        // left to enableMonitoring.
        if (!agent && helperService_->status() == ServiceRegistry::requiresApprovalCode) {
            helperService_->openApprovalSettings();
        }
        break;
    // Abandoned after the user's opt-out: nothing is recorded or logged, only the status is read
    // again.
    case Ending::abandoned:
        refresh();
        break;
    case Ending::failed:
        record(ThermalLogLevel::error,
               agent ? "service.monitoring_update_failed" : "service.helper_update_failed",
               {{"error_type", errorTypeName(error)}});
        refresh();
        if (agent) {
            setStatusDescription(monitoringErrorDescription(error));
        } else {
            setHelperStatusDescription(helperErrorDescription(error));
        }
        break;
    }
    task(which).reset();
}

// The returned completion may run on any thread; it copies the error and queues body onto this
// object's thread, and Qt drops the queued call if this object is gone by then.
ServiceRegistry::UnregisterCompletion
AgentServiceController::onThisThread(std::function<void(std::exception_ptr)> body) {
    // The registries are destroyed first in this object's destructor and run no completion afterwards.
    return [this, body = std::move(body)](std::exception_ptr error) {
        QMetaObject::invokeMethod(
            this, [body, error] { body(error); }, Qt::QueuedConnection);
    };
}

// Nothing is recorded for a build with no version or an empty one, so such builds never leave a
// recorded version behind.
void AgentServiceController::recordCurrentVersion(std::string_view key) {
    if (currentBundleVersion_ && !currentBundleVersion_->empty()) {
        defaults_->setString(key, *currentBundleVersion_);
    }
}

// A flag never stored counts as not disabled.
bool AgentServiceController::monitoringExplicitlyDisabled() const {
    return defaults_->boolean(monitoringDisabledKey).value_or(false);
}

std::optional<std::string> AgentServiceController::recordedVersion(std::string_view key) const {
    return defaults_->string(key);
}

// The lead sentence and the error's own description are cut together as one text.
QString AgentServiceController::monitoringErrorDescription(const std::exception_ptr& error) const {
    return cut(tr("Could not enable monitoring: %1").arg(errorDescription(error)));
}

QString AgentServiceController::helperErrorDescription(const std::exception_ptr& error) const {
    return cut(tr("Could not enable fan control: %1").arg(errorDescription(error)));
}

// Emits even when the text is unchanged, so a repeated error is announced again.
void AgentServiceController::setStatusDescription(QString text) {
    statusDescription_ = std::move(text);
    emit statusDescriptionChanged();
}

void AgentServiceController::setHelperStatusDescription(QString text) {
    helperStatusDescription_ = std::move(text);
    emit helperStatusDescriptionChanged();
}

void AgentServiceController::record(ThermalLogLevel level, std::string_view event,
                                    const EventMetadata& metadata) const {
    logger_->record(level, event, metadata);
}

} // namespace orvella
