// Building the control lifecycle from the configuration, and the configuration without a helper.
#include <AgentServices/AgentControlRuntimeConfiguration.hpp>
#include <AgentServices/FixedHelperProvisioningStatusProvider.hpp>
#include <AgentServices/UUIDControlRequestIDGenerator.hpp>
#include <utility>

namespace orvella {

std::shared_ptr<AgentControlLifecycleCoordinator>
AgentControlRuntimeConfiguration::makeCoordinator(asio::any_io_executor executor,
                                                  std::shared_ptr<const MonotonicClock> clock) const {
    // Each call gives the loop a new UUID-based request ID generator, so its acquire identifiers
    // are not shared with another coordinator built from this configuration. The client is shared
    // between them.
    auto loop = AgentControlLoop::make(executor, client, std::move(clock),
                                       std::make_shared<UUIDControlRequestIDGenerator>(),
                                       AgentControlLoopConfiguration{clientInstanceID, requestedLease});
    // The executor is moved only here, after the loop has been built from it. Moving it earlier
    // would leave the loop's argument empty.
    return AgentControlLifecycleCoordinator::make(std::move(executor), std::move(loop), statusProvider);
}

AgentControlRuntimeConfiguration AgentControlRuntimeConfiguration::unavailable() {
    // The client instance ID is drawn at random on each call, so two unavailable configurations
    // differ in it. 8'000'000'000 ns is the 8 s lease, and no active control support means no cell
    // is controllable.
    return AgentControlRuntimeConfiguration{
        .client = std::make_shared<UnavailableHelperControlClient>(),
        .statusProvider = std::make_shared<FixedHelperProvisioningStatusProvider>(
            HelperProvisioningStatus::notAvailableInBuild),
        .clientInstanceID = ClientInstanceID(UUID::random()),
        .requestedLease = LeaseDuration::validatingNanoseconds(8'000'000'000),
        .activeControlSupport = std::nullopt,
    };
}

} // namespace orvella
