// STAND-IN, for the end-to-end tests only: a small fan adapter that drives the virtual Mac16,5's fan
// controller directly, used by the test composition until the helper composes the Mac16,5 fan-control
// path. It takes both fans in manual mode at the target the demand maps to, and hands them back by
// switching force-test and both modes off, verified by reading them back. No production code uses it.
#pragma once

#include <HelperRuntime/HelperAdapterBinding.hpp>
#include <filesystem>
#include <mutex>

namespace orvella::test {

class StandInDeviceFanAdapter final : public FanControlHardwareAdapter {
public:
    // Probes once: the system's automatic control, an override, or no controller to talk to.
    explicit StandInDeviceFanAdapter(std::filesystem::path controllerSocket);

    HelperAdapterReadiness readiness();
    // Refused unless the system owned the fans at the probe or after a verified restoration; any
    // failure of the controller is thrown as an unclassified error.
    HardwareControlApplyResult apply(NormalizedDemand demand) override;
    AppleOwnershipRestoreStatus restoreAppleOwnership() override;

    // The binding the test composition hands to the helper: this adapter, or none without a controller.
    static HelperAdapterBinding bind(const std::filesystem::path& controllerSocket);

private:
    std::filesystem::path controllerSocket_;
    std::mutex lock_;
    HelperAdapterReadiness readiness_ = HelperAdapterReadiness::unavailable;
    bool manual_ = false;
};

} // namespace orvella::test
