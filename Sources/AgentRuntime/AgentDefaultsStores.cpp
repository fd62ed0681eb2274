// Opening the agent's defaults suites with the handler that logs unreadable files.
#include <AgentRuntime/AgentDefaultsStores.hpp>
#include <AgentServices/UnreadableDefaultsFileLogging.hpp>
#include <AgentServices/UserDefaultsCoolingPreferenceStore.hpp>
#include <CXPCBuildConfig/XPCBuildConfig.h>
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <ThermalCore/UserDefaultsAdaptiveThermalModelStore.hpp>
#include <WorkloadSignatures/UserDefaultsWorkloadSignatureStore.hpp>
#include <string>

namespace orvella {

AgentDefaultsStores AgentDefaultsStores::open(const std::shared_ptr<EventLogging>& logger,
                                              std::string_view adaptiveModelContext) {
    const UnreadableDefaultsFileHandler onUnreadable = loggingUnreadableDefaultsFiles(logger);
    // A suite name the platform refuses falls back to the agent's own suite, as each store would.
    const auto suite = [&](std::string_view name) {
        return FileUserDefaults::openingSuite(std::string(name), ov_xpc_agent_bundle_identifier(),
                                              onUnreadable);
    };
    return AgentDefaultsStores{
        .preferences = std::make_shared<UserDefaultsCoolingPreferenceStore>(
            std::string(UserDefaultsCoolingPreferenceStore::defaultSuiteName), onUnreadable),
        .workloadSignatures = std::make_shared<UserDefaultsWorkloadSignatureStore>(
            suite(UserDefaultsWorkloadSignatureStore::defaultSuiteName)),
        .adaptiveModel = std::make_shared<UserDefaultsAdaptiveThermalModelStore>(
            suite(UserDefaultsAdaptiveThermalModelStore::defaultSuiteName), adaptiveModelContext),
    };
}

} // namespace orvella
