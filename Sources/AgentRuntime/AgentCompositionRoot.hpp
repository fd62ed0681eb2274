// The agent program's object graph, built once in a fixed order and held for the life of the process, and
// the loops it runs on.
//
// Start-up (VaskelMain) makes the loops and the helper client, then the composition root builds the rest:
// the logger, the machine's identity, the collectors, the telemetry store (none when it cannot be opened),
// the defaults stores, the control lifecycle, the runtime, the app-facing service, the lifecycle's sources
// and the listener. Nothing runs until run(): it starts the lifecycle (power events, termination signals,
// then monitoring), activates the listener last and turns the main loop on the main thread. The process
// ends through the lifecycle's termination path, or by being killed.
#pragma once

#include <AgentRuntime/AgentLifecycleEventCoordinator.hpp>
#include <AgentRuntime/AgentRuntime.hpp>
#include <AgentRuntime/AgentXPCService.hpp>
#include <AgentServices/AgentControlRuntimeConfiguration.hpp>
#include <Platform/IPC/IpcListener.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <TelemetryStore/TelemetryStore.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <asio/any_io_executor.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orvella {

// Where the agent's work runs. The main loop is the program's run loop: run() turns it on the main thread,
// and it carries the termination signals, the power events, the app's and the helper's connections and
// the strands of the runtime and the control loop. The calls that block (the machine's collectors, the
// telemetry store) run on threads of their own.
class AgentRunLoop {
public:
    AgentRunLoop();
    AgentRunLoop(const AgentRunLoop&) = delete;
    AgentRunLoop& operator=(const AgentRunLoop&) = delete;

    asio::io_context& mainContext() { return main_; }
    asio::any_io_executor mainExecutor() { return main_.get_executor(); }
    asio::any_io_executor blockingExecutor() { return blocking_.get_executor(); }
    // The connections and listeners of the main loop.
    const std::shared_ptr<UnixSocketConnectionFactory>& connections() const { return connections_; }

private:
    asio::io_context main_;
    // A pass's collectors and the store's calls; the collectors use threads of their own besides.
    asio::thread_pool blocking_{2};
    std::shared_ptr<UnixSocketConnectionFactory> connections_;
};

class AgentCompositionRoot {
public:
    // Builds the graph; never fails for the telemetry store, which is logged and left out.
    AgentCompositionRoot(AgentControlRuntimeConfiguration controlConfiguration,
                         std::shared_ptr<AgentRunLoop> loop);
    AgentCompositionRoot(const AgentCompositionRoot&) = delete;
    AgentCompositionRoot& operator=(const AgentCompositionRoot&) = delete;

    // Starts the lifecycle, activates the listener and runs the main loop on the calling (main) thread.
    // Never returns: the lifecycle ends the process. A listener that cannot take its socket (another
    // agent of this user holds it, say) is logged ("agent.listener_activation_failed") and ends the process
    // with status 1 before anything ran.
    [[noreturn]] void run();

    // The key the adaptive thermal model is stored under: the model identifier, "|" and the major
    // version, the first non-empty piece of the version between dots ("unknown" when there is none).
    static std::string adaptiveModelContext(std::string_view hardwareModel,
                                            std::string_view operatingSystemVersion);

    struct OpenedTelemetryStore {
        // Where the database lies, when its folder could be made: set with no store too, so that deleting
        // the history still removes the files set aside there.
        std::filesystem::path path;
        std::shared_ptr<TelemetryStore> store;
        // Whether a damaged file was set aside for it.
        bool fileSetAside = false;
    };
    // The history database at its default place, or none after logging "agent.telemetry_store_open_failed"
    // with the error's type, when its folder or the database cannot be opened. A file the database finds
    // damaged is set aside (TelemetryStore::setDamagedFileAside, logged as "agent.telemetry_store_set_aside"
    // with the error and the new file name) and a fresh one made; another file that took its place and
    // stays under the new name instead is logged as "agent.telemetry_store_other_file_left_aside" with
    // that name. An index the open could not replace is logged as
    // "agent.telemetry_store_index_replacement_failed" with the error.
    static OpenedTelemetryStore openTelemetryStore(EventLogging& logger);

private:
    const std::shared_ptr<AgentRunLoop> loop_;
    const std::shared_ptr<const MonotonicClock> clock_;
    std::shared_ptr<EventLogging> logger_;
    std::shared_ptr<AgentRuntime> runtime_;
    std::shared_ptr<AgentXPCService> service_;
    std::shared_ptr<IpcListener> listener_;
    std::shared_ptr<AgentLifecycleEventCoordinator> lifecycle_;
};

} // namespace orvella
