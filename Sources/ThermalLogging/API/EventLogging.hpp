// The structured event log every program writes through: a level, a dotted event name and flat string
// metadata. Callers pass raw names and metadata; the writing loggers clean them.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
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
    virtual void record(ThermalLogLevel level, std::string_view event,
                        const EventMetadata& metadata) noexcept = 0;
    void record(ThermalLogLevel level, std::string_view event) noexcept {
        record(level, event, EventMetadata{});
    }
};

std::string_view rawValue(ThermalLogLevel level);
std::optional<ThermalLogLevel> thermalLogLevelFromRaw(std::string_view raw);
std::string_view rawValue(ThermalLogComponent component);
std::optional<ThermalLogComponent> thermalLogComponentFromRaw(std::string_view raw);

inline constexpr EnumCaseTable<ThermalLogLevel, std::string_view, 6> thermalLogLevelCases{{
    {ThermalLogLevel::debug, "debug"},
    {ThermalLogLevel::info, "info"},
    {ThermalLogLevel::notice, "notice"},
    {ThermalLogLevel::warning, "warning"},
    {ThermalLogLevel::error, "error"},
    {ThermalLogLevel::critical, "critical"},
}};
static_assert(listsEveryCaseOnce(thermalLogLevelCases));
inline constexpr std::array<ThermalLogLevel, 6> allThermalLogLevels = allCasesIn(thermalLogLevelCases);
inline constexpr EnumCaseTable<ThermalLogComponent, std::string_view, 3> thermalLogComponentCases{{
    {ThermalLogComponent::app, "app"},
    {ThermalLogComponent::agent, "agent"},
    {ThermalLogComponent::helper, "helper"},
}};
static_assert(listsEveryCaseOnce(thermalLogComponentCases));
inline constexpr std::array<ThermalLogComponent, 3> allThermalLogComponents =
    allCasesIn(thermalLogComponentCases);

} // namespace orvella
