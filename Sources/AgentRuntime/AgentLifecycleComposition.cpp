// The lifecycle's default parts.
#include <AgentRuntime/AgentLifecycleComposition.hpp>
#include <AgentRuntime/DarwinProcessTerminator.hpp>
#include <AgentRuntime/DarwinTerminationSignalSource.hpp>
#include <AgentRuntime/IOKitPowerEventSource.hpp>
#include <AgentRuntime/SerialAgentLifecycleTaskScheduler.hpp>
#include <utility>

namespace orvella {

// Only missing parts are filled in, each on mainLoop; parts that were given are kept. Once all
// four parts are set, the null check in make can fail only for a null runtime.
std::shared_ptr<AgentLifecycleEventCoordinator>
makeAgentLifecycle(asio::any_io_executor mainLoop, std::shared_ptr<AgentLifecycleRuntime> runtime,
                   AgentLifecycleParts parts) {
    if (!parts.powerSource) {
        parts.powerSource = std::make_shared<IOKitPowerEventSource>(mainLoop);
    }
    if (!parts.terminationSource) {
        parts.terminationSource = DarwinTerminationSignalSource::make(mainLoop);
    }
    if (!parts.scheduler) {
        parts.scheduler = SerialAgentLifecycleTaskScheduler::make(mainLoop);
    }
    if (!parts.processTerminator) {
        parts.processTerminator = std::make_shared<DarwinProcessTerminator>();
    }
    return AgentLifecycleEventCoordinator::make(
        std::move(runtime), std::move(parts.powerSource), std::move(parts.terminationSource),
        std::move(parts.scheduler), std::move(parts.processTerminator));
}

} // namespace orvella
