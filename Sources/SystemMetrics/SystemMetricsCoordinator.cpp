// The four collectors of a pass: processes, temperatures and fans each on a thread of their own at low
// priority, the host on the caller's.
#include <SystemMetrics/SystemMetricsCoordinator.hpp>
#include <future>
#include <sys/resource.h>
#include <system_error>
#include <utility>

namespace orvella {

namespace {

// Blocking reads at the priority of background work: they never compete with the agent's own threads.
template <typename Work> auto inBackground(Work work) {
    const auto lowered = [work = std::move(work)]() mutable {
        ::setpriority(PRIO_PROCESS, 0, 10); // this thread only (Linux threads are scheduled alone)
        return work();
    };
    try {
        return std::async(std::launch::async, lowered);
    } catch (const std::system_error&) {
        // No thread to be had: the work runs when its value is awaited, on the caller's thread.
        return std::async(std::launch::deferred, lowered);
    }
}

} // namespace

SystemMetricsCoordinator::SystemMetricsCoordinator(std::shared_ptr<HostMetricsCollector> hostCollector,
                                                   ProcessMetricsCollector processCollector,
                                                   SMCReadCollector smcCollector)
    : hostCollector_(std::move(hostCollector)), processCollector_(processCollector),
      smcCollector_(smcCollector) {}

SystemMetricsSample SystemMetricsCoordinator::collect() {
    std::lock_guard guard(pass_);
    auto processes = inBackground([collector = processCollector_] { return collector.collect(); });
    auto temperatures = inBackground([collector = smcCollector_] { return collector.collectTemperatures(); });
    auto fans = inBackground([collector = smcCollector_] { return collector.collectFans(); });

    // The sample keeps the host collector's timestamp, whenever the other collectors finish.
    HostSample host = hostCollector_->collect();
    host.fans = fans.get();
    host.temperatures = temperatures.get();
    // Read only after the fan task is done, so the two never use the controller at once.
    auto topology = SMCReadCollector::classifyFanTopology(SMCReadCollector::reportedFanCount(),
                                                          static_cast<std::int64_t>(host.fans.size()));
    return SystemMetricsSample{
        .host = std::move(host),
        .processes = processes.get(),
        .fanTopology = std::move(topology),
    };
}

} // namespace orvella
