// The machine's collectors behind the runtime: the coordinator's pass blocks for its slowest collector, so
// it runs on an executor for blocking work, never on the runtime's strand or the main event loop.
#pragma once

#include <AgentRuntime/SystemMetricsProviding.hpp>
#include <SystemMetrics/SystemMetricsCoordinator.hpp>
#include <asio/any_io_executor.hpp>
#include <memory>

namespace orvella {

class OffloadedSystemMetricsProvider final : public SystemMetricsProviding {
public:
    OffloadedSystemMetricsProvider(std::shared_ptr<SystemMetricsCoordinator> coordinator,
                                   asio::any_io_executor blockingExecutor);

    asio::awaitable<SystemMetricsSample> collect() override;

private:
    std::shared_ptr<SystemMetricsCoordinator> coordinator_;
    asio::any_io_executor blockingExecutor_;
};

} // namespace orvella
