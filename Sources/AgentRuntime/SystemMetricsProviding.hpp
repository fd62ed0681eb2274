// Where the runtime reads the machine once per sampling pass.
#pragma once

#include <SystemMetrics/SystemMetricsCoordinator.hpp>
#include <asio/awaitable.hpp>

namespace orvella {

class SystemMetricsProviding {
public:
    virtual ~SystemMetricsProviding() = default;
    // One reading of the whole machine. Never throws: missing readings arrive as unavailable
    // measurements and empty lists. The caller resumes on its own executor.
    virtual asio::awaitable<SystemMetricsSample> collect() = 0;
};

} // namespace orvella
