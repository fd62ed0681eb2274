// The safety engine's fan-control port on the Mac16,5: probes once whether the system or a previous
// override holds the fans, takes control only from the system, maps the session's outcomes onto the
// engine's vocabulary, and restores automatic control on request.
#pragma once

#include <FanControlContracts/ControlUpdate.hpp>
#include <HelperSafetyCore/FanControlHardwareAdapter.hpp>
#include <Mac165HelperAdapter/Mac165RuntimeContextFactory.hpp>
#include <SMCWriteCandidate/Mac165ContinuousSessionControlling.hpp>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

namespace orvella {

enum class Mac165HelperAdapterReadiness : std::uint8_t {
    // Control may be taken.
    appleOwned,
    // An override may still be active: only a restoration is allowed.
    recoveryRequired,
    // The hardware was not verified: control is never taken.
    unavailable,
};

class Mac165HelperAdapterError : public std::exception {
public:
    enum class Kind : std::uint8_t { controlUnavailable, restorationRequired, sessionRejected };
    explicit Mac165HelperAdapterError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const char* what() const noexcept override;

private:
    Kind kind_;
};

// The engine's reason for each of the session's failures.
ControlApplyFailureReason controlApplyFailureReason(const Mac165ContinuousControlFailure& failure);

class Mac165FanControlHardwareAdapter final : public FanControlHardwareAdapter {
public:
    // Probes readiness with the probe context, once.
    Mac165FanControlHardwareAdapter(std::unique_ptr<Mac165ContinuousSessionControlling> session,
                                    Mac165RuntimeContexts contexts);

    Mac165HelperAdapterReadiness readiness();
    // Throws ControlApplyFailure for a failure the session met, Mac165HelperAdapterError otherwise.
    HardwareControlApplyResult apply(NormalizedDemand demand) override;
    AppleOwnershipRestoreStatus restoreAppleOwnership() override;

private:
    std::unique_ptr<Mac165ContinuousSessionControlling> session_;
    Mac165RuntimeContexts contexts_;
    std::mutex lock_;
    bool fingerprintVerified_ = false;
    Mac165HelperAdapterReadiness storedReadiness_ = Mac165HelperAdapterReadiness::unavailable;
};

} // namespace orvella
