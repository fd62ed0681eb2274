// Temperatures and fans from the fan controller, with a label per sensor and plausibility ranges, and
// the fan count checked against the controller's own report.
#pragma once

#include <CSystemBridge/CSystemBridge.h>
#include <DomainModels/FanReading.hpp>
#include <DomainModels/HardwareIdentity.hpp>
#include <DomainModels/TemperatureReading.hpp>
#include <SystemMetrics/FanTopologyObservation.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

class SMCReadCollector {
public:
    static constexpr std::int32_t temperatureCapacity = 96;
    static constexpr std::int32_t fanCapacity = 10;
    static constexpr std::string_view temperatureNote = "Undocumented SMC signal; display and analytics only";

    explicit SMCReadCollector(const std::optional<HardwareIdentity>& hardware);

    // The chip generation choosing the key tables: -1 Intel, 0 unrecognised, 1 to 5 for M1 to M5.
    std::int32_t generation() const { return generation_; }

    // Never fail: no controller gives empty lists.
    std::vector<TemperatureReading> collectTemperatures() const;
    std::vector<FanReading> collectFans() const;
    // "FNum" against the fans observed.
    FanTopologyObservation collectFanTopology(const std::vector<FanReading>& observedFans) const;

    static FanTopologyObservation classifyFanTopology(std::optional<double> reportedCount,
                                                      std::int64_t observedFanCount);
    // The controller's reported fan count ("FNum"), when it reads.
    static std::optional<double> reportedFanCount();

    static std::int32_t generationFor(const std::optional<HardwareIdentity>& hardware);
    static std::string label(std::string_view key);
    static std::optional<std::int64_t> fanID(std::string_view key);

    // The bridge's readings as records, with the plausibility ranges applied.
    static std::vector<TemperatureReading> temperatureReadings(std::span<const OVSMCNumericReading> readings);
    static std::vector<FanReading> fanReadings(std::span<const OVSMCNumericReading> actual,
                                               std::span<const OVSMCNumericReading> minimum,
                                               std::span<const OVSMCNumericReading> maximum);

private:
    std::int32_t generation_;
};

} // namespace orvella
