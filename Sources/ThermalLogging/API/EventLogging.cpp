// Raw string values of the log level and component enumerations.
#include <RuntimePrimitives/RawValueTable.hpp>
#include <ThermalLogging/API/EventLogging.hpp>

namespace orvella {
// Looks the level up in the table from the header, whose static_assert guarantees that every level
// is listed once.
std::string_view rawValue(ThermalLogLevel level) {
    return rawValueIn(thermalLogLevelCases, level);
}

// This is the reverse lookup over the same table; a string the table does not list gives no level.
std::optional<ThermalLogLevel> thermalLogLevelFromRaw(std::string_view raw) {
    return caseWithRawValue(thermalLogLevelCases, raw);
}

// Same lookup as for levels, over the three component cases.
std::string_view rawValue(ThermalLogComponent component) {
    return rawValueIn(thermalLogComponentCases, component);
}

std::optional<ThermalLogComponent> thermalLogComponentFromRaw(std::string_view raw) {
    return caseWithRawValue(thermalLogComponentCases, raw);
}

} // namespace orvella
