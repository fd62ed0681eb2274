// The agent's object graph in its start order, and its run loop.
#include <AgentRuntime/AgentCompositionRoot.hpp>
#include <AgentRuntime/AgentDefaultsStores.hpp>
#include <AgentRuntime/AgentLifecycleComposition.hpp>
#include <AgentRuntime/AgentRuntimeInternals.hpp>
#include <AgentRuntime/AgentServiceListener.hpp>
#include <AgentRuntime/OffloadedSystemMetricsProvider.hpp>
#include <AppAgentIPC/WireCodec.hpp>
#include <Platform/Posix/StandardDescriptors.hpp>
#include <SystemMetrics/HardwareIdentityCollector.hpp>
#include <SystemMetrics/HostMetricsCollector.hpp>
#include <SystemMetrics/ProcessMetricsCollector.hpp>
#include <SystemMetrics/SMCReadCollector.hpp>
#include <SystemMetrics/SystemMetricsCoordinator.hpp>
#include <ThermalLogging/Support/ThermalLogBootstrap.hpp>
#include <asio/executor_work_guard.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace orvella {

namespace {

// The most processes one pass reads.
constexpr int maximumProcessCount = 1024;
// A day of history.
constexpr double telemetryRetentionSeconds = 86400;

[[noreturn]] void stopFatally(std::string_view message) {
    std::fflush(nullptr);
    posix::writeLineToStandardError(message);
    std::abort();
}

} // namespace

AgentRunLoop::AgentRunLoop() : connections_(std::make_shared<UnixSocketConnectionFactory>(main_)) {}

AgentCompositionRoot::AgentCompositionRoot(AgentControlRuntimeConfiguration controlConfiguration,
                                           std::shared_ptr<AgentRunLoop> loop)
    : loop_(std::move(loop)), clock_(std::make_shared<SystemMonotonicClock>()),
      logger_(ThermalLogBootstrap::make(ThermalLogComponent::agent)) {
    // Set before the first connection or listener is made: the helper client connects on first use only.
    loop_->connections()->setFaultSink([logger = logger_](const IpcFault& fault) {
        EventMetadata metadata{{"kind", std::string{rawValue(fault.kind)}}};
        // A refusal's cause and text are fixed texts of this system: kept, unlike other faults' messages.
        if (!fault.cause.empty()) {
            metadata.emplace("cause", std::string{fault.cause});
            metadata.emplace("reason", fault.description);
        }
        logger->record(ThermalLogLevel::warning, "agent.ipc_fault", metadata);
    });

    const HardwareIdentityReport machine = HardwareIdentityCollector{}.collect();
    logger_->record(ThermalLogLevel::notice, "agent.process_start",
                    EventMetadata{{"model", machine.hardware.modelIdentifier},
                                  {"os_version", machine.operatingSystem.version},
                                  {"os_build", machine.operatingSystem.build},
                                  {"virtualized", machine.virtualized ? "true" : "false"}});

    auto hostCollector = std::make_shared<HostMetricsCollector>(*clock_);
    const SMCReadCollector smcCollector{machine.hardware};
    auto metrics = std::make_shared<SystemMetricsCoordinator>(
        std::move(hostCollector), ProcessMetricsCollector{maximumProcessCount}, smcCollector);

    auto opened = openTelemetryStore(*logger_);
    auto controlLifecycle = controlConfiguration.makeCoordinator(loop_->mainExecutor(), clock_);
    const auto stores = AgentDefaultsStores::open(
        logger_, adaptiveModelContext(machine.hardware.modelIdentifier, machine.operatingSystem.version));

    runtime_ = AgentRuntime::make(
        loop_->mainExecutor(),
        AgentRuntimeDependencies{
            .metrics = std::make_shared<OffloadedSystemMetricsProvider>(std::move(metrics),
                                                                        loop_->blockingExecutor()),
            .environment =
                AgentRuntimeEnvironment{.hardware = machine.hardware,
                                        .operatingSystem = machine.operatingSystem,
                                        .virtualized = machine.virtualized,
                                        .activeControlSupport = controlConfiguration.activeControlSupport},
            .clock = clock_,
            .store = std::move(opened.store),
            .storePath = std::move(opened.path),
            .storeFileSetAside = opened.fileSetAside,
            .preferenceStore = stores.preferences,
            .controlLifecycle = std::move(controlLifecycle),
            .signatureStore = stores.workloadSignatures,
            .adaptiveModelStore = stores.adaptiveModel,
            .logger = logger_,
            .blockingExecutor = loop_->blockingExecutor(),
        });

    service_ = AgentXPCService::make(loop_->mainExecutor(), runtime_, WireCodec{}, logger_);
    lifecycle_ = makeAgentLifecycle(loop_->mainExecutor(), runtime_);
    // Only the app's program, run by this agent's user, is admitted; the listener waits for run().
    listener_ = makeAgentServiceListener(*loop_->connections(), service_);
}

void AgentCompositionRoot::run() {
    logger_->record(ThermalLogLevel::notice, "agent.listener_activate");
    lifecycle_->start();
    try {
        listener_->activate();
    } catch (const std::exception& error) {
        logger_->record(ThermalLogLevel::critical, "agent.listener_activation_failed",
                        EventMetadata{{"error_type", qualifiedTypeName(typeid(error))}});
        // The log keeps the error's type only; its text (which path, why) is for whoever started it.
        posix::writeLineToStandardError(std::string{"Vaskel: "} + error.what());
        // Nothing has run yet: the lifecycle's start waits for the loop.
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }
    const auto work = asio::make_work_guard(loop_->mainContext());
    loop_->mainContext().run();
    stopFatally("Agent run loop unexpectedly returned");
}

std::string AgentCompositionRoot::adaptiveModelContext(std::string_view hardwareModel,
                                                       std::string_view operatingSystemVersion) {
    std::string_view major = "unknown";
    std::string_view rest = operatingSystemVersion;
    while (!rest.empty()) {
        const auto dot = rest.find('.');
        const auto piece = rest.substr(0, dot);
        if (!piece.empty()) {
            major = piece;
            break;
        }
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    }
    std::string context{hardwareModel};
    context += '|';
    context += major;
    return context;
}

AgentCompositionRoot::OpenedTelemetryStore AgentCompositionRoot::openTelemetryStore(EventLogging& logger) {
    OpenedTelemetryStore opened;
    try {
        opened.path = TelemetryStore::defaultDatabaseURL();
        const auto& path = opened.path;
        // Looked at before the open: when another agent sets the file aside meanwhile, and a fresh one
        // takes its place, the file this one finds damaged is no longer the one at the path.
        const auto found = TelemetryStore::identityOf(path);
        try {
            opened.store = std::make_shared<TelemetryStore>(path, telemetryRetentionSeconds, std::nullopt);
        } catch (const TelemetryStoreError& error) {
            // A damaged file would fail every later start the same way, and no history would ever be
            // kept again: it is kept aside, deleted only with the history, and a fresh file takes its place.
            if (!error.damagedFile() || !found) {
                throw;
            }
            const auto aside = TelemetryStore::setDamagedFileAside(path, *found);
            recordSetAside(logger, aside, error);
            opened.fileSetAside = aside.outcome == TelemetryStore::SetAsideOutcome::damagedFileMoved;
            opened.store = std::make_shared<TelemetryStore>(path, telemetryRetentionSeconds, std::nullopt);
        }
        if (const auto& failure = opened.store->indexReplacementFailure()) {
            logger.record(ThermalLogLevel::warning, "agent.telemetry_store_index_replacement_failed",
                          EventMetadata{{"error", failure->description()}});
        }
        return opened;
    } catch (const std::exception& error) {
        logger.record(ThermalLogLevel::error, "agent.telemetry_store_open_failed",
                      EventMetadata{{"error_type", qualifiedTypeName(typeid(error))}});
    }
    opened.store.reset();
    return opened;
}

} // namespace orvella
