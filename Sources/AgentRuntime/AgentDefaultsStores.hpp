// The agent's three defaults suites: the cooling preference, the workload memory and the adaptive model.
// A suite file that cannot be read is moved aside before the next write, and each such file is logged.
#pragma once

#include <AgentServices/CoolingPreferencePersisting.hpp>
#include <ThermalCore/AdaptiveThermalModelPersisting.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <WorkloadSignatures/WorkloadSignaturePersisting.hpp>
#include <memory>
#include <string_view>

namespace orvella {

struct AgentDefaultsStores {
    std::shared_ptr<CoolingPreferencePersisting> preferences;
    std::shared_ptr<WorkloadSignaturePersisting> workloadSignatures;
    std::shared_ptr<AdaptiveThermalModelPersisting> adaptiveModel;

    // The suites of their default names in the user's defaults folder; the adaptive model under the key
    // of its context (the Mac model and major system version).
    static AgentDefaultsStores open(const std::shared_ptr<EventLogging>& logger,
                                    std::string_view adaptiveModelContext);
};

} // namespace orvella
