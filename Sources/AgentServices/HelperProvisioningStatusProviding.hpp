// Where the control lifecycle learns whether the helper is installed, approved and answering.
#pragma once

#include <DomainModels/CoolingControlState.hpp>
#include <asio/awaitable.hpp>

namespace orvella {

class HelperProvisioningStatusProviding {
public:
    virtual ~HelperProvisioningStatusProviding() = default;
    // Never throws: a helper that cannot be asked is a status of its own.
    virtual asio::awaitable<HelperProvisioningStatus> currentStatus() = 0;
};

} // namespace orvella
