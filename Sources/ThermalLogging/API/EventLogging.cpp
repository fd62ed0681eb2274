// Raw string values of the log level and component enumerations.
#include <ThermalLogging/API/EventLogging.hpp>
#include <utility>

namespace orvella {
namespace {

constexpr std::array<std::pair<ThermalLogLevel, std::string_view>, 6> levelRawValues{{
    {ThermalLogLevel::debug, "debug"},
    {ThermalLogLevel::info, "info"},
    {ThermalLogLevel::notice, "notice"},
    {ThermalLogLevel::warning, "warning"},
    {ThermalLogLevel::error, "error"},
    {ThermalLogLevel::critical, "critical"},
}};

constexpr std::array<std::pair<ThermalLogComponent, std::string_view>, 3> componentRawValues{{
    {ThermalLogComponent::app, "app"},
    {ThermalLogComponent::agent, "agent"},
    {ThermalLogComponent::helper, "helper"},
}};

template <typename Table, typename Case> std::string_view rawValueIn(const Table& table, Case value) {
    for (const auto& [tableCase, raw] : table) {
        if (tableCase == value) {
            return raw;
        }
    }
    return {};
}

template <typename Case, typename Table>
std::optional<Case> caseIn(const Table& table, std::string_view raw) {
    for (const auto& [tableCase, tableRaw] : table) {
        if (tableRaw == raw) {
            return tableCase;
        }
    }
    return std::nullopt;
}

} // namespace

std::string_view rawValue(ThermalLogLevel level) {
    return rawValueIn(levelRawValues, level);
}

std::optional<ThermalLogLevel> thermalLogLevelFromRaw(std::string_view raw) {
    return caseIn<ThermalLogLevel>(levelRawValues, raw);
}

std::string_view rawValue(ThermalLogComponent component) {
    return rawValueIn(componentRawValues, component);
}

std::optional<ThermalLogComponent> thermalLogComponentFromRaw(std::string_view raw) {
    return caseIn<ThermalLogComponent>(componentRawValues, raw);
}

} // namespace orvella
