// The helper's start order, its main loop and its termination.
#include <AgentHelperIPC/AgentHelperSecurityConfiguration.hpp>
#include <AgentHelperIPC/Server/ActiveConsoleAgentAuthorizer.hpp>
#include <AgentHelperIPC/Server/AgentHelperXPCServer.hpp>
#include <HelperRuntime/HelperLifecycleCoordinator.hpp>
#include <HelperRuntime/HelperRuntimeConfiguration.hpp>
#include <HelperRuntime/HelperRuntimeLeasePolicy.hpp>
#include <HelperRuntime/HelperTerminationMonitor.hpp>
#include <HelperRuntime/HelperTerminationOutcome.hpp>
#include <HelperRuntime/LoggedRecoveryJournal.hpp>
#include <HelperRuntime/MachineAdapterBootstrap.hpp>
#include <HelperRuntime/OstrelMain.hpp>
#include <HelperRuntime/TerminationGuardedControlHandler.hpp>
#include <HelperRuntime/UnavailableFanControlAdapter.hpp>
#include <HelperSafetyCore/FileRecoveryJournal.hpp>
#include <HelperSafetyCore/HelperDeadlineMonitor.hpp>
#include <HelperSafetyCore/HelperSafetyControlHandler.hpp>
#include <HelperSafetyCore/RestorationCode.hpp>
#include <HelperSafetyCore/UUIDSessionIDGenerator.hpp>
#include <Platform/ConsoleUser/LogindConsoleUserSource.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Platform/Posix/StandardDescriptors.hpp>
#include <ThermalLogging/Support/ThermalLogBootstrap.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/steady_timer.hpp>
#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <thread>
#include <typeinfo>
#include <vector>

namespace orvella {

namespace {

// Requests wait for each other under the router's lock and may block for tens of seconds at the
// hardware; the other threads keep accepting, answering refusals and noticing lost connections.
constexpr int connectionThreadCount = 4;
// How soon the connections of a user who left the console end (a new agent's admission ends them at once).
constexpr std::chrono::seconds consoleRecheckInterval{1};

std::string typeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled{
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free};
    return status == 0 && demangled ? std::string{demangled.get()} : std::string{type.name()};
}

// The threads that serve the connections, stopped and joined however run() is left.
class ConnectionThreads {
public:
    explicit ConnectionThreads(asio::io_context& context) : context_(context), work_(context.get_executor()) {
        for (int i = 0; i < connectionThreadCount; ++i) {
            threads_.emplace_back([this] { context_.run(); });
        }
    }
    ~ConnectionThreads() {
        work_.reset();
        context_.stop();
        for (auto& thread : threads_) {
            thread.join();
        }
    }
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

private:
    asio::io_context& context_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

} // namespace

void OstrelMain::main(const OstrelMainOptions& options) {
    const auto logger = ThermalLogBootstrap::make(ThermalLogComponent::helper);
    try {
        run(logger, options);
    } catch (const std::exception& error) {
        logger->record(ThermalLogLevel::critical, "helper.bootstrap_failed",
                       EventMetadata{{"error_type", typeName(typeid(error))}});
        throw;
    } catch (...) {
        logger->record(ThermalLogLevel::critical, "helper.bootstrap_failed",
                       EventMetadata{{"error_type", "unknown"}});
        throw;
    }
}

bool OstrelMain::acceptsTrustMode(std::string_view trustMode) {
    return trustMode == "team_pinned" || trustMode == "local_ad_hoc";
}

std::shared_ptr<FanControlHardwareAdapter>
OstrelMain::bindAdapter(const HelperAdapterBinding& binding, RecoveryJournal& journal, EventLogging& logger) {
    if (!binding.adapter) {
        return std::make_shared<UnavailableFanControlAdapter>();
    }
    if (binding.readiness() != HelperAdapterReadiness::recoveryRequired) {
        return binding.adapter;
    }
    try {
        journal.markOverrideMayBeActive(SessionID{UUID::random()});
    } catch (...) {
        // This process is about to end: it must not leave the fans overridden behind it. Without the
        // mark a verified restoration cannot be recorded either, so at best it ends as a pending record.
        RestorationResult restoration = RestorationResult::hardwareFault(RestorationFault::adapterFailure);
        try {
            if (binding.adapter->restoreAppleOwnership() == AppleOwnershipRestoreStatus::verifiedAppleOwned) {
                restoration = RestorationResult::appleOwnershipVerifiedRecordPending();
            } else {
                restoration = RestorationResult::hardwareFault(RestorationFault::appleOwnershipUnverified);
            }
        } catch (...) {
        }
        logger.record(ThermalLogLevel::critical, "helper.recovery_mark_failed",
                      EventMetadata{{"restoration", restorationCode(restoration)}});
        throw;
    }
    return binding.adapter;
}

void OstrelMain::run(const std::shared_ptr<EventLogging>& logger, const OstrelMainOptions& options) {
    logger->record(ThermalLogLevel::notice, "helper.process_start");

    const std::string trustMode =
        options.trustMode.value_or(AgentHelperSecurityConfiguration::compiledTrustMode());
    if (!acceptsTrustMode(trustMode)) {
        logger->record(ThermalLogLevel::critical, "helper.invalid_trust_mode");
        posix::writeLineToStandardError("Ostrel: invalid build trust mode.");
        throw HelperBootstrapError{HelperBootstrapError::invalidTrustMode};
    }

    const ControlLeasePolicy leasePolicy{
        LeaseDuration::validatingNanoseconds(ControlLeasePolicy::helperMinimumNanoseconds),
        LeaseDuration::validatingNanoseconds(HelperRuntimeLeasePolicy::maximumNanoseconds)};

    auto journal = std::make_shared<LoggedRecoveryJournal>(
        std::make_shared<FileRecoveryJournal>(HelperRuntimeConfiguration::recoveryJournalURL()), logger);

    const HelperAdapterBinding binding =
        options.adapterBootstrap ? options.adapterBootstrap() : machineAdapterBinding();
    auto adapter = bindAdapter(binding, *journal, *logger);

    auto machine =
        std::make_shared<HelperSafetyStateMachine>(std::make_shared<SystemMonotonicClock>(), adapter, journal,
                                                   std::make_shared<UUIDSessionIDGenerator>(), leasePolicy);

    auto lifecycle = std::make_shared<HelperLifecycleCoordinator>(machine);
    const auto recovery = lifecycle->prepareForStart();
    logger->record(recovery.leftAppleOwned() ? ThermalLogLevel::notice : ThermalLogLevel::error,
                   "helper.startup_recovery", EventMetadata{{"outcome", recovery.logCode()}});

    // Read after the recovery, which may have handed the fans back.
    const bool mac165 = recovery.leftAppleOwned() && binding.adapter &&
                        binding.readiness() == HelperAdapterReadiness::appleOwned;
    auto handler = std::make_shared<TerminationGuardedControlHandler>(
        std::make_shared<HelperSafetyControlHandler>(
            machine, mac165 ? AgentHelperAdapterProfile::mac165FanV1 : AgentHelperAdapterProfile::unavailable,
            logger),
        lifecycle, logger);

    asio::io_context mainQueue;
    asio::io_context connectionQueue;
    UnixSocketConnectionFactory factory{connectionQueue};
    factory.setFaultSink([logger](const IpcFault& fault) {
        EventMetadata metadata{{"kind", std::string{rawValue(fault.kind)}}};
        // A refusal's cause and text are fixed texts of this system: kept, unlike other faults' messages.
        if (!fault.cause.empty()) {
            metadata.emplace("cause", std::string{fault.cause});
            metadata.emplace("reason", fault.description);
        }
        logger->record(ThermalLogLevel::warning, "helper.ipc_fault", metadata);
    });
    auto consoleUsers =
        options.consoleUsers ? options.consoleUsers : std::make_shared<LogindConsoleUserSource>();
    auto peerPolicy = options.peerPolicy ? *options.peerPolicy : AgentHelperPeerPolicy::installed();
    if (peerPolicy.installedAgent && !peerPolicy.installedAgent->group) {
        // The helper still restores and reports its health; no agent can be admitted until it exists.
        logger->record(ThermalLogLevel::error, "helper.agent_group_missing",
                       EventMetadata{{"group", AgentHelperSecurityConfiguration::agentGroupName()}});
    }
    AgentHelperXPCServer server{factory, handler,
                                std::make_shared<ActiveConsoleAgentAuthorizer>(std::move(consoleUsers)),
                                std::move(peerPolicy)};
    // The console may pass to another user at any time: the one who left keeps no connection.
    asio::steady_timer consoleWatch{mainQueue};
    std::function<void()> watchConsole = [&] {
        consoleWatch.expires_after(consoleRecheckInterval);
        consoleWatch.async_wait([&](const std::error_code& error) {
            if (!error) {
                server.closeConnectionsNoLongerPermitted();
                watchConsole();
            }
        });
    };

    HelperDeadlineMonitor deadlineMonitor{machine, logger};
    HelperTerminationMonitor terminationMonitor{
        mainQueue, [&server, lifecycle, logger] {
            server.invalidate();
            const auto outcome = HelperTerminationOutcome::of(lifecycle->prepareForTermination());
            logger->record(outcome.level, "helper.termination_restore",
                           EventMetadata{{"outcome", outcome.text}});
            // At once: the connection threads and the lease timer
            // still run, and must not be torn down under a request.
            std::_Exit(outcome.exitStatus);
        }};

    ConnectionThreads connectionThreads{connectionQueue};
    try {
        server.activate();
    } catch (const IpcListenerError& error) {
        // The log keeps the error's type only; its text (which path, why) is for whoever started it.
        posix::writeLineToStandardError(std::string{"Ostrel: "} + error.what());
        throw;
    }
    watchConsole();
    deadlineMonitor.activate();
    terminationMonitor.activate();
    logger->record(ThermalLogLevel::notice, "helper.server_active");

    auto work = asio::make_work_guard(mainQueue);
    mainQueue.run();
}

} // namespace orvella
