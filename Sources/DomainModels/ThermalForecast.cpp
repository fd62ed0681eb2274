/*
 * Gives ForecastPurpose its string form through forecastPurposeCases, and codes ThermalForecast as
 * a keyed record with the purpose as that string. The median and upper temperatures are the only
 * optional keys; the rest, including quality and assumption, are always written.
 */
#include <DomainModels/ThermalForecast.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {

std::string_view rawValue(ForecastPurpose purpose) {
    return rawValueIn(forecastPurposeCases, purpose);
}

std::optional<ForecastPurpose> forecastPurposeFromRawValue(std::string_view raw) {
    return caseWithRawValue(forecastPurposeCases, raw);
}

// Every field must match. The two optional temperatures compare as std::optional, so both absent
// counts as equal, and assumption compares through text::canonicallyEqual.
bool ThermalForecast::operator==(const ThermalForecast& other) const {
    return purpose == other.purpose && horizonSeconds == other.horizonSeconds &&
           medianCelsius == other.medianCelsius && upperCelsius == other.upperCelsius &&
           quality == other.quality && text::canonicallyEqual(assumption, other.assumption);
}

void encodeValue(CodingValue& out, ForecastPurpose purpose) {
    encodeValue(out, rawValue(purpose));
}

ForecastPurpose decodeValue(const Decoder& in, As<ForecastPurpose>) {
    return decodeStringRawValue<ForecastPurpose>(in, "ForecastPurpose", forecastPurposeFromRawValue);
}

void encodeValue(CodingValue& out, const ThermalForecast& forecast) {
    KeyedEncoder object(out);
    object.encode("purpose", forecast.purpose);
    object.encode("horizonSeconds", forecast.horizonSeconds);
    object.encodeIfPresent("medianCelsius", forecast.medianCelsius);
    object.encodeIfPresent("upperCelsius", forecast.upperCelsius);
    object.encode("quality", forecast.quality);
    object.encode("assumption", forecast.assumption);
}

// Starts from the struct's defaults and assigns one key per statement, so the read order is the
// statement order, matching encodeValue. A temperature read as absent stays std::nullopt.
ThermalForecast decodeValue(const Decoder& in, As<ThermalForecast>) {
    const KeyedDecoder object(in);
    ThermalForecast forecast;
    forecast.purpose = object.decode<ForecastPurpose>("purpose");
    forecast.horizonSeconds = object.decode<std::int64_t>("horizonSeconds");
    forecast.medianCelsius = object.decodeIfPresent<double>("medianCelsius");
    forecast.upperCelsius = object.decodeIfPresent<double>("upperCelsius");
    forecast.quality = object.decode<MeasurementQuality>("quality");
    forecast.assumption = object.decode<std::string>("assumption");
    return forecast;
}

} // namespace orvella
