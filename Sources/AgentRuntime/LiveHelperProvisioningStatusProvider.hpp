// The helper's provisioning status as the control lifecycle shows it, asked of the helper itself: a health
// request, whose failure or answer is judged by two tables.
#pragma once

#include <AgentHelperIPC/AgentHelperHealthSnapshot.hpp>
#include <AgentHelperIPC/Client/AgentHelperHealthProviding.hpp>
#include <AgentServices/HelperProvisioningStatusProviding.hpp>
#include <FanControlContracts/HelperControlClientError.hpp>
#include <memory>

namespace orvella {

// Immutable once made, so one instance may be asked from any number of tasks at once.
class LiveHelperProvisioningStatusProvider final : public HelperProvisioningStatusProviding {
public:
    // Throws std::invalid_argument without a health provider.
    LiveHelperProvisioningStatusProvider(std::shared_ptr<AgentHelperHealthProviding> healthProvider,
                                         AgentHelperAdapterProfile expectedAdapterProfile);

    // Never throws: a helper that cannot be asked is a status of its own.
    asio::awaitable<HelperProvisioningStatus> currentStatus() override;

    // A helper that answered: its major protocol version, then its fan hardware, then its safety state.
    static HelperProvisioningStatus status(const AgentHelperHealthSnapshot& health,
                                           AgentHelperAdapterProfile expectedAdapterProfile);
    // A helper that could not be reached for now is waited for; any other failure is a fault.
    static HelperProvisioningStatus status(const HelperControlClientError& failure);

    AgentHelperAdapterProfile expectedAdapterProfile() const { return expectedAdapterProfile_; }

private:
    const std::shared_ptr<AgentHelperHealthProviding> healthProvider_;
    const AgentHelperAdapterProfile expectedAdapterProfile_;
};

} // namespace orvella
