// The structured event log every program writes through: a level, a dotted event name and flat string
// metadata. Callers pass raw names and metadata; the writing loggers clean them.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

enum class ThermalLogLevel { debug, info, notice, warning, error, critical };

enum class ThermalLogComponent { app, agent, helper };

using EventMetadata = std::map<std::string, std::string>;

class EventLogging {
public:
    virtual ~EventLogging() = default;

    // Never fails and never throws: whatever goes wrong while writing loses the event.
    virtual void record(ThermalLogLevel level, std::string_view event, const EventMetadata& metadata) noexcept = 0;
    void record(ThermalLogLevel level, std::string_view event) noexcept { record(level, event, EventMetadata{}); }
};

std::string_view rawValue(ThermalLogLevel level);
std::optional<ThermalLogLevel> thermalLogLevelFromRaw(std::string_view raw);
std::string_view rawValue(ThermalLogComponent component);
std::optional<ThermalLogComponent> thermalLogComponentFromRaw(std::string_view raw);

inline constexpr std::array<ThermalLogLevel, 6> allThermalLogLevels{
    ThermalLogLevel::debug,   ThermalLogLevel::info,  ThermalLogLevel::notice,
    ThermalLogLevel::warning, ThermalLogLevel::error, ThermalLogLevel::critical};
inline constexpr std::array<ThermalLogComponent, 3> allThermalLogComponents{
    ThermalLogComponent::app, ThermalLogComponent::agent, ThermalLogComponent::helper};

} // namespace orvella
