// The fixed helper status.
#include <AgentServices/FixedHelperProvisioningStatusProvider.hpp>

namespace orvella {

asio::awaitable<HelperProvisioningStatus> FixedHelperProvisioningStatusProvider::currentStatus() {
    co_return value;
}

} // namespace orvella
