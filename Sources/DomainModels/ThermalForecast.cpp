#include <DomainModels/EnumRawValues.hpp>
#include <DomainModels/ThermalForecast.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

std::string_view rawValue(ForecastPurpose purpose) {
    return rawValueIn(forecastPurposeRawValues, purpose);
}

std::optional<ForecastPurpose> forecastPurposeFromRawValue(std::string_view raw) {
    return caseWithRawValue(forecastPurposeRawValues, raw);
}

bool ThermalForecast::operator==(const ThermalForecast& other) const {
    return purpose == other.purpose && horizonSeconds == other.horizonSeconds &&
           medianCelsius == other.medianCelsius && upperCelsius == other.upperCelsius &&
           quality == other.quality && text::canonicallyEqual(assumption, other.assumption);
}

} // namespace orvella
