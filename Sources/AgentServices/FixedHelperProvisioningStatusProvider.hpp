// A helper status that never changes, for a build without a helper.
#pragma once

#include <AgentServices/HelperProvisioningStatusProviding.hpp>

namespace orvella {

class FixedHelperProvisioningStatusProvider final : public HelperProvisioningStatusProviding {
public:
    explicit FixedHelperProvisioningStatusProvider(HelperProvisioningStatus value) : value(value) {}

    asio::awaitable<HelperProvisioningStatus> currentStatus() override;

    const HelperProvisioningStatus value;
};

} // namespace orvella
