// Snapshots for the shell's tests and screenshots: a typical one, and any snapshot with a few fields
// changed.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <optional>
#include <vector>

namespace orvella::test {

struct SnapshotChanges {
    std::optional<std::uint64_t> revision = std::nullopt;
    std::optional<CoolingCapability> capability = std::nullopt;
    std::optional<OperatingSystemIdentity> operatingSystem = std::nullopt;
    // Set to replace the control state, an absent one included.
    std::optional<std::optional<CoolingControlState>> controlState = std::nullopt;
    std::optional<std::vector<ThermalNotificationEvent>> notificationEvents = std::nullopt;
    std::optional<std::vector<HostSample>> history = std::nullopt;
    std::optional<std::vector<CoolingHistorySample>> coolingHistory = std::nullopt;
    std::optional<std::vector<CustomCoolingProfile>> customCoolingProfiles = std::nullopt;
};

// The snapshot with the given fields replaced and every other kept.
DashboardSnapshot changed(const DashboardSnapshot& snapshot, SnapshotChanges changes);

// A controllable Mac16,5 on macOS 15.5 (24F74) at work: three sensors (hottest 72.5 °C), 42% CPU,
// seven heat-associated processes headed by "clang", a recognised build, balanced smart control in force,
// two custom curves, and ten hours of minute samples of host and cooling history ending at `end` (seconds
// since 1970).
DashboardSnapshot typicalShellSnapshot(double end = 1772474400);

} // namespace orvella::test
