// One reading of the whole machine per sampling pass: host, processes, temperatures and fans collected
// side by side and merged into one host sample, with the fan topology.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <DomainModels/ProcessCounters.hpp>
#include <SystemMetrics/FanTopologyObservation.hpp>
#include <SystemMetrics/HostMetricsCollector.hpp>
#include <SystemMetrics/ProcessMetricsCollector.hpp>
#include <SystemMetrics/SMCReadCollector.hpp>
#include <memory>
#include <mutex>
#include <vector>

namespace orvella {

struct SystemMetricsSample {
    HostSample host;
    std::vector<ProcessCounters> processes;
    FanTopologyObservation fanTopology;
};

class SystemMetricsCoordinator {
public:
    SystemMetricsCoordinator(std::shared_ptr<HostMetricsCollector> hostCollector,
                             ProcessMetricsCollector processCollector, SMCReadCollector smcCollector);

    // Blocks for the pass (the slowest collector), so callers run it off their event loop. Passes never
    // overlap; each collector maps its own failures to empty lists or unavailable measurements.
    SystemMetricsSample collect();

private:
    std::shared_ptr<HostMetricsCollector> hostCollector_;
    ProcessMetricsCollector processCollector_;
    SMCReadCollector smcCollector_;
    std::mutex pass_;
};

} // namespace orvella
