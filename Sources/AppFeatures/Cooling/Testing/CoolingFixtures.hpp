// Control states, snapshots and custom profiles for the cooling screen's tests and screenshots, built by
// name with the values that matter to a case and plain defaults for the rest.
#pragma once

#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <Platform/UUID/UUID.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvella::cooling_testing {

// A state of verified smart control unless a case says otherwise.
struct StateDescription {
    CoolingProfile requested = CoolingProfile::balanced;
    CoolingProfile effective = CoolingProfile::balanced;
    CoolingControlPhase phase = CoolingControlPhase::active;
    HelperProvisioningStatus helper = HelperProvisioningStatus::authenticated;
    std::optional<double> demand = std::nullopt;
    std::vector<std::string> reasonCodes = {};
    std::vector<CoolingControlBlocker> blockers = {};
    std::optional<CoolNowStatus> coolNow = std::nullopt;
    std::optional<CoolingControlFailureCode> failure = std::nullopt;
};

CoolingControlState makeState(StateDescription description);

CoolNowStatus coolNowRunning(std::uint16_t remainingSeconds = 299,
                             CoolingProfile returnProfile = CoolingProfile::balanced);

UUID profileID(std::uint8_t number);

CustomCoolingProfile customProfile(UUID id, const std::string& name, double lowerCelsius = 55,
                                   double upperCelsius = 92);

TemperatureReading reading(const std::string& id, std::optional<double> celsius);

FanReading fan(std::int64_t id, std::optional<double> rpm);

ThermalForecast forecast(ForecastPurpose purpose, std::int64_t horizonSeconds,
                         std::optional<double> upperCelsius, std::optional<double> medianCelsius = 70);

struct SnapshotDescription {
    CoolingCapability capability = CoolingCapability::controllable("mac16-5.fan-pair");
    std::vector<TemperatureReading> temperatures = {};
    std::vector<FanReading> fans = {};
    std::vector<ThermalForecast> forecasts = {};
    std::vector<CustomCoolingProfile> customProfiles = {};
    std::optional<UUID> selectedCustomProfileID = std::nullopt;
};

DashboardSnapshot makeSnapshot(SnapshotDescription description);

// A working machine with two fans, three sensors, a 60-second display forecast and two custom curves.
SnapshotDescription typicalMachine();

inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace orvella::cooling_testing
