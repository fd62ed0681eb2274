// Raw string values of the log level and component enumerations.
#include <RuntimePrimitives/RawValueTable.hpp>
#include <ThermalLogging/API/EventLogging.hpp>

namespace orvella {
namespace {

constexpr EnumCaseTable<ThermalLogLevel, std::string_view, 6> levelRawValues{{
    {ThermalLogLevel::debug, "debug"},
    {ThermalLogLevel::info, "info"},
    {ThermalLogLevel::notice, "notice"},
    {ThermalLogLevel::warning, "warning"},
    {ThermalLogLevel::error, "error"},
    {ThermalLogLevel::critical, "critical"},
}};

constexpr EnumCaseTable<ThermalLogComponent, std::string_view, 3> componentRawValues{{
    {ThermalLogComponent::app, "app"},
    {ThermalLogComponent::agent, "agent"},
    {ThermalLogComponent::helper, "helper"},
}};

} // namespace

std::string_view rawValue(ThermalLogLevel level) {
    return rawValueIn(levelRawValues, level);
}

std::optional<ThermalLogLevel> thermalLogLevelFromRaw(std::string_view raw) {
    return caseWithRawValue(levelRawValues, raw);
}

std::string_view rawValue(ThermalLogComponent component) {
    return rawValueIn(componentRawValues, component);
}

std::optional<ThermalLogComponent> thermalLogComponentFromRaw(std::string_view raw) {
    return caseWithRawValue(componentRawValues, raw);
}

} // namespace orvella
