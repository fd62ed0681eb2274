// The coordinator's pass on the blocking executor.
#include <AgentRuntime/BlockingWork.hpp>
#include <AgentRuntime/OffloadedSystemMetricsProvider.hpp>
#include <utility>

namespace orvella {

OffloadedSystemMetricsProvider::OffloadedSystemMetricsProvider(
    std::shared_ptr<SystemMetricsCoordinator> coordinator, asio::any_io_executor blockingExecutor)
    : coordinator_(std::move(coordinator)), blockingExecutor_(std::move(blockingExecutor)) {}

asio::awaitable<SystemMetricsSample> OffloadedSystemMetricsProvider::collect() {
    // The work holds the coordinator, so a pass outlives a provider released meanwhile.
    auto pass = [coordinator = coordinator_] { return coordinator->collect(); };
    auto sample = co_await runBlocking(blockingExecutor_, std::move(pass));
    co_return std::move(*sample);
}

} // namespace orvella
