// The agent's lifecycle as its program composes it: power events from the system bridge's observer and the
// termination signals, both on the main loop, one serial scheduler there, and the process ended with
// status 0 after the runtime's shutdown. Each part can be replaced, as tests do.
#pragma once

#include <AgentRuntime/AgentLifecycleEventCoordinator.hpp>
#include <asio/any_io_executor.hpp>
#include <memory>

namespace orvella {

struct AgentLifecycleParts {
    // None: an IOKitPowerEventSource on the main loop.
    std::shared_ptr<AgentPowerEventSourcing> powerSource = nullptr;
    // None: SIGTERM and SIGINT on the main loop.
    std::shared_ptr<AgentTerminationEventSourcing> terminationSource = nullptr;
    // None: a SerialAgentLifecycleTaskScheduler on the main loop.
    std::shared_ptr<AgentLifecycleTaskScheduling> scheduler = nullptr;
    // None: a DarwinProcessTerminator.
    std::shared_ptr<AgentProcessTerminating> processTerminator = nullptr;
};

// The coordinator, not yet started: its start() installs the sources and schedules the start of
// monitoring.
std::shared_ptr<AgentLifecycleEventCoordinator>
makeAgentLifecycle(asio::any_io_executor mainLoop, std::shared_ptr<AgentLifecycleRuntime> runtime,
                   AgentLifecycleParts parts = {});

} // namespace orvella
