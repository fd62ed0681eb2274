// The safety engine's port to the fans: write a demand, or hand the fans back to the system and check.
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <array>
#include <cstdint>

namespace orvella {

enum class HardwareControlApplyResult : std::uint8_t {
    // Written and confirmed.
    applied,
    // A demand raised to the adapter's safety floor was written instead.
    raisedToSafetyFloor,
    // The adapter asks that the session end and the system take the fans back.
    relinquishToApple,
};

inline constexpr std::array<HardwareControlApplyResult, 3> allHardwareControlApplyResults{
    HardwareControlApplyResult::applied, HardwareControlApplyResult::raisedToSafetyFloor,
    HardwareControlApplyResult::relinquishToApple};

enum class AppleOwnershipRestoreStatus : std::uint8_t { verifiedAppleOwned, verificationFailed };

inline constexpr std::array<AppleOwnershipRestoreStatus, 2> allAppleOwnershipRestoreStatuses{
    AppleOwnershipRestoreStatus::verifiedAppleOwned, AppleOwnershipRestoreStatus::verificationFailed};

// Shared by the helper's entry and its engine; both calls block for as long as the hardware needs.
class FanControlHardwareAdapter {
public:
    virtual ~FanControlHardwareAdapter() = default;

    // Throws ControlApplyFailure for a classified failure; any other exception counts as unknown.
    virtual HardwareControlApplyResult apply(NormalizedDemand demand) = 0;
    virtual AppleOwnershipRestoreStatus restoreAppleOwnership() = 0;
};

} // namespace orvella
