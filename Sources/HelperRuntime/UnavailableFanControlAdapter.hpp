// The fan-control port of a machine without supported fan hardware: it never writes anything.
#pragma once

#include <HelperSafetyCore/FanControlHardwareAdapter.hpp>

namespace orvella {

class UnavailableFanControlAdapter final : public FanControlHardwareAdapter {
public:
    // Always throws NoWriteHelperDependencyError::physicalControlUnavailable.
    HardwareControlApplyResult apply(NormalizedDemand demand) override;
    // Touches no hardware, so it can never verify the system's ownership.
    AppleOwnershipRestoreStatus restoreAppleOwnership() override;
};

} // namespace orvella
