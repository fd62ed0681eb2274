// Everything the agent needs to run fan control, handed over once at start: the helper client, the source
// of the helper's status, this process's client identifier, the lease to ask for and the one cell on which
// fan control is supported.
#pragma once

#include <AgentServices/ActiveFanControlSupport.hpp>
#include <AgentServices/AgentControlLifecycleCoordinator.hpp>
#include <AgentServices/HelperProvisioningStatusProviding.hpp>
#include <FanControlContracts/ContractIdentifiers.hpp>
#include <FanControlContracts/HelperControlClient.hpp>
#include <FanControlContracts/LeaseDuration.hpp>
#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <asio/any_io_executor.hpp>
#include <cstdint>
#include <memory>
#include <optional>

namespace orvella {

struct AgentControlRuntimeConfiguration {
    // The lease the agent asks for on the Mac16,5.
    static constexpr std::uint64_t mac165RequestedLeaseNanoseconds =
        Mac165ControlTimingBudget::requestedLeaseNanoseconds;

    std::shared_ptr<HelperControlClient> client;
    std::shared_ptr<HelperProvisioningStatusProviding> statusProvider;
    // Sent with every acquire.
    ClientInstanceID clientInstanceID;
    LeaseDuration requestedLease;
    // None: no machine is controllable.
    std::optional<ActiveFanControlSupport> activeControlSupport;

    // A new control loop (idle, with fresh random acquire identifiers) inside a new lifecycle coordinator,
    // both on strands of the executor; every call builds an independent pair.
    std::shared_ptr<AgentControlLifecycleCoordinator>
    makeCoordinator(asio::any_io_executor executor, std::shared_ptr<const MonotonicClock> clock) const;

    // An agent without a helper: every helper request fails as unavailable, the status is always
    // notAvailableInBuild, the lease 8 s and no cell is supported.
    static AgentControlRuntimeConfiguration unavailable();
};

} // namespace orvella
