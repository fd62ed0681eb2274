// What the helper's fan-control bootstrap found at start: a hardware adapter and its readiness, or none.
#pragma once

#include <HelperSafetyCore/FanControlHardwareAdapter.hpp>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvella {

enum class HelperAdapterReadiness : std::uint8_t {
    // The fans are under the system's automatic control: control may be taken.
    appleOwned,
    // The start-up probe found them overridden: only a restoration is allowed.
    recoveryRequired,
    // The hardware was not verified: control is never taken.
    unavailable,
};

inline constexpr std::array<HelperAdapterReadiness, 3> allHelperAdapterReadinesses{
    HelperAdapterReadiness::appleOwned, HelperAdapterReadiness::recoveryRequired,
    HelperAdapterReadiness::unavailable};

struct HelperAdapterBinding {
    // Absent on a machine without supported fan hardware.
    std::shared_ptr<FanControlHardwareAdapter> adapter;
    // The adapter's readiness now; it changes with restorations. Set whenever the adapter is.
    std::function<HelperAdapterReadiness()> readiness;

    static HelperAdapterBinding unavailable() { return {}; }
};

// Called once at start, before the safety machine exists; never fails.
using HelperAdapterBootstrap = std::function<HelperAdapterBinding()>;

} // namespace orvella
